// The per-user settings: one INI file per user ("Orvo/Quorvel_21276.ini" in the user's
// configuration folder) with one group per user name, values as strings under the
// names the program has always used.
//
// A value that holds a path keeps the file system's bytes exactly, whatever they are. Bytes
// that are valid UTF-8 (a name typed or chosen in a dialog) are kept as text, so the INI file
// shows the name as it was typed and a user can edit it there; any other bytes (a folder
// named in another encoding, the program started inside it) are kept as a byte array, which
// QSettings writes as "@ByteArray(...)" with "\xNN" for each byte that is not ASCII. A text
// value that begins with "@" is written as "@@...", so the two never mix.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

class QSettings;

class Settings_Store {
public:
    // user_name empty: the login name, or "NoUserName" when it cannot be had.
    explicit Settings_Store(const QString& user_name = {});
    ~Settings_Store();
    Settings_Store(const Settings_Store&) = delete;
    Settings_Store& operator=(const Settings_Store&) = delete;

    // Null QString when the value is absent.
    QString read(const QString& name) const;
    bool contains(const QString& name) const;
    void write(const QString& name, const QString& value);
    // A path's bytes: as text when they are valid UTF-8, else as a byte array.
    void write_path(const QString& name, const std::string& bytes);
    // The bytes of a path value written as a byte array; nothing when the value is absent
    // or text (read it with read()).
    std::optional<std::string> read_path_bytes(const QString& name) const;
    // Writes to disk; false when the file could not be written.
    bool flush();

    QString file_path() const;
    QString group() const { return group_; }

    // Points every later store at another folder (tests); empty restores the default.
    static void Set_Folder(const QString& folder);

private:
    std::unique_ptr<QSettings> settings_;
    QString group_;
};
