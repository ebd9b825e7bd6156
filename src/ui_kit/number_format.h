#pragma once

#include "l10n/number_text.h"

#include <QString>

namespace zembra {

// A reading time: "59 min", "1 h", "2 h 15 min". The same in every interface
// language.
QString formatReadingTime(qint64 minutes);
// The same reading time with the units of the interface language.
QString translatedReadingTime(qint64 minutes);

} // namespace zembra
