// Writes the program's icon for the desktop's icon theme: FOLDER/hicolor/SIZExSIZE/apps/
// tessivane.png for each installed size and FOLDER/hicolor/scalable/apps/tessivane.svg.
// Usage: tessivane-icons FOLDER

#include <QDir>
#include <QFile>
#include <cstdio>

#include "ui/AppIcon.h"

int main(int argc, char** argv) {
    // Exactly one argument is taken; anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tessivane-icons FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]) + QLatin1String("/hicolor"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = root.filePath(folder + QLatin1String("/tessivane.png"));
        // Folders are made first, since saving an image does not create them; the first failure
        // ends with 1, leaving any sizes already written in place.
        if (!root.mkpath(folder) || !PaintAppIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "tessivane-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString svg = root.filePath(QLatin1String("scalable/apps/tessivane.svg"));
    QFile out(svg);
    // write gives -1 on error, and flush pushes buffered bytes so a write failure shows before
    // exit; closing is left to the QFile destructor.
    if (!root.mkpath(QLatin1String("scalable/apps")) || !out.open(QIODevice::WriteOnly) ||
        out.write(AppIconSvg()) < 0 || !out.flush()) {
        std::fprintf(stderr, "tessivane-icons: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    return 0;
}
