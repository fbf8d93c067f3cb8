// The per-user settings: one INI file per user ("Orvo/Quorvel_21276.ini" in the user's
// configuration folder) with one group per user name, values as strings under the
// names the program has always used.
#pragma once

#include <QString>
#include <memory>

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
