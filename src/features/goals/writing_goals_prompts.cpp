/*
 * Shows the real dashboard and goal dialogs as modal windows. The dashboard receives this same
 * object as its prompts, so its edit requests come back to editGoal() and editNodeGoal() here.
 * Both return a value only when their dialog was accepted.
 */
#include "features/goals/writing_goals_prompts.h"

#include "features/goals/writing_goal_dialog.h"
#include "features/goals/writing_goals_dashboard.h"
#include "ui_kit/dialog_input_keeper.h"
#include "ui_kit/full_window_page.h"

namespace zembra {

DialogWritingGoalsPrompts::DialogWritingGoalsPrompts(QWidget *window, WorkspaceSaveRegistry *saves)
    : _window(window)
    , _saves(saves)
{
}

QCoro::Task<> DialogWritingGoalsPrompts::showDashboard(std::shared_ptr<ProjectGoalsRepository> goals)
{
    if (!goals)
        co_return;
    WritingGoalsDashboard dashboard(std::move(goals), *this, _window);
    fillWindow(dashboard, _window);
    // Blocks in a nested event loop until the dashboard closes, so the dashboard can live in this
    // coroutine's own frame.
    dashboard.exec();
    co_return;
}

std::optional<WritingGoalDraft> DialogWritingGoalsPrompts::editGoal(QWidget *parent, const WritingGoal &goal)
{
    WritingGoalDialog dialog(goal, parent);
    // The callback lets the helper trigger the dialog's own save, the same step as its Save
    // button.
    const int result = execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    return result == QDialog::Accepted ? dialog.draft() : std::nullopt;
}

std::optional<qint64> DialogWritingGoalsPrompts::editNodeGoal(QWidget *parent, const QString &title,
                                                              std::optional<qint64> target)
{
    NodeGoalDialog dialog(title, target, parent);
    const int result = execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    return result == QDialog::Accepted ? dialog.answer() : std::nullopt;
}

} // namespace zembra
