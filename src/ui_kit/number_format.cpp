#include "ui_kit/number_format.h"

#include "l10n/app_localizations.h"

namespace zembra {

QString formatGroupedInteger(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return negative ? QStringLiteral("-") + digits : digits;
}

QString formatReadingTime(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QStringLiteral(" h");
    return QString::number(hours) + QStringLiteral(" h ") + QString::number(rest) + QStringLiteral(" min");
}

QString translatedReadingTime(qint64 minutes)
{
    const QString hours = QString::number(minutes / 60);
    const QString rest = QString::number(minutes % 60);
    if (minutes < 60)
        return uiTemplate(QStringLiteral("{count} min"), {{QStringLiteral("count"), rest}});
    if (minutes % 60 == 0)
        return uiTemplate(QStringLiteral("{count} h"), {{QStringLiteral("count"), hours}});
    return uiTemplate(QStringLiteral("{hours} h {minutes} min"),
                      {{QStringLiteral("hours"), hours}, {QStringLiteral("minutes"), rest}});
}

} // namespace zembra
