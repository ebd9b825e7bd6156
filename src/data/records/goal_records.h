#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {

// The project's writing goal; every field is none when not set.
struct WritingGoal
{
    std::optional<qint64> targetWordCount;
    std::optional<qint64> dailyWordTarget;
    std::optional<qint64> deadlineAt; // milliseconds since the epoch

    bool operator==(const WritingGoal &) const = default;
};

// Progress of one chapter, subchapter or scene against its word target.
struct NodeWritingProgress
{
    qint64 nodeId = 0;
    QString title;
    BookNodeType nodeType = BookNodeType::chapter;
    qint64 wordCount = 0; // of the current version, 0 without one
    std::optional<qint64> targetWordCount;

    bool operator==(const NodeWritingProgress &) const = default;
};

// One recorded writing session; the title is none once its node was deleted.
struct WritingSessionStat
{
    std::optional<QString> nodeTitle;
    qint64 startedAt = 0;
    qint64 updatedAt = 0;
    qint64 wordsAdded = 0;

    bool operator==(const WritingSessionStat &) const = default;
};

// Words written on one local calendar day; day is that day's local midnight.
struct WritingDayStat
{
    qint64 day = 0;
    qint64 wordsAdded = 0;

    bool operator==(const WritingDayStat &) const = default;
};

} // namespace zembra
