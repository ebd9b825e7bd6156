#pragma once

#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_trash_repository.h"
#include "data/store/repositories/project_version_repository.h"

#include <type_traits>

namespace zembra {

// The areas of the project that whole branches of the book are written to:
// the nodes, their first versions, and the trash or deletion that takes a
// half-written branch back.
struct StructureStore
{
    // A project that offers all three areas.
    template<typename Project>
        requires(!std::is_same_v<std::remove_cv_t<Project>, StructureStore>)
    StructureStore(Project &project)
        : nodes(project), versions(project), trash(project)
    {
    }
    StructureStore(ProjectStructureRepository &nodeStore, ProjectVersionRepository &versionStore,
                   ProjectTrashRepository &trashStore)
        : nodes(nodeStore), versions(versionStore), trash(trashStore)
    {
    }

    ProjectStructureRepository &nodes;
    ProjectVersionRepository &versions;
    ProjectTrashRepository &trash;
};

} // namespace zembra
