/*
 * Writes a count of minutes as hours and minutes, once with fixed units and once through
 * translated templates, leaving out a zero remainder.
 */
#include "ui_kit/number_format.h"

#include "l10n/app_localizations.h"

namespace zembra {

QString formatReadingTime(qint64 minutes)
{
    if (minutes < 60)
        return formatGroupedInteger(minutes) + QStringLiteral(" min");
    // 135 minutes give 2 and 15, so "2 h 15 min"; 120 leave no rest, so "2 h".
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return formatGroupedInteger(hours) + QStringLiteral(" h");
    return formatGroupedInteger(hours) + QStringLiteral(" h ") + formatGroupedInteger(rest) + QStringLiteral(" min");
}

QString translatedReadingTime(qint64 minutes)
{
    // Below an hour the remainder is the whole count (45 % 60 is 45), so `rest` serves the
    // minutes-only template too.
    const QString hours = formatGroupedInteger(minutes / 60);
    const QString rest = formatGroupedInteger(minutes % 60);
    if (minutes < 60)
        return uiTemplate(QStringLiteral("{count} min"), {{QStringLiteral("count"), rest}});
    if (minutes % 60 == 0)
        return uiTemplate(QStringLiteral("{count} h"), {{QStringLiteral("count"), hours}});
    return uiTemplate(QStringLiteral("{hours} h {minutes} min"),
                      {{QStringLiteral("hours"), hours}, {QStringLiteral("minutes"), rest}});
}

} // namespace zembra
