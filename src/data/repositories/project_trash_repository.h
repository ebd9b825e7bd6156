#pragma once

namespace zembra {

// Operations on moving nodes to the trash, restoring and deleting them.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectTrashRepository
{
public:
    virtual ~ProjectTrashRepository() = default;
    // --- operations ---
};

} // namespace zembra
