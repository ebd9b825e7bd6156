#pragma once

#include <QString>

namespace zembra {

// A number with a fixed count of decimals in the form of the interface
// language in force: a point in English ("6.1"), a comma in Russian ("6,1").
QString decimalText(double value, int decimals);

// A share in per cent with a fixed count of decimals: "9.0%" in English,
// "9,0 %" in Russian (a no-break space before the sign).
QString percentText(double percent, int decimals);

} // namespace zembra
