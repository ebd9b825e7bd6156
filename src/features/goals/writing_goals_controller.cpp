/*
 * Ties one window command to the goals dashboard. Registration hands the registry a callback that
 * starts showWritingGoals() through the window, and updateCommands() keeps the command enabled
 * just while the window has a project. Running it saves the current section first, then passes the
 * project's goals repository to the prompts.
 */
#include "features/goals/writing_goals_controller.h"

#include "data/store/repositories/project_goals_repository.h"
#include "features/goals/writing_goals_prompts.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "session/command_registry.h"
#include "session/project_repositories.h"

namespace zembra {

WritingGoalsController::WritingGoalsController(WritingGoalsPrompts &prompts, GoalsWindow &window, QObject *parent)
    : QObject(parent)
    , _prompts(prompts)
    , _window(window)
{
}

void WritingGoalsController::registerCommands(CommandRegistry &commands)
{
    // Kept for updateCommands(), which does nothing until this is set.
    _commands = &commands;
    commands.add(QString::fromLatin1(command), QString::fromUtf8(uiKey("Writing goals")),
                 [this]() { _window.runCommand(showWritingGoals()); });
    updateCommands();
}

void WritingGoalsController::updateCommands()
{
    if (_commands)
        _commands->setEnabled(QString::fromLatin1(command), _window.project() != nullptr);
}

QCoro::Task<> WritingGoalsController::showWritingGoals()
{
    const AwaitGuard self(this);
    if (!_window.project())
        co_return;
    // The dashboard counts what is stored: the section is saved first, and
    // whether that worked does not stop the dashboard.
    try {
        co_await _window.saveSection(false);
    } catch (...) {
    }
    // The controller may have been destroyed during the save, so no member is touched before this
    // check.
    if (!self)
        co_return;
    std::shared_ptr<ProjectGoalsRepository> goals = projectRepository<ProjectGoalsRepository>(_window.project());
    if (goals)
        co_await _prompts.showDashboard(std::move(goals));
}

} // namespace zembra
