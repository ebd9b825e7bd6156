// The caution colour reads on every surface a card can sit on.
#include "theme/app_theme.h"
#include "theme/warning_color.h"

#include <gtest/gtest.h>

using namespace zembra;

TEST(WarningColor, contrastsWithTheSurfacesOfEveryPaletteAndBrightness)
{
    for (AppThemePalette palette : {AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest,
                                    AppThemePalette::burgundy, AppThemePalette::graphite}) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            const AppTheme theme = AppTheme::build(palette, brightness);
            for (ColorRole surface : {ColorRole::surface, ColorRole::surfaceContainerLow,
                                      ColorRole::surfaceContainerHighest}) {
                EXPECT_GE(contrastRatio(warningColor(brightness), theme.color(surface)), 3.0)
                    << int(palette) << (brightness == Brightness::dark ? " dark " : " light ")
                    << colorRoleName(surface);
            }
        }
    }
}
