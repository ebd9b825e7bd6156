/*
 * Builds an idea map workspace with one sample project behind its services, and reports when the
 * visible canvases of a screen have settled.
 */
#include "sample_idea_map_workspace.h"

#include "features/idea_map/dialog_idea_map_prompts.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_workspace.h"
#include "sample_media_project.h"

#include <algorithm>
#include <vector>

namespace zembra::screens {

IdeaMapWorkspace *sampleIdeaMapWorkspace(const std::shared_ptr<ProjectDatabase> &project)
{
    // Static because the inputs carry only a pointer to it.
    static DialogIdeaMapPrompts prompts;
    IdeaMapWorkspaceInputs in;
    in.database = project;
    in.planning = project;
    in.structure = project;
    in.versions = project;
    in.nodes = project->listNodes();
    in.prompts = &prompts;
    auto *workspace = new IdeaMapWorkspace(std::move(in));
    keepAlive(workspace, project);
    return workspace;
}

bool ideaMapDrawn(QWidget *screen)
{
    // findChildren() skips the screen itself, so it is added by hand; if it is no canvas the cast
    // gives null, which passes.
    std::vector<IdeaMapCanvas *> canvases = {qobject_cast<IdeaMapCanvas *>(screen)};
    for (IdeaMapCanvas *canvas : screen->findChildren<IdeaMapCanvas *>())
        canvases.push_back(canvas);
    return std::all_of(canvases.begin(), canvases.end(),
                       [](const IdeaMapCanvas *canvas) { return !canvas || !canvas->isVisible() || canvas->settled(); });
}

} // namespace zembra::screens
