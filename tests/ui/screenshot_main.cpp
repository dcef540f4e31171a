// Saves a picture of the window with a set loaded, one moveable and one animation selected.
// Usage: ui_screenshot SET.was OUTPUT.png [OBJECT-LINE [ANIMATION-LINE]]

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "editor_support.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "Usage: ui_screenshot SET.was OUTPUT.png [OBJECT [ANIMATION]]\n");
        return 2;
    }
    QTemporaryDir config;
    UseTemporaryConfigFolder(config.path());
    Editor e(QString::fromLocal8Bit(argv[1]));
    if (!e.Started || e.List("ObjLst")->count() == 0) {
        std::fprintf(stderr, "ui_screenshot: the set %s did not open\n", argv[1]);
        return 1;
    }
    e.SelectObject(argc > 3 ? std::atoi(argv[3]) : 0);
    e.SelectAnimation(argc > 4 ? std::atoi(argv[4]) : 0);
    QApplication::processEvents();
    if (!e.Window->grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "ui_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
