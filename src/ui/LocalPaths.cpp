/*
 * Converts between the window's QString texts and the core's byte strings: UTF-8 on Windows, the
 * local 8-bit file-system encoding elsewhere.
 */
#include "ui/LocalPaths.h"

#include <QFile>

std::string LocalPath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString LocalText(const std::string& text) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
#else
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
#endif
}

