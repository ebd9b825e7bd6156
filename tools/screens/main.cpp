// Renders every registered screen offscreen to PNG files, in light and dark,
// English and Russian (and in every palette where the screen asks for it):
//
//   zembra_screens [--list] [--only NAME]... OUT
//
// Files are named OUT/<screen>-<palette>-<light|dark>-<en|ru>.png. Each
// screen is pictured with the timers that change what it shows held (see
// showScreen): a passing message still shows, a typed change is still
// unsaved, animations stand at their end, however busy the machine is.
#include "l10n/app_localizations.h"
#include "screen_registry.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <memory>

using namespace zembra;
using namespace zembra::screens;

namespace {

constexpr AppThemePalette allPalettes[] = {AppThemePalette::classic, AppThemePalette::ink,
                                           AppThemePalette::forest, AppThemePalette::burgundy,
                                           AppThemePalette::graphite};

bool render(const ScreenRecipe &screen, const ScreenContext &context, const QString &file)
{
    QString failure;
    const std::unique_ptr<QWidget> widget = showScreen(screen, context, &failure);
    if (!widget) {
        if (!failure.isEmpty())
            QTextStream(stderr) << file << ": " << failure << '\n';
        return false;
    }
    return screenPicture(*widget).save(file, "PNG");
}

// The offscreen platform warns about every top-level window it cannot size
// from hints; that says nothing about the screens.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    QTextStream(stderr) << qFormatLogMessage(type, context, message) << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZembraScreens"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    QStringList only;
    QString outDir;
    bool list = false;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--list"))
            list = true;
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only << args[++i];
        else if (!args[i].startsWith(QLatin1String("--")) && outDir.isEmpty())
            outDir = args[i];
        else {
            err << "usage: zembra_screens [--list] [--only NAME]... OUT\n";
            return 2;
        }
    }
    if (list) {
        for (const ScreenRecipe &screen : registeredScreens())
            out << screen.name << '\n';
        return 0;
    }
    if (outDir.isEmpty() || !QDir().mkpath(outDir)) {
        err << "usage: zembra_screens [--list] [--only NAME]... OUT\n";
        return 2;
    }

    int written = 0;
    int failed = 0;
    for (const ScreenRecipe &screen : registeredScreens()) {
        if (!only.isEmpty() && !only.contains(screen.name))
            continue;
        std::vector<AppThemePalette> palettes{AppThemePalette::graphite};
        if (screen.allPalettes)
            palettes.assign(std::begin(allPalettes), std::end(allPalettes));
        for (AppThemePalette palette : palettes) {
            for (Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (bool russian : {false, true}) {
                    QTemporaryDir work;
                    const ScreenContext context{work.path(), palette, brightness, russian, std::nullopt};
                    const QString file = QDir(outDir).filePath(
                        QStringLiteral("%1-%2-%3-%4.png")
                            .arg(screen.name, enumName(palette),
                                 brightness == Brightness::dark ? QStringLiteral("dark")
                                                                : QStringLiteral("light"),
                                 russian ? QStringLiteral("ru") : QStringLiteral("en")));
                    if (render(screen, context, file)) {
                        ++written;
                    } else {
                        ++failed;
                        err << "could not render " << file << '\n';
                    }
                }
            }
        }
    }
    drainFinishedWork();
    out << written << " screens written to " << QDir(outDir).absolutePath() << '\n';
    return failed == 0 && written > 0 ? 0 : 1;
}
