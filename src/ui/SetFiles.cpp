/*
 * Recognises a set from any of its five members' extensions, and picks the one set to open out of
 * a drop or the command line, both going through IsSetFile.
 */
#include "ui/SetFiles.h"

#include <QMimeData>
#include <QUrl>

const char* const kStartUsage =
    "Usage: tessivane [SET]\n"
    "Starts the editor with the object set SET open (any of its .was, .swd, .sam, .sfx and\n"
    ".wad files); without SET it starts with the Open dialog.\n";

bool IsSetFile(const QString& path) {
    for (const char* ext : {".was", ".swd", ".sam", ".sfx", ".wad"}) {
        // The length test needs a name before the extension: ".was" on its own is 4 characters,
        // not more than 4, so it is not a set file, while "a.WAS" is.
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive) &&
            path.size() > static_cast<qsizetype>(std::char_traits<char>::length(ext))) {
            return true;
        }
    }
    return false;
}

QString DroppedSetFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls()) {
        // Non-local URLs are passed over, and the first local file that passes IsSetFile wins,
        // whatever else was dropped with it.
        if (url.isLocalFile() && IsSetFile(url.toLocalFile())) return url.toLocalFile();
    }
    return QString();
}

StartArguments ParseStartArguments(const QStringList& arguments) {
    StartArguments out;
    bool options = true;
    for (const QString& a : arguments) {
        // After "--" every argument is a path, so a set named "-x" can be opened as "-- -x".
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && (a == QLatin1String("-h") || a == QLatin1String("--help"))) {
            out.Help = true;
        } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            out.Problem = QLatin1String("unknown option ") + a;
            return out;
        } else if (!out.SetPath.isEmpty()) {
            out.Problem = QLatin1String("only one set can be opened: ") + out.SetPath +
                          QLatin1String(" and ") + a;
            return out;
        } else {
            out.SetPath = a;
        }
    }
    return out;
}

