#pragma once

namespace zembra {

// Operations on planning items, their links, relationships, arcs and the plot grid.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectPlanningRepository
{
public:
    virtual ~ProjectPlanningRepository() = default;
    // --- operations ---
};

} // namespace zembra
