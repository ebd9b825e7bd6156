#pragma once

#include "theme/color_scheme.h"

#include <QColor>

namespace zembra {

// The amber of cautions (a picture that may print poorly, rights not given).
// Material has no role for it, so it is fixed here for each brightness, dark
// enough on light surfaces and light enough on dark ones.
QColor warningColor(Brightness brightness);

// Other colours no Material role gives, each drawn as text on the theme's
// surfaces: a light-surface value dark enough and a dark-surface value light
// enough to read.
enum class StatusColor {
    checkError,      // an error of the manuscript check
    checkWarning,    // a warning of the manuscript check
    checkNote,       // a note of the manuscript check
    integrityPassed, // a backup that passed its integrity check
};
inline constexpr StatusColor allStatusColors[] = {StatusColor::checkError, StatusColor::checkWarning,
                                                  StatusColor::checkNote, StatusColor::integrityPassed};

QColor statusColor(StatusColor color, Brightness brightness);
// The colour for the brightness of the theme in force.
QColor statusColor(StatusColor color);

} // namespace zembra
