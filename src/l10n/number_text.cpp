/*
 * Builds the number strings for counts, decimals and percentages; percentText goes through
 * decimalText, so both share its sign and comma handling.
 */
#include "l10n/number_text.h"

#include "l10n/app_localizations.h"

namespace zembra {

QString formatGroupedInteger(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Works from the right so inserted spaces never shift the positions still to come: 1234567
    // gets them at 4, then 1. Stopping at 0 keeps 123 without a leading space.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return negative ? QStringLiteral("-") + digits : digits;
}

QString decimalText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Rounded to nothing, a negative value would keep its sign ("-0.0").
    if (text.startsWith(u'-') && text.mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    if (AppLocalizations::current().isRussian())
        text.replace(u'.', u',');
    return text;
}

QString percentText(double percent, int decimals)
{
    const QString number = decimalText(percent, decimals);
    return AppLocalizations::current().isRussian() ? number + QStringLiteral("\u00A0%") : number + u'%';
}

} // namespace zembra
