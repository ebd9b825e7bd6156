#pragma once

namespace zembra {

// Operations on versions and their comments.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectVersionRepository
{
public:
    virtual ~ProjectVersionRepository() = default;
    // --- operations ---
};

} // namespace zembra
