#include "features/idea_map/idea_map_mode_controller.h"

#include "features/idea_map/idea_map_workspace.h"
#include "jobs/await_guard.h"

#include <QPointer>
#include "data/store/repositories/project_idea_map_repository.h"
#include "l10n/app_localizations.h"

namespace zembra {

IdeaMapModeController::IdeaMapModeController(WorkspaceWindowContext &context)
    : BookModeController(context, {QStringLiteral("ideaMap"), QString::fromUtf8(uiKey("Idea map")), QStringLiteral("hub"),
                                   QStringLiteral("hub"), QString::fromUtf8(uiKey("Open a book to use the idea map"))})
{
}

void IdeaMapModeController::takeRequest(const WorkspaceModeRequest &request)
{
    if (request.planningItemId)
        _focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::planningItem, *request.planningItemId};
    else if (request.nodeId)
        _focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::bookNode, *request.nodeId};
}

void IdeaMapModeController::focusHandled()
{
    _focusTarget.reset();
    refreshShown();
}

QWidget *IdeaMapModeController::makeScreen(QWidget *parent)
{
    auto *screen = new IdeaMapWorkspace({}, parent);
    refreshScreen(screen);
    return screen;
}

void IdeaMapModeController::refreshScreen(QWidget *screen)
{
    WorkspaceWindowContext &ctx = context();
    const AwaitGuard self(this);
    static_cast<IdeaMapWorkspace *>(screen)->setInputs(
        {ctx.repository<ProjectIdeaMapRepository>(), ctx.nodes(), [&ctx](qint64 nodeId) { ctx.openNode(nodeId); },
         [&ctx]() { ctx.refreshNodes(); }, [&ctx](const PlanningItem &item) { ctx.openPlanningItem(item); },
         _focusTarget, [self]() {
             if (self)
                 self->focusHandled();
         }});
}

} // namespace zembra
