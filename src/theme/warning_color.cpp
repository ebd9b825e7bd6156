/*
 * Supplies fixed colours for cautions and check results, one value for light and one for dark
 * surfaces. The one-argument statusColor reads the brightness from ThemeScope and passes it to the
 * two-argument form.
 */
#include "theme/warning_color.h"

#include "theme/app_theme.h"

namespace zembra {

QColor warningColor(Brightness brightness)
{
    return brightness == Brightness::light ? QColor(0x9A, 0x6B, 0x16) : QColor(0xE8, 0xB4, 0x4C);
}

QColor statusColor(StatusColor color, Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    switch (color) {
    case StatusColor::checkError: return light ? QColor(0xB3, 0x26, 0x1E) : QColor(0xFF, 0xB4, 0xAB);
    case StatusColor::checkWarning: return light ? QColor(0x8A, 0x58, 0x00) : QColor(0xF0, 0xC0, 0x5A);
    case StatusColor::checkNote: return light ? QColor(0x29, 0x60, 0x6A) : QColor(0x8F, 0xD3, 0xDF);
    case StatusColor::integrityPassed: return light ? QColor(0x2F, 0x6F, 0x50) : QColor(0x8C, 0xD9, 0xAE);
    }
    // Reached just for a value outside the enumeration.
    return light ? Qt::black : Qt::white;
}

QColor statusColor(StatusColor color)
{
    // Read at the moment of the call; a widget that keeps the colour has to ask again after
    // themeChanged().
    return statusColor(color, ThemeScope::instance().theme().brightness());
}

} // namespace zembra
