/*
 * Connects the idea map workspace to the window around it. A jump request is turned into a focus
 * target, which refreshScreen() hands to the workspace together with the repositories, services
 * and callbacks it works with. When the workspace calls focusHandled, the target is cleared and
 * the shown screen is refreshed. Until then, each refresh passes the same target again.
 */
#include "features/idea_map/idea_map_mode_controller.h"

#include "features/idea_map/idea_map_workspace.h"
#include "jobs/await_guard.h"

#include "data/store/repositories/project_file_repository.h"
#include "data/store/repositories/project_idea_map_repository.h"
#include "data/store/repositories/project_images_repository.h"
#include "data/store/repositories/project_planning_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "features/media/image_picker_dialog.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace zembra {

// The pointers are kept as given and never deleted here, so whatever is passed in must outlive the
// controller.
IdeaMapModeController::IdeaMapModeController(WorkspaceWindowContext &context, FilePanels *panels,
                                             MediaPrompts *mediaPrompts, IdeaMapPrompts *prompts,
                                             RichClipboard *clipboard, BackgroundJobs *jobs,
                                             WorkspaceSaveRegistry *saves)
    : BookModeController(context, {QStringLiteral("ideaMap"), QString::fromUtf8(uiKey("Idea map")), QStringLiteral("hub"),
                                   QStringLiteral("hub"), QString::fromUtf8(uiKey("Open a book to use the idea map"))})
    , _panels(panels)
    , _mediaPrompts(mediaPrompts)
    , _prompts(prompts)
    , _clipboard(clipboard)
    , _jobs(jobs)
    , _saves(saves)
{
}

// A planning item wins when the request names a node as well. A request with neither leaves an
// earlier target in place; forgetRequests() is what drops it.
void IdeaMapModeController::takeRequest(const WorkspaceModeRequest &request)
{
    if (request.planningItemId)
        _focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::planningItem, *request.planningItemId};
    else if (request.nodeId)
        _focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::bookNode, *request.nodeId};
}

void IdeaMapModeController::focusHandled()
{
    // Cleared before the refresh, which would otherwise hand the workspace the target it has just
    // revealed.
    _focusTarget.reset();
    refreshShown();
}

QWidget *IdeaMapModeController::makeScreen(QWidget *parent)
{
    // Starts with empty inputs and fills them through refreshScreen(), so that first and later
    // fillings take the same path.
    auto *screen = new IdeaMapWorkspace({}, parent);
    refreshScreen(screen);
    return screen;
}

void IdeaMapModeController::refreshScreen(QWidget *screen)
{
    WorkspaceWindowContext &ctx = context();
    const AwaitGuard self(this);
    // Unchecked cast: the screen must be one that makeScreen() built.
    auto *workspace = static_cast<IdeaMapWorkspace *>(screen);
    // Stays empty unless both panels and media prompts are there.
    std::function<std::optional<BookImageAsset>()> pickImage;
    if (_panels && _mediaPrompts) {
        pickImage = [&ctx, workspace, panels = _panels, mediaPrompts = _mediaPrompts]() -> std::optional<BookImageAsset> {
            // Looked up when the picker is opened, not when the screen is refreshed, so a
            // repository that is missing by then simply yields no image.
            const auto images = ctx.repository<ProjectImagesRepository>();
            if (!images)
                return std::nullopt;
            return showBookImagePicker(workspace, *images, *panels, *mediaPrompts,
                                       [&ctx](const QString &text) { ctx.showMessage(text); });
        };
    }
    IdeaMapWorkspaceInputs inputs;
    inputs.database = ctx.repository<ProjectIdeaMapRepository>();
    // Without an open project the path keeps its default.
    if (const std::shared_ptr<ProjectFileRepository> file = ctx.project())
        inputs.projectPath = file->path();
    inputs.nodes = ctx.nodes();
    inputs.openNode = [&ctx](qint64 nodeId) { ctx.openNode(nodeId); };
    inputs.refreshNodes = [&ctx]() { ctx.refreshNodes(); };
    inputs.openPlanningItem = [&ctx](const PlanningItem &item) { ctx.openPlanningItem(item); };
    inputs.focusTarget = _focusTarget;
    // The guard is checked first because the workspace may hold this callback longer than the
    // controller lives.
    inputs.focusHandled = [self]() {
        if (self)
            self->focusHandled();
    };
    inputs.planning = ctx.repository<ProjectPlanningRepository>();
    inputs.prompts = _prompts;
    inputs.saves = _saves;
    inputs.pickImage = std::move(pickImage);
    inputs.showMessage = [&ctx](const UiText &text) { ctx.showMessage(text.translated()); };
    // Lasting messages go by their English text, so that showing and clearing pass the same string
    // even if the language changes in between. The brief message above is translated at once, as
    // nothing here has to find it again.
    inputs.showLastingMessage = [&ctx](const UiText &text) { ctx.showLastingText(text.english()); };
    inputs.clearLastingMessage = [&ctx](const UiText &text) { ctx.clearLastingText(text.english()); };
    inputs.structure = ctx.repository<ProjectStructureRepository>();
    inputs.versions = ctx.repository<ProjectVersionRepository>();
    inputs.filePanels = _panels;
    inputs.clipboard = _clipboard;
    inputs.jobs = _jobs;
    workspace->setInputs(std::move(inputs));
}

} // namespace zembra
