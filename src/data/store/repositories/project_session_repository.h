#pragma once

#include "data/records/goal_records.h"
#include "data/records/records.h"

#include <optional>
#include <vector>

namespace zembra {

// Operations on what the project session reads: metadata, nodes, versions, goals.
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

    // Writing goals and statistics
    virtual WritingGoal getWritingGoal() = 0;
    virtual void updateWritingGoal(std::optional<qint64> targetWordCount, std::optional<qint64> dailyWordTarget,
                                   std::optional<qint64> deadlineAt) = 0;
    virtual void setNodeWordTarget(qint64 nodeId, std::optional<qint64> targetWordCount) = 0;
    virtual qint64 getProjectWordCount() = 0;
    virtual std::vector<NodeWritingProgress> listNodeWritingProgress() = 0;
    virtual std::vector<WritingSessionStat> listRecentWritingSessions() = 0;
    virtual std::vector<WritingDayStat> listWritingDayStats() = 0;
};

} // namespace zembra
