/*
 * Converts editor numbers and welcome slide ids to and from preference text. Reading is tolerant:
 * absent or malformed text gives the fallback or an empty set instead of an error, while writing
 * yields one fixed form for a given value.
 */
#include "data/library/app_preferences.h"

#include <QList>
#include <QLocale>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace zembra {

QString editorNumberText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 8 is first written as "8" and becomes "8.0"; 1.45 is left alone, as is text with an
    // exponent.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

double editorNumberFromText(const std::optional<QString> &stored, std::span<const double> accepted,
                            double fallback)
{
    if (!stored)
        return fallback;
    bool ok = false;
    const double value = stored->toDouble(&ok);
    if (!ok)
        return fallback;
    // The accepted values are exact decimal literals, so the parsed text of
    // the same literal compares equal.
    return std::find(accepted.begin(), accepted.end(), value) != accepted.end() ? value : fallback;
}

QSet<QString> welcomeSeenIdsFromText(const std::optional<QString> &stored)
{
    QSet<QString> ids;
    if (!stored)
        return ids;
    // The false turns parse exceptions off, so malformed text comes back as a discarded value.
    const auto json = nlohmann::ordered_json::parse(stored->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return ids;
    for (const auto &element : json) {
        if (element.is_string())
            ids.insert(QString::fromStdString(element.get<std::string>()));
    }
    return ids;
}

QString welcomeSeenIdsText(const QSet<QString> &ids)
{
    // QSet has no fixed order; sorting makes equal sets give equal text.
    QList<QString> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    auto json = nlohmann::ordered_json::array();
    for (const auto &id : sorted)
        json.push_back(id.toStdString());
    return QString::fromStdString(json.dump());
}

} // namespace zembra
