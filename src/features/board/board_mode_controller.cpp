/*
 * Connects the scene board to the window as a book mode, making its screen and passing the book's
 * nodes on to it. The screen gets repositories from the window context, callbacks that lead back
 * into that context, and the prompts by reference.
 */
#include "features/board/board_mode_controller.h"

#include "data/store/repositories/project_planning_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "features/board/scene_board_prompts.h"
#include "features/board/scene_board_workspace.h"
#include "l10n/app_localizations.h"

namespace zembra {

// _ownPrompts is filled only when the caller gives no prompts. It is declared before _prompts and
// so initialised first, which lets _prompts point into it.
BoardModeController::BoardModeController(WorkspaceWindowContext &context, SceneBoardPrompts *prompts,
                                         WorkspaceSaveRegistry *saves)
    : BookModeController(context, {QStringLiteral("board"), QString::fromUtf8(uiKey("Manuscript board")),
                                   QStringLiteral("view_kanban"), QStringLiteral("view_kanban"),
                                   QString::fromUtf8(uiKey("Open a book to use the manuscript board"))})
    , _ownPrompts(prompts ? nullptr : std::make_unique<DialogSceneBoardPrompts>(saves))
    , _prompts(prompts ? prompts : _ownPrompts.get())
{
}

// Defined here, where SceneBoardPrompts is a complete type; the header only declares it, and the
// unique_ptr must be able to delete it.
BoardModeController::~BoardModeController() = default;

QWidget *BoardModeController::makeScreen(QWidget *parent)
{
    // The board reads and writes the book it was made for; another book
    // gets a new one.
    WorkspaceWindowContext &ctx = context();
    // The callbacks hold the context by reference, so it must outlive the screen.
    SceneBoardWorkspaceInputs inputs{ctx.repository<ProjectStructureRepository>(),
                                     ctx.repository<ProjectPlanningRepository>(),
                                     [&ctx]() { ctx.refreshNodes(); },
                                     [&ctx](qint64 nodeId) { ctx.openNode(nodeId); },
                                     [&ctx](const UiText &text) { ctx.showMessage(text.translated()); }};
    return new SceneBoardWorkspace(std::move(inputs), *_prompts, parent);
}

void BoardModeController::refreshScreen(QWidget *screen)
{
    // The cast is unchecked: `screen` must be one that makeScreen() returned.
    static_cast<SceneBoardWorkspace *>(screen)->followNodes(context().nodes());
}

} // namespace zembra
