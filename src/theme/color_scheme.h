#pragma once

#include <QColor>
#include <array>
#include <cstddef>

namespace zembra {

// The Material 3 colour roles the interface draws with.
enum class ColorRole {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    surface,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    inverseSurface,
    inverseOnSurface,
    outline,
    outlineVariant,
    shadow,
    scrim,
    surfaceTint,
};

inline constexpr std::size_t colorRoleCount = std::size_t(ColorRole::surfaceTint) + 1;

// The role names as written in code ("onPrimaryContainer"), for the sample page
// and for messages of the tests.
const char *colorRoleName(ColorRole role);

enum class Brightness { light, dark };

// One complete colour scheme: an opaque colour for every role.
class ColorScheme
{
public:
    ColorScheme() = default;
    ColorScheme(Brightness brightness, const std::array<QColor, colorRoleCount> &colors)
        : _brightness(brightness), _colors(colors)
    {
    }

    Brightness brightness() const { return _brightness; }
    const QColor &color(ColorRole role) const { return _colors[std::size_t(role)]; }
    void setColor(ColorRole role, const QColor &color) { _colors[std::size_t(role)] = color; }

    friend bool operator==(const ColorScheme &, const ColorScheme &) = default;

private:
    Brightness _brightness = Brightness::light;
    std::array<QColor, colorRoleCount> _colors;
};

} // namespace zembra
