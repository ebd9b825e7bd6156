#pragma once

namespace zembra {

// Operations on quick search and project-wide find and replace.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectSearchRepository
{
public:
    virtual ~ProjectSearchRepository() = default;
    // --- operations ---
};

} // namespace zembra
