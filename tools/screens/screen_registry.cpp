#include "screen_registry.h"

#include "features/ai/ai_task_progress_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <qcoro/qcorotimer.h>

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
    while (waited.elapsed() < 4 * workTick.count())
        QApplication::processEvents(QEventLoop::AllEvents, int(workTick.count()));
}

} // namespace zembra::screens
