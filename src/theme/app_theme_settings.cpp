/*
 * Turns stored preference text into a language, a colour mode and a palette, and supplies the base
 * colours of each palette. The three readers share preferenceEnum and differ in the type and the
 * default they pass. paletteColors holds the colour values, and previewColors picks its swatches
 * from there, so a changed seed shows in both.
 */
#include "theme/app_theme_settings.h"

#include "data/library/app_preferences.h"

namespace zembra {

AppLanguage appLanguageFromPreference(const std::optional<QString> &stored)
{
    return preferenceEnum(stored, AppLanguage::system);
}

AppThemeMode appThemeModeFromPreference(const std::optional<QString> &stored)
{
    return preferenceEnum(stored, AppThemeMode::light);
}

AppThemePalette appThemePaletteFromPreference(const std::optional<QString> &stored)
{
    return preferenceEnum(stored, AppThemePalette::graphite);
}

AppPaletteColors paletteColors(AppThemePalette palette)
{
    auto c = [](const char *hex) { return QColor(QLatin1String(hex)); };
    switch (palette) {
    case AppThemePalette::classic:
        return {c("#2F6F73"), c("#9A6B16"), c("#9A4F55"), c("#F6F3EE"), c("#151A1B")};
    case AppThemePalette::ink:
        return {c("#185D8E"), c("#00899A"), c("#B36A1D"), c("#F4F7FA"), c("#081525")};
    case AppThemePalette::forest:
        return {c("#356B4B"), c("#8A6A18"), c("#476C88"), c("#F4F7F2"), c("#101A15")};
    case AppThemePalette::burgundy:
        return {c("#7B3346"), c("#416C86"), c("#9D6A55"), c("#F8F3F4"), c("#211216")};
    case AppThemePalette::graphite:
        break;
    }
    // Graphite leaves the switch to land here, so a value outside the enumeration gets the
    // graphite colours too.
    return {c("#4E5B66"), c("#356DB2"), c("#A16716"), c("#F5F6F7"), c("#151719")};
}

std::array<QColor, 4> previewColors(AppThemePalette palette)
{
    const AppPaletteColors colors = paletteColors(palette);
    return {colors.primarySeed, colors.secondarySeed, colors.tertiarySeed, colors.lightSurface};
}

} // namespace zembra
