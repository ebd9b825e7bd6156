#include "host_program.h"

#include "data/util/app_version.h"
#include "data/util/start_timing.h"
#include "single_instance.h"
#include "termination_signals.h"
#include "ui_kit/zembra_brand.h"

#include <QApplication>
#include <QIcon>

namespace zembra {

void configureApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Zembra"));
    QApplication::setApplicationName(QStringLiteral("Zembra"));
    QApplication::setApplicationVersion(app_version::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tarnell.zembra"));
    // The application icon, compiled into the App library.
    QApplication::setWindowIcon(QIcon(ZembraBrand::iconPixmap()));
    // Closing the main window ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

int runHostProgram(const QStringList &arguments, HostProgramHooks hooks)
{
    // One program per session: a start while another runs hands its files
    // over and ends. Before anything else, so that the window never shows.
    SingleInstance instance;
    if (instance.start(AppDelegate::filesFromArguments(arguments)) == SingleInstance::Role::handedOver)
        return 0;

    // Shutdown and logout end the program as a quit does, saving first.
    TerminationSignals terminationSignals;

    AppDelegate delegate(std::move(hooks.startApp));
    // Hand-overs are served on the event loop, so nothing a new start (or a
    // stray client) sends holds the window back; they reach the App as
    // files to open.
    instance.setReceiver([&delegate](const QStringList &paths, bool startedEarlier) {
        delegate.takeHandedOverFiles(paths, startedEarlier);
    });
    // An ending program takes no more files: a start meanwhile waits for the
    // end and then runs as the new program.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stopListening);

    delegate.loadMainWindow();
    delegate.openFiles(AppDelegate::filesFromArguments(arguments));
    delegate.finishLaunching({});
    start_timing::mark("main window shown");
    if (hooks.launched)
        hooks.launched(delegate);
    const int status = QApplication::exec();
    instance.stopListening();
    instance.setReceiver(SingleInstance::Receiver());
    return status;
}

} // namespace zembra
