#include "sample_idea_map_workspace.h"

#include "features/idea_map/dialog_idea_map_prompts.h"
#include "features/idea_map/idea_map_workspace.h"
#include "sample_media_project.h"

namespace zembra::screens {

IdeaMapWorkspace *sampleIdeaMapWorkspace(const std::shared_ptr<ProjectDatabase> &project)
{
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

} // namespace zembra::screens
