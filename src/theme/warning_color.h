#pragma once

#include "theme/color_scheme.h"

#include <QColor>

namespace zembra {

// The amber of cautions (a picture that may print poorly, rights not given).
// Material has no role for it, so it is fixed here for each brightness, dark
// enough on light surfaces and light enough on dark ones.
QColor warningColor(Brightness brightness);

} // namespace zembra
