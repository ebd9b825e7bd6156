#include "features/workspace/home_ai_commands.h"

#include "features/ai/ai_prompts.h"
#include "features/ai/ai_revision_workflow.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/settings/settings_controller.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home_state.h"
#include "features/workspace/workspace_panes.h"
#include "features/editor/editor_display_preferences.h"

#include <QPointer>

namespace zembra {

HomeAiCommands::HomeAiCommands(ZembraHomeState &state, AiPrompts &prompts)
    : _state(state)
    , _prompts(prompts)
{
    WorkspaceServices &services = state.services();
    _workflow = std::make_unique<AiRevisionWorkflow>(services.aiSettingsStore(), prompts);
    _section = std::make_unique<AiSectionCommands>(
        AiSectionCommands::Services{services.projectSession(), services.editorController(),
                                    services.versionCommands(), *_workflow, prompts, state.environment().clipboard},
        *this);
    _branches = std::make_unique<AiBranchCommands>(
        AiBranchCommands::Services{services.projectSession(), state.controllers().structure(), prompts}, *this);

    QPointer<HomeAiCommands> self(this);
    AiSettingsStore *store = &services.aiSettingsStore();
    state.controllers().settings().setAiSettingsDialog([self, store]() {
        return [](QPointer<HomeAiCommands> commands, AiSettingsStore *settings) -> QCoro::Task<> {
            if (commands)
                co_await commands->_prompts.editSettings(*settings);
        }(self, store);
    });
    state.controllers().structure().setBranchActions([self](RootNodeCreationAction action) {
        return [](QPointer<HomeAiCommands> commands, RootNodeCreationAction chosen) -> QCoro::Task<> {
            if (commands)
                co_await commands->_branches->run(chosen);
        }(self, action);
    });
}

HomeAiCommands::~HomeAiCommands() = default;

QCoro::Task<> HomeAiCommands::saveSilently()
{
    co_await _state.controllers().navigation().saveCurrentNode(false);
}

QString HomeAiCommands::bodyText() const
{
    return _state.services().editorController().contentController().text();
}

std::pair<int, int> HomeAiCommands::bodySelection() const
{
    const TextSelection selection = _state.services().editorController().contentController().selection();
    return {selection.base, selection.extent};
}

double HomeAiCommands::textScale() const
{
    return _state.controllers().display().textScale();
}

void HomeAiCommands::applyEditorText(const QString &content, const QString &title)
{
    _state.services().editorController().load(title, content);
}

QCoro::Task<> HomeAiCommands::refreshWorkspaceNodes()
{
    _state.controllers().navigation().refreshNodes();
    co_return;
}

void HomeAiCommands::showVersions()
{
    _state.panes().setInspectorVisible(true);
    _state.panes().setInspectorTab(EditorInspectorTab::versions);
}

bool HomeAiCommands::shown() const
{
    return !_state.tornDown();
}

void HomeAiCommands::showMessage(const UiText &text)
{
    _state.showMessage(text);
}

QCoro::Task<bool> HomeAiCommands::confirmLeaveUnsaved()
{
    co_return co_await _state.controllers().navigation().confirmLeaveUnsaved();
}

QCoro::Task<std::optional<AiSettings>> HomeAiCommands::resolveAiSettings()
{
    co_return co_await _state.controllers().settings().resolveAiSettings();
}

QCoro::Task<> HomeAiCommands::selectNode(qint64 nodeId, bool markSaved)
{
    co_await _state.controllers().navigation().selectNode(nodeId, markSaved);
}

} // namespace zembra
