#pragma once

#include "data/records/goal_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace zembra {

// The goal dialog's answer: each field none for "no target".
struct WritingGoalDraft
{
    std::optional<qint64> targetWordCount;
    std::optional<qint64> dailyWordTarget;
    std::optional<qint64> deadlineAt; // local midnight of the day, ms since the epoch

    bool operator==(const WritingGoalDraft &) const = default;
};

// The numbers of the writing goals screens, without a widget.
namespace writing_goals {

inline constexpr qint64 dayMs = 86'400'000;
inline constexpr int chartBarMaxHeight = 170;
inline constexpr int chartBarMinHeight = 2;
// The deadline picker: 90 days ahead to start with, 3,650 days at most.
inline constexpr qint64 defaultDeadlineDays = 90;
inline constexpr qint64 latestDeadlineDays = 3650;

// A whole number of at least 1 typed in a field: trimmed, with an optional
// sign, in decimal digits or as a 0x hexadecimal number; none otherwise.
std::optional<qint64> positiveInt(const QString &text);

// The words a day still needed to reach the target by the deadline: the
// words remaining over the days left, today counted, rounded up; 0 without
// a target or once it is reached.
qint64 wordsPerDayToFinish(const WritingGoal &goal, qint64 projectWords, qint64 nowMs);

// A value against its target as a fraction in 0..1; 0 when the target is
// below 1.
double progress(qint64 value, qint64 target);

// The chart's scale: the daily target, the best day and 1, whichever is most.
qint64 chartScale(const std::vector<WritingDayStat> &days, std::optional<qint64> dailyTarget);
int chartBarHeight(qint64 wordsAdded, qint64 scale);
// Whether a day met the daily target (and so draws green).
bool metDailyTarget(qint64 wordsAdded, std::optional<qint64> dailyTarget);

// A session's length in whole minutes, at least 1.
qint64 sessionMinutes(const WritingSessionStat &session);

// dd.MM.yyyy and dd.MM.yyyy HH:mm in local time; "7.3" (day.month) for the chart.
QString formatDate(qint64 ms);
QString formatDateTime(qint64 ms);
QString formatChartDay(qint64 ms);

} // namespace writing_goals

} // namespace zembra
