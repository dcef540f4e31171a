/*
 * Passes paths and core messages through the local 8-bit encoding, and names the settings file as
 * the settings place.
 */
#include <QFile>

#include "settings/registry.h"
#include "ui/LocalPaths.h"

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString LocalText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString SettingsPlace() {
    return LocalText(DefaultRegistryFilePath());
}
