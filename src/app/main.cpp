#include <QApplication>
#include <cstdio>

#include "ui/Main_Frm.h"
#include "ui/QtPlatformServices.h"
#include "ui/SetFiles.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tessivane"));
    const StartArguments args = ParseStartArguments(QApplication::arguments().mid(1));
    if (args.Help) {
        std::fputs(kStartUsage, stdout);
        return 0;
    }
    if (!args.Problem.isEmpty()) {
        std::fprintf(stderr, "tessivane: %s\n%s", qPrintable(args.Problem), kStartUsage);
        return 2;
    }
    QtPlatformServices services;
    Main_Frm window(services);
    services.SetWindow(&window);
    if (!window.Form_Load(args.SetPath)) return 1;
    window.show();
    return app.exec();
}
