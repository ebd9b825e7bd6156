#pragma once

namespace zembra {

// Operations on saving a draft: version content, node titles and writing activity.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectDraftRepository
{
public:
    virtual ~ProjectDraftRepository() = default;
    // --- operations ---
};

} // namespace zembra
