#pragma once

#include "data/records/goal_records.h"

#include <QtGlobal>
#include <optional>
#include <vector>

namespace zembra {

// The book's writing goals and the statistics of the writing days that
// measure them. ProjectDatabase implements it; the goals screen holds the
// project under this type.
class ProjectGoalsRepository
{
public:
    virtual ~ProjectGoalsRepository() = default;
    virtual WritingGoal getWritingGoal() = 0;
    virtual void updateWritingGoal(std::optional<qint64> targetWordCount, std::optional<qint64> dailyWordTarget,
                                   std::optional<qint64> deadlineAt) = 0;
    virtual void setNodeWordTarget(qint64 nodeId, std::optional<qint64> targetWordCount) = 0;
    virtual qint64 getProjectWordCount() = 0;
    virtual std::vector<NodeWritingProgress> listNodeWritingProgress() = 0;
    virtual std::vector<WritingSessionStat> listRecentWritingSessions() = 0;
    // The 14 local calendar days ending today, oldest first.
    virtual std::vector<WritingDayStat> listWritingDayStats() = 0;
};

} // namespace zembra
