#pragma once

namespace zembra {

// Operations on what the project session reads: metadata, nodes, versions, goals.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectSessionRepository
{
public:
    virtual ~ProjectSessionRepository() = default;
    // --- operations ---
};

} // namespace zembra
