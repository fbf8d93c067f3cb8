/*
 * Wraps one QSettings INI file that all users share, with each key prefixed by a group for the
 * user. The file's location is worked out when each store is constructed, so Set_Folder affects
 * only the stores made after it. Path values go in through write_path and come back either as text
 * through read or as bytes through read_path_bytes, depending on whether they survive the
 * file-name encoding.
 */
#include "workspace/Settings_Store.h"

#include "records/platform_paths.h"
#include "workspace/Qt_Text.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace {

// A function-local static, shared by every store in the process and created on first use.
QString& folder_override() {
    static QString folder;
    return folder;
}

QString settings_file() {
    QString folder = folder_override();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A fixed relative file name joined under the chosen folder.
    return QDir(folder).filePath(QStringLiteral("Orvo/Quorvel_21276.ini"));
}

} // namespace

Settings_Store::Settings_Store(const QString& user_name)
    : settings_(std::make_unique<QSettings>(settings_file(), QSettings::IniFormat)) {
    group_ = user_name;
    // The platform's login name, decoded from the local 8-bit encoding.
    if (group_.isEmpty()) group_ = QString::fromLocal8Bit(platform::User_Name().c_str());
    if (group_.isEmpty()) group_ = QStringLiteral("NoUserName");
}

Settings_Store::~Settings_Store() = default;

QString Settings_Store::read(const QString& name) const {
    const QString key = group_ + QLatin1Char('/') + name;
    // An absent key gives a default QString, which is null as the header states.
    if (!settings_->contains(key)) return {};
    return settings_->value(key).toString();
}

bool Settings_Store::contains(const QString& name) const {
    return settings_->contains(group_ + QLatin1Char('/') + name);
}

void Settings_Store::write(const QString& name, const QString& value) {
    settings_->setValue(group_ + QLatin1Char('/') + name, value);
}

void Settings_Store::write_path(const QString& name, const std::string& bytes) {
    const QString text = Path_Text(bytes);
    const QString key = group_ + QLatin1Char('/') + name;
    // The bytes are kept as text only when encoding the decoded text gives back the same bytes;
    // otherwise the raw bytes are stored, so no byte is lost.
    if (Path_Of(text) == bytes)
        settings_->setValue(key, text);
    else
        settings_->setValue(key, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> Settings_Store::read_path_bytes(const QString& name) const {
    const QString key = group_ + QLatin1Char('/') + name;
    if (!settings_->contains(key)) return std::nullopt;
    const QVariant value = settings_->value(key);
    // A value stored as text is not returned here, even if it names a path; it is read with
    // read().
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool Settings_Store::flush() {
    // sync writes pending changes to the file, and status() then reports whether that failed.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString Settings_Store::file_path() const {
    return settings_->fileName();
}

void Settings_Store::Set_Folder(const QString& folder) {
    folder_override() = folder;
}
