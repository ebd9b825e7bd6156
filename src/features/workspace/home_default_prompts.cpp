/*
 * Completes a window's environment: where a pointer in it is null, the real dialog, file panel or
 * clipboard is made, owned here and written back into the environment. The constructor does this
 * without a window state. connectState follows once the state exists and hands its save registry
 * and background jobs to the dialogs that need them.
 */
#include "features/workspace/home_default_prompts.h"

#include "features/ai/ai_dialog_prompts.h"
#include "features/editor/editor_dialog_prompts.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/media/media_prompts.h"
#include "features/settings/dialog_settings_prompts.h"
#include "features/workspace/structure_dialog_prompts.h"
#include "features/workspace/workspace_dialog_prompts.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_widget_dialogs.h"
#include "jobs/background_jobs.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "session/workspace_save_registry.h"

namespace zembra {

namespace {

// The real one, made and owned here, where the environment gives none.
template<typename Interface, typename Owned, typename Make>
void provide(Interface *&given, std::unique_ptr<Owned> &own, Make make)
{
    // A given object stays the caller's: own remains null, and connectState takes that null to
    // mean there is nothing of ours to connect.
    if (given)
        return;
    own = make();
    given = own.get();
}

} // namespace

HomeDefaultPrompts::HomeDefaultPrompts(ZembraHomeEnvironment &env, QWidget *window,
                                       std::function<void(const QString &)> message)
{
    provide(env.prompts, _prompts, [window] { return std::make_unique<WorkspaceDialogPrompts>(window); });
    provide(env.filePanels, _filePanels, [] { return std::make_unique<QtFilePanels>(); });
    provide(env.mediaPrompts, _mediaPrompts, [] { return std::make_unique<DialogMediaPrompts>(); });
    provide(env.clipboard, _clipboard, [] { return std::make_unique<SystemRichClipboard>(); });
    // Has to come after the file panels and the media prompts, since it reads both pointers from
    // the environment. provide calls the lambda before it returns, so message can be captured by
    // reference and moved out.
    provide(env.editorPrompts, _editorPrompts, [window, &env, &message] {
        return std::make_unique<DialogEditorPrompts>(window, env.filePanels, env.mediaPrompts, std::move(message));
    });
    // Dereferences env.prompts, which the first provide call has filled by now.
    provide(env.dialogs, _dialogs, [window, &env] { return std::make_unique<WorkspaceWidgetDialogs>(window, *env.prompts); });
    provide(env.structurePrompts, _structurePrompts,
            [window, &env] { return std::make_unique<StructureDialogPrompts>(window, env.prompts); });
    provide(env.aiPrompts, _aiPrompts, [window] { return std::make_unique<AiDialogPrompts>(window, nullptr); });
    provide(env.settingsPrompts, _settingsPrompts, [window] { return std::make_unique<DialogSettingsPrompts>(window); });
    provide(env.goalsPrompts, _goalsPrompts, [window] { return std::make_unique<DialogWritingGoalsPrompts>(window); });
}

// Defined here because unique_ptr needs complete types to delete, and the header only
// forward-declares some of the dialogs.
HomeDefaultPrompts::~HomeDefaultPrompts() = default;

void HomeDefaultPrompts::connectState(WorkspaceWindowState &state)
{
    if (_goalsPrompts)
        _goalsPrompts->setSaves(&state.saves());
    if (_editorPrompts)
        _editorPrompts->setSaves(&state.saves());
    if (_aiPrompts)
        _aiPrompts->setJobs(&state.services().backgroundJobs());
}

} // namespace zembra
