#pragma once

namespace zembra {

// Operations on idea map boards, cards, groups and connections.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectIdeaMapRepository
{
public:
    virtual ~ProjectIdeaMapRepository() = default;
    // --- operations ---
};

} // namespace zembra
