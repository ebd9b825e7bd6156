/*
 * Connects the AI commands for sections and branches to the rest of the workspace. The constructor
 * builds the workflow and the two command objects and installs callbacks in the settings and
 * structure controllers; registerCommands then adds the section commands and keeps their
 * availability in step with the session. The command objects get this object as their host and
 * reach the editor, the settings and the window through the short methods at the end, which
 * forward to _services and _window.
 */
#include "features/workspace/home_ai_commands.h"

#include "features/ai/ai_prompts.h"
#include "features/ai/ai_revision_workflow.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/settings/settings_controller.h"
#include "features/structure/structure_controller.h"
#include "l10n/app_localizations.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"

#include <QAction>
#include <QPointer>

namespace zembra {

HomeAiCommands::HomeAiCommands(Services services, AiPrompts &prompts, AiCommandsWindow &window)
    : _services(services)
    , _prompts(prompts)
    , _window(window)
{
    // Made first, because the section commands below take a reference to it.
    _workflow = std::make_unique<AiRevisionWorkflow>(services.settingsStore, prompts);
    _section = std::make_unique<AiSectionCommands>(
        AiSectionCommands::Services{services.session, services.editor, services.versions, *_workflow, prompts,
                                    services.clipboard},
        *this);
    _branches = std::make_unique<AiBranchCommands>(
        AiBranchCommands::Services{services.session, services.structure, prompts}, *this);

    // The callbacks are handed to other controllers and may be called after this object is gone;
    // the QPointer then reads as null and the call does nothing.
    QPointer<HomeAiCommands> self(this);
    AiSettingsStore *store = &services.settingsStore;
    services.settings.setAiSettingsDialog([self, store]() {
        // A lambda without captures that gets its values as parameters: a coroutine copies its
        // parameters into its frame, while captures live in the closure, which may be gone when
        // the coroutine resumes.
        return [](QPointer<HomeAiCommands> commands, AiSettingsStore *settings) -> QCoro::Task<> {
            if (commands)
                co_await commands->_prompts.editSettings(*settings);
        }(self, store);
    });
    services.structure.setBranchActions([self](RootNodeCreationAction action) {
        // The chosen action travels as a parameter too, for the same reason as in the settings
        // callback.
        return [](QPointer<HomeAiCommands> commands, RootNodeCreationAction chosen) -> QCoro::Task<> {
            if (commands)
                co_await commands->_branches->run(chosen);
        }(self, action);
    });
}

HomeAiCommands::~HomeAiCommands() = default;

void HomeAiCommands::registerCommands(CommandRegistry &commands)
{
    // Kept for updateCommands, which looks the actions up by id. It must be set before the first
    // call of that method, and the registry must live as long as session changes can arrive here.
    _commands = &commands;
    AiSectionCommands *section = _section.get();
    // Shared by the three section commands: the member pointer picks the operation, and the task
    // it returns is handed to the window's runCommand.
    const auto add = [this, &commands, section](const char *id, const char *text,
                                                QCoro::Task<> (AiSectionCommands::*operation)()) {
        commands.add(QString::fromLatin1(id), QString::fromUtf8(text),
                     [this, section, operation]() { _window.runCommand((section->*operation)()); });
    };
    add(command_ids::reviseSectionWithAi, uiKey("Revise with AI"), &AiSectionCommands::reviseCurrentSection);
    add(command_ids::exportSectionForAi, uiKey("Export for AI"), &AiSectionCommands::exportCurrentSection);
    add(command_ids::importSectionFromAi, uiKey("Import from AI"), &AiSectionCommands::importCurrentSection);
    connect(&_services.session, &ProjectSessionController::changed, this, &HomeAiCommands::updateCommands);
    // The signal reports later changes; this call sets the state for the session as it is now.
    updateCommands();
}

void HomeAiCommands::updateCommands()
{
    // Offered, and so shown in the editor's AI tools menu, only while they
    // can run.
    const bool available = _section->available();
    for (const char *id : {command_ids::reviseSectionWithAi, command_ids::exportSectionForAi,
                           command_ids::importSectionFromAi}) {
        // An id without an action is skipped.
        if (QAction *action = _commands->find(QString::fromLatin1(id))) {
            action->setVisible(available);
            action->setEnabled(available);
        }
    }
}

QCoro::Task<> HomeAiCommands::saveSilently()
{
    co_await _window.saveSection(false);
}

QString HomeAiCommands::bodyText() const
{
    return _services.editor.contentController().text();
}

std::pair<int, int> HomeAiCommands::bodySelection() const
{
    const TextSelection selection = _services.editor.contentController().selection();
    // Base and extent are passed on as they stand, without being sorted.
    return {selection.base, selection.extent};
}

double HomeAiCommands::textScale() const
{
    return _window.textScale();
}

void HomeAiCommands::applyEditorText(const QString &content, const QString &title)
{
    // load takes the title first, the reverse of this method's own order. Both are QString, so a
    // swap would compile unnoticed.
    _services.editor.load(title, content);
}

QCoro::Task<> HomeAiCommands::refreshWorkspaceNodes()
{
    _window.reloadNodes();
    // Nothing is awaited here: reloadNodes has already returned, and co_return makes the method a
    // coroutine, as its Task return type needs.
    co_return;
}

void HomeAiCommands::showVersions()
{
    _window.showVersions();
}

bool HomeAiCommands::shown() const
{
    return !_window.closing();
}

void HomeAiCommands::showMessage(const UiText &text)
{
    _window.showMessage(text);
}

QCoro::Task<bool> HomeAiCommands::confirmLeaveUnsaved()
{
    co_return co_await _window.confirmLeaveUnsaved();
}

QCoro::Task<std::optional<AiSettings>> HomeAiCommands::resolveAiSettings()
{
    co_return co_await _services.settings.resolveAiSettings();
}

QCoro::Task<> HomeAiCommands::selectNode(qint64 nodeId, bool markSaved)
{
    co_await _window.selectNode(nodeId, markSaved);
}

void HomeAiCommands::focusSectionText()
{
    _window.focusSectionText();
}

} // namespace zembra
