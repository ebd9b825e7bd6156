#pragma once

#include "data/util/enum_names.h"

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace zembra {

// The appearance and language preferences, stored by their value names under
// "app.language", "appearance.theme_mode" and "appearance.theme_palette".
enum class AppLanguage { system, english, russian };
enum class AppThemeMode { system, light, dark };
enum class AppThemePalette { classic, ink, forest, burgundy, graphite };

template<>
struct EnumNames<AppLanguage> {
    static constexpr const char *typeName = "AppLanguage";
    static constexpr std::array<const char *, 3> names{"system", "english", "russian"};
};
template<>
struct EnumNames<AppThemeMode> {
    static constexpr const char *typeName = "AppThemeMode";
    static constexpr std::array<const char *, 3> names{"system", "light", "dark"};
};
template<>
struct EnumNames<AppThemePalette> {
    static constexpr const char *typeName = "AppThemePalette";
    static constexpr std::array<const char *, 5> names{"classic", "ink", "forest", "burgundy",
                                                       "graphite"};
};

namespace preference_keys {
inline constexpr const char *appLanguage = "app.language";
inline constexpr const char *themeMode = "appearance.theme_mode";
inline constexpr const char *themePalette = "appearance.theme_palette";
} // namespace preference_keys

// Stored text (or none) to value: an exact, case-sensitive match of a value
// name, else the enumeration's default (system language, light mode, graphite).
AppLanguage appLanguageFromPreference(const std::optional<QString> &stored);
AppThemeMode appThemeModeFromPreference(const std::optional<QString> &stored);
AppThemePalette appThemePaletteFromPreference(const std::optional<QString> &stored);

// The five colours a palette is built from.
struct AppPaletteColors {
    QColor primarySeed;
    QColor secondarySeed;
    QColor tertiarySeed;
    QColor lightSurface;
    QColor darkSurface;
};

AppPaletteColors paletteColors(AppThemePalette palette);

// The palette's swatches: primary, secondary and tertiary seed, light surface.
std::array<QColor, 4> previewColors(AppThemePalette palette);

// The appearance the user chose: colour mode and palette.
struct AppThemeSettings {
    AppThemeMode mode = AppThemeMode::light;
    AppThemePalette palette = AppThemePalette::graphite;

    AppThemeSettings copyWith(std::optional<AppThemeMode> newMode = std::nullopt,
                              std::optional<AppThemePalette> newPalette = std::nullopt) const
    {
        return {newMode.value_or(mode), newPalette.value_or(palette)};
    }

    friend bool operator==(const AppThemeSettings &, const AppThemeSettings &) = default;
};

} // namespace zembra
