#pragma once

namespace zembra {

// Operations on the manuscript text as a whole: images, publishing package, export text.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectTextRepository
{
public:
    virtual ~ProjectTextRepository() = default;
    // --- operations ---
};

} // namespace zembra
