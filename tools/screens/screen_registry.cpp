#include "screen_registry.h"

#include "ui_kit/ai_task_progress_dialog.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "ui_kit/display_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace zembra::screens {

namespace {
std::vector<ScreenRecipe> &registry()
{
    static std::vector<ScreenRecipe> screens;
    return screens;
}
} // namespace

const std::vector<ScreenRecipe> &registeredScreens()
{
    return registry();
}

RegisterScreen::RegisterScreen(ScreenRecipe screen)
{
    registry().push_back(std::move(screen));
}

namespace {

// Turns of the event loop a screen is given to follow a switch or to finish
// what it queued before it is pictured.
constexpr int settleTurns = 40;

} // namespace

namespace {

// Whether background work runs: a job of the program's own pool or of Qt's.
bool workRuns()
{
    return detail::jobPool()->activeThreadCount() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0;
}

void applyContext(const ScreenContext &context)
{
    ThemeScope::instance().setTheme(AppTheme::build(context.palette, context.brightness));
    LocalizationScope::instance().setLocalizations(
        AppLocalizations(context.interfaceRussian.value_or(context.russian) ? QStringLiteral("ru")
                                                                             : QStringLiteral("en")));
}

// Runs turns of the event loop until no background work runs, and a few
// more after it: what a screen queues for later turns (a refresh, a page
// rebuilt part by part, a new layout) and what the end of its work brings are
// done before it is pictured, however long the machine takes for them.
bool settleWork(QString *failure)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        for (int turn = 0; turn < settleTurns; ++turn)
            QApplication::processEvents();
        if (!workRuns())
            return true;
        if (waited.elapsed() > kReadyBoundMs) {
            if (failure)
                *failure = QStringLiteral("background work still runs after %1 ms").arg(kReadyBoundMs);
            return false;
        }
        QThread::msleep(2);
    }
}

// Sizes the shown screen and waits until it is ready to be pictured.
bool fitShownScreen(const ScreenRecipe &screen, QWidget *widget, QString *failure)
{
    QApplication::processEvents();
    QSize size = screen.size;
    if (size.height() <= 0) {
        widget->resize(size.width(), 100);
        size.setHeight(std::max(widget->heightForWidth(size.width()), widget->sizeHint().height()));
    }
    widget->resize(size);
    if (!settleWork(failure))
        return false;
    if (screen.ready) {
        QElapsedTimer waited;
        waited.start();
        while (!screen.ready(widget)) {
            if (waited.elapsed() > kReadyBoundMs) {
                if (failure)
                    *failure = QStringLiteral("not ready after %1 ms").arg(kReadyBoundMs);
                return false;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QApplication::processEvents();
    }
    return true;
}

} // namespace

namespace {

// Holds the display timers for as long as the screen it belongs to exists.
// Made last, it goes last of the screen's children: nothing of the screen is
// left to see the timers run again.
class ScreenTimersHold : public QObject
{
public:
    explicit ScreenTimersHold(QObject *screen)
        : QObject(screen)
    {
    }

private:
    HeldDisplayTimers _held;
};

} // namespace

std::unique_ptr<QWidget> showScreen(const ScreenRecipe &screen, const ScreenContext &context, QString *failure)
{
    // Held before the screen is built: on a slow machine a passing message
    // shown while it builds would otherwise be gone before the picture.
    const HeldDisplayTimers whileBuilt;
    applyContext(context);
    std::unique_ptr<QWidget> widget(screen.build(context));
    if (!widget)
        return nullptr;
    new ScreenTimersHold(widget.get());
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    if (!fitShownScreen(screen, widget.get(), failure))
        return nullptr;
    return widget;
}

QImage screenPicture(QWidget &screen)
{
    for (QProgressBar *bar : screen.findChildren<QProgressBar *>()) {
        if (bar->minimum() == 0 && bar->maximum() == 0)
            bar->setRange(0, 1);
    }
    return screen.grab().toImage();
}

bool switchScreen(const ScreenRecipe &screen, QWidget *widget, const ScreenContext &context, QString *failure)
{
    applyContext(context);
    return fitShownScreen(screen, widget, failure);
}

namespace {

constexpr auto workTick = std::chrono::milliseconds(20);

QCoro::Task<> whileShown(std::shared_ptr<QPointer<QWidget>> dialog)
{
    do {
        co_await QCoro::sleepFor(workTick);
    } while (!dialog->isNull());
}

} // namespace

AiTaskProgressDialog *runningAiProgressDialog(const QString &englishTitle)
{
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto *dialog = new AiTaskProgressDialog(englishTitle, [shown](AiCancellation) { return whileShown(shown); });
    *shown = dialog;
    return dialog;
}

void drainFinishedWork()
{
    QElapsedTimer waited;
    waited.start();
    // A few ticks of the screens' own timers, and any background work to
    // its end.
    while (waited.elapsed() < 4 * workTick.count() || (workRuns() && waited.elapsed() < kReadyBoundMs)) {
        QApplication::processEvents(QEventLoop::AllEvents, int(workTick.count()));
        QThread::msleep(1);
    }
}

} // namespace zembra::screens
