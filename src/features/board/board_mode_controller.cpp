#include "features/board/board_mode_controller.h"

#include "features/board/scene_board_workspace.h"
#include "data/store/repositories/project_structure_repository.h"
#include "l10n/app_localizations.h"

namespace zembra {

namespace {

SceneBoardWorkspaceInputs inputsFrom(WorkspaceWindowContext &context)
{
    return {context.repository<ProjectStructureRepository>(), true, [&context]() { context.refreshNodes(); },
            [&context](qint64 nodeId) { context.openNode(nodeId); }};
}

} // namespace

BoardModeController::BoardModeController(WorkspaceWindowContext &context)
    : BookModeController(context, {QStringLiteral("board"), QString::fromUtf8(uiKey("Manuscript board")),
                                   QStringLiteral("view_kanban"), QStringLiteral("view_kanban"),
                                   QString::fromUtf8(uiKey("Open a book to use the manuscript board"))})
{
}

QWidget *BoardModeController::makeScreen(QWidget *parent)
{
    return new SceneBoardWorkspace(inputsFrom(context()), parent);
}

void BoardModeController::refreshScreen(QWidget *screen)
{
    static_cast<SceneBoardWorkspace *>(screen)->setInputs(inputsFrom(context()));
}

} // namespace zembra
