#pragma once

#include "data/store/repositories/project_file_repository.h"

#include <memory>

namespace zembra {

// The open project (held as its file) under the interface of one of its
// areas: a ProjectPlanningRepository, a ProjectImagesRepository, ...; it
// shares the project's lifetime, and is none without a project. Screens and
// their controllers hold the project this way, so that none of them depends
// on the whole database.
template<typename Repository>
std::shared_ptr<Repository> projectRepository(const std::shared_ptr<ProjectFileRepository> &project)
{
    return std::dynamic_pointer_cast<Repository>(project);
}

// Whether two handles of projects (under any interface) share one opening of
// a project file; an empty handle matches nothing.
template<typename A, typename B>
bool sameProject(const std::shared_ptr<A> &a, const std::shared_ptr<B> &b)
{
    return a && b && !a.owner_before(b) && !b.owner_before(a);
}

} // namespace zembra
