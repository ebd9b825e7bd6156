/*
 * Runs one planning mode for a type of item: it supplies the mode's look, makes its screen and
 * tells the pane what to show. An item id from a request is kept in `_itemIdToShow`, and
 * `refreshScreen` hands it to the pane with the selected node. Characters and plot threads have
 * their pane inside a grid workspace while the other types use it directly, so `paneOf` finds it
 * in either case.
 */
#include "features/planning/planning_mode_controller.h"

#include "data/store/repositories/project_planning_repository.h"
#include "features/planning/planning_grid_workspace.h"
#include "features/planning/planning_pane.h"
#include "features/planning/planning_prompts.h"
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

// A null or unrelated widget gives null, which `refreshScreen` skips.
PlanningPane *paneOf(QWidget *screen)
{
    if (auto *workspace = qobject_cast<PlanningGridWorkspace *>(screen))
        return workspace->pane();
    return qobject_cast<PlanningPane *>(screen);
}

} // namespace

// `_prompts` reads `_ownPrompts`, and members are initialised in the order the class declares
// them, so `_ownPrompts` must stay declared first. Prompts passed in are not owned and must
// outlive the controller.
PlanningModeController::PlanningModeController(WorkspaceWindowContext &context, PlanningItemType type,
                                               PlanningPrompts *prompts, WorkspaceSaveRegistry *saves)
    : BookModeController(context, lookOf(type))
    , _type(type)
    , _ownPrompts(prompts ? nullptr : std::make_unique<DialogPlanningPrompts>(saves))
    , _prompts(prompts ? prompts : _ownPrompts.get())
{
}

// Defined here because deleting through the `unique_ptr` needs the full `PlanningPrompts` type,
// which the header only declares.
PlanningModeController::~PlanningModeController() = default;

QString PlanningModeController::modeIdFor(PlanningItemType type)
{
    return lookOf(type).id;
}

void PlanningModeController::takeRequest(const WorkspaceModeRequest &request)
{
    // A request without an item leaves the earlier choice in place; `forgetRequests` is what
    // clears it.
    if (request.planningItemId)
        _itemIdToShow = request.planningItemId;
}

QWidget *PlanningModeController::makeScreen(QWidget *parent)
{
    // The screen works on the book it was made for; another book gets a new one.
    WorkspaceWindowContext &ctx = context();
    QWidget *screen = nullptr;
    switch (_type) {
    case PlanningItemType::character:
        screen = new PlanningGridWorkspace(PlanningGridKind::characterArcs, ctx.repository<ProjectPlanningRepository>(), ctx, *_prompts,
                                           parent);
        break;
    case PlanningItemType::plotThread:
        screen = new PlanningGridWorkspace(PlanningGridKind::plotThreads, ctx.repository<ProjectPlanningRepository>(), ctx, *_prompts,
                                           parent);
        break;
    case PlanningItemType::location:
    case PlanningItemType::note:
        screen = new PlanningPane(ctx.repository<ProjectPlanningRepository>(), _type, ctx, *_prompts, parent);
        break;
    }
    // Applied at once, so an item requested before the screen existed is still preselected.
    refreshScreen(screen);
    return screen;
}

void PlanningModeController::refreshScreen(QWidget *screen)
{
    if (PlanningPane *pane = paneOf(screen))
        pane->setSelection(context().selectedNode(), _itemIdToShow);
}

} // namespace zembra
