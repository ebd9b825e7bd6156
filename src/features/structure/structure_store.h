#pragma once

#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"

#include <type_traits>

namespace zembra {

// The areas of the project that whole branches of the book are written to:
// the nodes (whose transaction holds a whole branch) and their first versions.
struct StructureStore
{
    // A project that offers both areas.
    template<typename Project>
        requires(!std::is_same_v<std::remove_cv_t<Project>, StructureStore>)
    StructureStore(Project &project)
        : nodes(project), versions(project)
    {
    }
    StructureStore(ProjectStructureRepository &nodeStore, ProjectVersionRepository &versionStore)
        : nodes(nodeStore), versions(versionStore)
    {
    }

    ProjectStructureRepository &nodes;
    ProjectVersionRepository &versions;
};

} // namespace zembra
