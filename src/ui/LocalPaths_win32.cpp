#include "ui/LocalPaths.h"

// The core opens files through the wide calls and takes UTF-8 paths.
std::string LocalPath(const QString& path) {
    return path.toStdString();
}

QString LocalText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString SettingsPlace() {
    return QLatin1String(
        "HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett in the Windows registry");
}
