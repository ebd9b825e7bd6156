#pragma once

#include <QString>

namespace zembra {

// The stored text with its alignment, colour and background markers taken
// out and everything else as it is: a raw preview of the text without the
// notation the program adds itself.
QString withoutFormatMarkers(const QString &storedText);

} // namespace zembra
