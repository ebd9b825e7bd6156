#pragma once

#include "data/records/records.h"

#include <optional>
#include <vector>

namespace zembra {

// Operations on what the project session reads: metadata, nodes, versions, comments.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectSessionRepository
{
public:
    virtual ~ProjectSessionRepository() = default;
    // --- operations ---
    virtual std::optional<ProjectMetadata> getMetadata() = 0;
    virtual std::vector<BookNode> listNodes() = 0;
    virtual std::vector<NodeVersion> listVersions(qint64 nodeId) = 0;
    virtual std::optional<NodeVersion> getCurrentVersion(qint64 nodeId) = 0;
    virtual std::vector<VersionComment> listVersionComments(qint64 versionId, bool includeResolved = true) = 0;
};

} // namespace zembra
