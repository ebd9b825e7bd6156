// The fixed colours no Material role gives read on every surface they are
// drawn on, in every palette and brightness: 3:1 for the caution mark, 4.5:1
// for the status texts.
#include "theme/app_theme.h"
#include "theme/warning_color.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Written out by hand: a palette added to the enum goes unchecked until it is listed here.
constexpr AppThemePalette palettes[] = {AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest,
                                        AppThemePalette::burgundy, AppThemePalette::graphite};
constexpr ColorRole surfaces[] = {ColorRole::surface, ColorRole::surfaceContainerLowest,
                                  ColorRole::surfaceContainerLow, ColorRole::surfaceContainer,
                                  ColorRole::surfaceContainerHigh, ColorRole::surfaceContainerHighest};

// Calls check 60 times: 5 palettes, 2 brightnesses, 6 surfaces. The brightness is passed along
// because the colours under test are chosen by it, not by the palette. The text names the
// combination: palette number, light or dark, then the role.
template<typename Check>
void onEverySurface(Check check)
{
    for (AppThemePalette palette : palettes) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            // The theme lives for one pass of this loop, so check must use the surface colour
            // within the call and not keep the reference.
            const AppTheme theme = AppTheme::build(palette, brightness);
            for (ColorRole surface : surfaces)
                check(brightness, theme.color(surface),
                      std::to_string(int(palette)) + (brightness == Brightness::dark ? " dark " : " light ")
                          + colorRoleName(surface));
        }
    }
}

} // namespace

TEST(WarningColor, contrastsWithTheSurfacesOfEveryPaletteAndBrightness)
{
    onEverySurface([](Brightness brightness, const QColor &surface, const std::string &where) {
        // A ratio of exactly 3.0 passes. EXPECT lets the loops go on after a failure, so one run
        // reports every failing combination.
        EXPECT_GE(contrastRatio(warningColor(brightness), surface), 3.0) << where;
    });
}

TEST(StatusColor, everyStatusTextReadsOnEverySurfaceOfEveryPaletteAndBrightness)
{
    onEverySurface([](Brightness brightness, const QColor &surface, const std::string &where) {
        // Multiplies the 60 combinations by the entries of allStatusColors; an entry added to that
        // list is tested with no change here.
        for (StatusColor color : allStatusColors) {
            EXPECT_GE(contrastRatio(statusColor(color, brightness), surface), 4.5)
                << where << " status " << int(color) << ' ' << statusColor(color, brightness).name().toStdString()
                << " on " << surface.name().toStdString();
        }
    });
}
