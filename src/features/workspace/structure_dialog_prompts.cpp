/*
 * Shows each structure dialog over one window and hands back what the user left in it. The methods
 * share a pattern: give an empty answer if the window is gone, build the dialog on the stack, run
 * it, then read its answer. They are coroutines by interface only, since none of them awaits
 * anything.
 */
#include "features/workspace/structure_dialog_prompts.h"

#include "data/store/repositories/project_search_repository.h"
#include "features/structure/node_draft_dialog.h"
#include "features/structure/structure_import_placement_dialog.h"
#include "ui_kit/dialog_input_keeper.h"
#include "ui_kit/full_window_page.h"

namespace zembra {

StructureDialogPrompts::StructureDialogPrompts(QWidget *window, WorkspacePrompts *prompts)
    : _window(window)
    , _prompts(prompts)
{
}

QCoro::Task<std::optional<NodeDraft>> StructureDialogPrompts::askNodeDraft(QString initialTitle,
                                                                          BookNodeType initialType)
{
    if (!_window)
        co_return std::nullopt;
    NodeDraftDialog dialog(initialTitle, initialType, _window);
    // The callback refers to the dialog in this frame, so it may be called only while this method
    // runs.
    execKeepingInput(dialog, nullptr, [&dialog]() { dialog.save(); });
    co_return dialog.draft();
}

QCoro::Task<std::optional<StructureImportPlacement>>
StructureDialogPrompts::askImportPlacement(int sectionCount, std::optional<BookNode> selectedNode, QString documentTitle)
{
    if (!_window)
        co_return std::nullopt;
    StructureImportPlacementDialog dialog(sectionCount, selectedNode, documentTitle, _window);
    dialog.exec();
    co_return dialog.placement();
}

QCoro::Task<FindReplaceResult> StructureDialogPrompts::findAndReplace(std::shared_ptr<ProjectSearchRepository> project)
{
    // The project is tested here because the next step moves it into the dialog, after which this
    // pointer is empty.
    if (!_window || !project)
        co_return FindReplaceResult{};
    // Full screen over the window; only its own buttons close it.
    FindReplaceDialog dialog(std::move(project), _prompts, _window);
    fillWindow(dialog, _window);
    dialog.exec();
    co_return dialog.result();
}

} // namespace zembra
