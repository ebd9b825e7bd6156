#include "features/planning/planning_mode_controller.h"

#include "data/store/repositories/project_planning_repository.h"
#include "features/planning/character_workspace.h"
#include "features/planning/planning_pane.h"
#include "features/planning/plot_workspace.h"
#include "l10n/app_localizations.h"

namespace zembra {

namespace {

// A planning screen sits inside this margin.
constexpr int planningMargin = 16;

BookModeController::Look lookOf(PlanningItemType type)
{
    // Without a book the rail does not offer these modes, so they need no
    // empty state.
    switch (type) {
    case PlanningItemType::character:
        return {QStringLiteral("characters"), QString::fromUtf8(uiKey("Characters")), QStringLiteral("person"), {}, {},
                planningMargin};
    case PlanningItemType::plotThread:
        return {QStringLiteral("plot"), QString::fromUtf8(uiKey("Plot")), QStringLiteral("timeline"), {}, {}, planningMargin};
    case PlanningItemType::location:
        return {QStringLiteral("locations"), QString::fromUtf8(uiKey("Locations")), QStringLiteral("place"), {}, {},
                planningMargin};
    case PlanningItemType::note:
        break;
    }
    return {QStringLiteral("notes"), QString::fromUtf8(uiKey("Notes")), QStringLiteral("sticky_note_2"), {}, {},
            planningMargin};
}

} // namespace

PlanningModeController::PlanningModeController(WorkspaceWindowContext &context, PlanningItemType type)
    : BookModeController(context, lookOf(type))
    , _type(type)
{
}

QString PlanningModeController::modeIdFor(PlanningItemType type)
{
    return lookOf(type).id;
}

void PlanningModeController::takeRequest(const WorkspaceModeRequest &request)
{
    if (request.planningItemId)
        _itemIdToShow = request.planningItemId;
}

QWidget *PlanningModeController::makeScreen(QWidget *parent)
{
    QWidget *screen = nullptr;
    switch (_type) {
    case PlanningItemType::character:
        screen = new CharacterWorkspace({}, parent);
        break;
    case PlanningItemType::plotThread:
        screen = new PlotWorkspace({}, parent);
        break;
    case PlanningItemType::location:
    case PlanningItemType::note:
        screen = new PlanningPane({}, parent);
        break;
    }
    refreshScreen(screen);
    return screen;
}

void PlanningModeController::refreshScreen(QWidget *screen)
{
    WorkspaceWindowContext &ctx = context();
    auto refresh = [&ctx]() { ctx.refreshPlanning(); };
    auto showOnMap = [&ctx](const PlanningItem &item) { ctx.showPlanningItemOnIdeaMap(item); };
    if (_type == PlanningItemType::location || _type == PlanningItemType::note) {
        static_cast<PlanningPane *>(screen)->setInputs(
            {ctx.repository<ProjectPlanningRepository>(), ctx.selectedNode(), _type, refresh, _itemIdToShow, showOnMap});
        return;
    }
    PlanningWorkspaceInputs inputs{ctx.repository<ProjectPlanningRepository>(), ctx.nodes(), ctx.selectedNode(), refresh, _itemIdToShow,
                                   showOnMap};
    if (_type == PlanningItemType::character)
        static_cast<CharacterWorkspace *>(screen)->setInputs(std::move(inputs));
    else
        static_cast<PlotWorkspace *>(screen)->setInputs(std::move(inputs));
}

} // namespace zembra
