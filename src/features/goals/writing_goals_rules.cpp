/*
 * Holds the arithmetic and text forms behind the goals screens as free functions without shared
 * state. Times are milliseconds since the epoch, and the divisions guard their divisor, so zero
 * targets and past deadlines give defined results.
 */
#include "features/goals/writing_goals_rules.h"

#include "data/util/ecma_whitespace.h"

#include <QDateTime>

#include <algorithm>

namespace zembra::writing_goals {

// Example: " +0x1F " is trimmed, loses its sign and gives 31. "0", "-5", "12.5" and a lone "+"
// give none.
std::optional<qint64> positiveInt(const QString &text)
{
    QString digits = ecma::trim(text);
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X"))) {
        const QString hex = digits.mid(2);
        const bool allHex = !hex.isEmpty() && std::all_of(hex.begin(), hex.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'); });
        value = allHex ? hex.toLongLong(&ok, 16) : 0;
    } else {
        // Checked first because toLongLong() accepts a sign of its own, which would let "+-5" or
        // "++5" through. Numbers too large for qint64 leave ok false.
        const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        value = allDigits ? digits.toLongLong(&ok, 10) : 0;
    }
    if (!ok || negative || value < 1)
        return std::nullopt;
    return value;
}

qint64 wordsPerDayToFinish(const WritingGoal &goal, qint64 projectWords, qint64 nowMs)
{
    const qint64 remaining = goal.targetWordCount ? std::max<qint64>(*goal.targetWordCount - projectWords, 0) : 0;
    if (!goal.deadlineAt)
        return 0;
    // Whole days from now to the deadline, truncated toward zero; today counts.
    const qint64 wholeDays = (*goal.deadlineAt - nowMs) / dayMs;
    // At least one day, so a past deadline asks for all remaining words at once. With 12,001 words
    // left and 9.5 days to go, days is 10 and the result is 1,201.
    const qint64 days = std::max<qint64>(wholeDays + 1, 1);
    return (remaining + days - 1) / days;
}

double progress(qint64 value, qint64 target)
{
    if (target < 1)
        return 0.0;
    return std::clamp(double(value) / double(target), 0.0, 1.0);
}

qint64 chartScale(const std::vector<WritingDayStat> &days, std::optional<qint64> dailyTarget)
{
    qint64 best = 1;
    for (const WritingDayStat &day : days)
        best = std::max(best, day.wordsAdded);
    // Never below the best day, which keeps bars within chartBarMaxHeight.
    return std::max(dailyTarget.value_or(0), best);
}

int chartBarHeight(qint64 wordsAdded, qint64 scale)
{
    // Multiplies before dividing, or integer division would lose the fraction: 500 words at scale
    // 1,000 give 85, while 1 word gives 0 and is raised to the minimum of 2.
    const qint64 height = wordsAdded * chartBarMaxHeight / std::max<qint64>(scale, 1);
    return int(std::max<qint64>(height, chartBarMinHeight));
}

bool metDailyTarget(qint64 wordsAdded, std::optional<qint64> dailyTarget)
{
    return dailyTarget && wordsAdded >= *dailyTarget;
}

qint64 sessionMinutes(const WritingSessionStat &session)
{
    // Whole minutes, cut off: 150 seconds give 2, and 30 seconds give 0, raised to 1.
    return std::max<qint64>((session.updatedAt - session.startedAt) / 60'000, 1);
}

QString formatDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy"));
}

QString formatDateTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString formatChartDay(qint64 ms)
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms).date();
    return QString::number(date.day()) + QLatin1Char('.') + QString::number(date.month());
}

} // namespace zembra::writing_goals
