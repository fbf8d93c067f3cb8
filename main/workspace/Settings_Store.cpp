#include "workspace/Settings_Store.h"

#include "records/platform_paths.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString& folder_override() {
    static QString folder;
    return folder;
}

QString settings_file() {
    QString folder = folder_override();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Orvo/Quorvel_21276.ini"));
}

} // namespace

Settings_Store::Settings_Store(const QString& user_name)
    : settings_(std::make_unique<QSettings>(settings_file(), QSettings::IniFormat)) {
    group_ = user_name;
    if (group_.isEmpty()) group_ = QString::fromLocal8Bit(platform::User_Name().c_str());
    if (group_.isEmpty()) group_ = QStringLiteral("NoUserName");
}

Settings_Store::~Settings_Store() = default;

QString Settings_Store::read(const QString& name) const {
    const QString key = group_ + QLatin1Char('/') + name;
    if (!settings_->contains(key)) return {};
    return settings_->value(key).toString();
}

bool Settings_Store::contains(const QString& name) const {
    return settings_->contains(group_ + QLatin1Char('/') + name);
}

void Settings_Store::write(const QString& name, const QString& value) {
    settings_->setValue(group_ + QLatin1Char('/') + name, value);
}

bool Settings_Store::flush() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString Settings_Store::file_path() const {
    return settings_->fileName();
}

void Settings_Store::Set_Folder(const QString& folder) {
    folder_override() = folder;
}
