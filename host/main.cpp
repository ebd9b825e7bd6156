#include "app_delegate.h"
#include "data/util/app_version.h"
#include "data/util/start_timing.h"
#include "ui_kit/zembra_brand.h"
#include "termination_signals.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    zembra::start_timing::mark("application object made");
    QApplication::setOrganizationName(QStringLiteral("Zembra"));
    QApplication::setApplicationName(QStringLiteral("Zembra"));
    QApplication::setApplicationVersion(zembra::app_version::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tarnell.zembra"));
    // The application icon, compiled into the App library.
    QApplication::setWindowIcon(QIcon(zembra::ZembraBrand::iconPixmap()));
    // Closing the main window ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    // Shutdown and logout end the program as a quit does, saving first.
    zembra::TerminationSignals terminationSignals;

    zembra::AppDelegate delegate;
    delegate.launch(QCoreApplication::arguments().mid(1));
    zembra::start_timing::mark("main window shown");
    return app.exec();
}
