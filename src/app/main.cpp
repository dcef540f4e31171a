#include <QApplication>

#include "ui/Main_Frm.h"
#include "ui/QtPlatformServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtPlatformServices services;
    Main_Frm window(services);
    services.SetWindow(&window);
    if (!window.Form_Load()) return 1;
    window.show();
    return app.exec();
}
