// Saves a picture of the window with a set loaded, one moveable and one animation selected,
// and the preview held at one frame.
// Usage: ui_screenshot SET.was OUTPUT.png [OBJECT-LINE [ANIMATION-LINE [FRAME [WIDTHxHEIGHT]]]]

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "editor_support.h"
#include "ui/AnimPreview.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "Usage: ui_screenshot SET.was OUTPUT.png [OBJECT [ANIMATION [FRAME "
                     "[WIDTHxHEIGHT]]]]\n");
        return 2;
    }
    QTemporaryDir config;
    UseTemporaryConfigFolder(config.path());
    Editor e(QString::fromLocal8Bit(argv[1]));
    if (!e.Started || e.List("ObjLst")->count() == 0) {
        std::fprintf(stderr, "ui_screenshot: the set %s did not open\n", argv[1]);
        return 1;
    }
    if (argc > 6) {
        const QStringList size = QString::fromLocal8Bit(argv[6]).split(QLatin1Char('x'));
        if (size.size() == 2) e.Window->resize(size[0].toInt(), size[1].toInt());
    }
    e.SelectObject(argc > 3 ? std::atoi(argv[3]) : 0);
    e.SelectAnimation(argc > 4 ? std::atoi(argv[4]) : 0);
    // A still picture: the frame chosen, not whichever the clock reached.
    auto* preview = e.Get<AnimPreview>("AnimPreview");
    preview->SetPlaying(false);
    preview->SetFrame(argc > 5 ? std::atoi(argv[5]) : 0);
    QApplication::processEvents();
    if (!e.Window->grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "ui_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
