/*
 * Holds the shared conversions for stored values: checked times, local date-times for display, and
 * attribute maps read from JSON.
 */
#include "data/records/records.h"

#include <nlohmann/json.hpp>

namespace zembra {

namespace {
// The range of a date-time: 100,000,000 days either side of the epoch.
constexpr qint64 maxEpochMilliseconds = 8'640'000'000'000'000LL;
} // namespace

// The limits are inclusive and apply on both sides of the epoch, so negative times are valid; none
// stays none.
std::optional<qint64> dateFromEpoch(std::optional<qint64> stored)
{
    if (!stored)
        return std::nullopt;
    if (*stored > maxEpochMilliseconds || *stored < -maxEpochMilliseconds)
        throw ArgumentError(QStringLiteral("Time value %1 is out of range.").arg(*stored));
    return stored;
}

QDateTime localDateTime(qint64 millisecondsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch).toLocalTime();
}

StringMap stringMapFromJson(const std::optional<QString> &text)
{
    StringMap result;
    if (!text || text->isEmpty())
        return result;
    const QByteArray utf8 = text->toUtf8();
    // With exceptions off, broken JSON comes back as a discarded value and is treated like an
    // array or a number: the map is empty.
    const auto decoded = nlohmann::ordered_json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return result;
    for (const auto &[key, value] : decoded.items()) {
        if (!value.is_string())
            continue;
        // The reference points into decoded, so the text is copied into the result before decoded
        // goes away.
        const auto &string = value.get_ref<const std::string &>();
        if (string.empty())
            continue;
        result.emplace_back(QString::fromStdString(key), QString::fromStdString(string));
    }
    return result;
}

} // namespace zembra
