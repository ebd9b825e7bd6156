#pragma once

namespace zembra {

// Operations on the book tree, its metadata and node export flags.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectStructureRepository
{
public:
    virtual ~ProjectStructureRepository() = default;
    // --- operations ---
};

} // namespace zembra
