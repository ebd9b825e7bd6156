#pragma once

#include <QString>

namespace zembra {

// Digits grouped by three from the right with a single space: 1 234 567. The
// same in every interface language.
QString formatGroupedInteger(qint64 value);
// A reading time: "59 min", "1 h", "2 h 15 min". The same in every interface
// language.
QString formatReadingTime(qint64 minutes);
// The same reading time with the units of the interface language.
QString translatedReadingTime(qint64 minutes);

} // namespace zembra
