#include <QApplication>

#include "ui/Main_Frm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Main_Frm window;
    window.show();
    return app.exec();
}
