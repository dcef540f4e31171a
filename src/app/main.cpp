#include <QApplication>
#include <cstdio>

#include "ui/Main_Frm.h"
#include "ui/QtPlatformServices.h"
#include "ui/SetFiles.h"

int main(int argc, char** argv) {
    // Help needs no display: answered before the toolkit starts.
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (ParseStartArguments(raw).Help) {
        std::fputs(kStartUsage, stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tessivane"));
    // The toolkit has taken its own options out of the arguments by now.
    const StartArguments args = ParseStartArguments(QApplication::arguments().mid(1));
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
