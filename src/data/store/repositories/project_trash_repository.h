#pragma once

#include "data/records/records.h"

#include <vector>

namespace zembra {

// Operations on moving nodes to the trash, restoring and deleting them.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectTrashRepository
{
public:
    virtual ~ProjectTrashRepository() = default;
    // --- operations ---
    virtual void trashNode(qint64 nodeId) = 0;
    virtual std::vector<BookNode> listTrashedRoots() = 0;
    virtual void restoreNode(qint64 rootId) = 0;
    virtual void deleteNode(qint64 nodeId) = 0;
};

} // namespace zembra
