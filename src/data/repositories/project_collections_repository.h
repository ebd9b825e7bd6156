#pragma once

namespace zembra {

// Operations on manual and saved-search collections.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectCollectionsRepository
{
public:
    virtual ~ProjectCollectionsRepository() = default;
    // --- operations ---
};

} // namespace zembra
