/*
 * Opens a new QSettings on each call, so a path set later reaches only objects opened afterwards,
 * not those already handed out.
 */
#include "toolkit/Settings.h"

namespace {

QString& settingsFile() {
    static QString path;
    return path;
}

}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
    if (!settingsFile().isEmpty())
        return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("kantrel"), QStringLiteral("kantrel"));
}

void SetSettingsFile(const QString& path) {
    settingsFile() = path;
}
