#pragma once

#include <QString>
#include <QtGlobal>

namespace zembra {

// A count as the interface shows it, in every language: digits grouped by
// three from the right with a single space (1 234 567). Every count on a
// screen, alone or with its words (countedText), is written so.
QString formatGroupedInteger(qint64 value);

// A number with a fixed count of decimals in the form of the interface
// language in force: a point in English ("6.1"), a comma in Russian ("6,1").
QString decimalText(double value, int decimals);

// A share in per cent with a fixed count of decimals: "9.0%" in English,
// "9,0 %" in Russian (a no-break space before the sign).
QString percentText(double percent, int decimals);

} // namespace zembra
