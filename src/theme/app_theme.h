#pragma once

#include "theme/app_theme_settings.h"
#include "theme/color_scheme.h"

#include <QFont>
#include <QObject>
#include <functional>
#include <QSet>
#include <QPalette>

class QApplication;
class QLabel;
class QWidget;

namespace zembra {

// The Material 3 type scale. The theme sets no font family of its own: each
// style is the application font at the style's pixel size and weight.
enum class AppTextStyle {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

inline constexpr int textStyleCount = int(AppTextStyle::labelSmall) + 1;

const char *textStyleName(AppTextStyle style);
QFont textFont(AppTextStyle style);
QFont textFont(AppTextStyle style, const QFont &base);
// Sets the widget's font to the style (kept when the theme changes).
void applyTextStyle(QWidget *widget, AppTextStyle style);

// Draws the widget's text, or its background, in a colour role of the theme
// in force, and follows theme changes (through the style sheet). Free
// functions with names of their own: inside a widget QWidget's
// setForegroundRole would hide a namesake.
void setThemeForeground(QWidget *widget, ColorRole role);
void setThemeBackground(QWidget *widget, ColorRole role);

// Runs `apply` now and again after every change of theme for as long as
// `owner` lives: for what a widget makes from theme colours itself (a
// pixmap, a style sheet with colours of several roles), which the
// application's style sheet cannot restyle.
void followTheme(QObject *owner, std::function<void()> apply);
// Shows a named icon in a colour role of the theme in force on the label,
// size × size, and draws it again when the theme changes.
void setThemeIcon(QLabel *label, const QString &name, int size, ColorRole role);

// The look of the whole interface for one palette and one brightness.
class AppTheme
{
public:
    // Opacity of the tint over the surface for the four upper surface
    // containers; every other role answers 0.
    static double surfaceOpacity(ColorRole role, Brightness brightness);

    // Scroll bars, tooltips, text selection and density.
    static constexpr int scrollbarThickness = 7;
    static constexpr int scrollbarHoverThickness = 10;
    static constexpr int scrollbarRadius = 8;
    static constexpr int tooltipWaitMs = 400;
    static constexpr int tooltipShowMs = 4000;
    static constexpr double selectionOpacity = 0.42;
    static constexpr double visualDensity = -0.5;

    AppTheme() : AppTheme(build(AppThemePalette::graphite, Brightness::light)) {}

    // P, S and T are the fidelity schemes of the palette's three seeds. The
    // result is P with the secondary and tertiary roles taken from the primary
    // roles of S and T, the palette's own surface, and surface containers
    // tinted from it.
    static AppTheme build(AppThemePalette palette, Brightness brightness);

    AppThemePalette palette() const { return _palette; }
    Brightness brightness() const { return _scheme.brightness(); }
    const ColorScheme &scheme() const { return _scheme; }
    QColor color(ColorRole role) const { return _scheme.color(role); }
    // The tint of the surface containers: primary in light mode, primary
    // container in dark mode.
    QColor tint() const;
    // Selected text: the primary colour at the selection opacity.
    QColor selectionColor() const;
    // The same selection laid over the background once, opaque: where the
    // selected text stands on a highlight, the selection covers it instead
    // of mixing with it, so selected text reads the same on either.
    QColor selectionColorOver(const QColor &background) const;

    QPalette qtPalette() const;
    QString styleSheet() const;

    friend bool operator==(const AppTheme &, const AppTheme &) = default;

private:
    AppTheme(AppThemePalette palette, ColorScheme scheme)
        : _palette(palette), _scheme(std::move(scheme))
    {
    }

    AppThemePalette _palette;
    ColorScheme _scheme;
};

// The colour mode resolved against the system's appearance.
Brightness brightnessForMode(AppThemeMode mode, Brightness systemBrightness);
// The system's appearance as far as the platform palette tells it.
Brightness systemBrightness();

// `color` at `opacity` composited over the opaque `base`.
QColor compositeOver(const QColor &color, double opacity, const QColor &base);
// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
// The colour itself when it reaches the ratio on the opaque background,
// else the same hue made lighter (on a dark background) or darker (on a
// light one) until it does. For colours chosen by the user and stored with
// the text: they are drawn readable and stored unchanged.
QColor readableOn(const QColor &color, const QColor &background, double minimumRatio = 4.5);

// The application-wide holder of the theme in force. setTheme() applies it to
// the application (Fusion style, palette, style sheet, tooltip timing) and
// emits themeChanged(); widgets that draw with theme colours of their own
// (icons) follow that signal. A change restyles the widgets shown at once and
// every other one when it is next shown, so that the cost of a change follows
// what is on screen, not everything the program has built.
class ThemeScope : public QObject
{
    Q_OBJECT
public:
    static ThemeScope &instance();

    const AppTheme &theme() const { return _theme; }
    void setTheme(const AppTheme &theme);
    // The platform's appearance (light or dark), as it was before the first
    // theme was applied.
    Brightness systemBrightness() const;

    // Widgets built before the last change and not shown since: they take
    // the theme in force when they are next shown.
    qsizetype pendingRestyles() const { return _stale.size(); }

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle(const AppTheme &theme);

    AppTheme _theme;
    bool _installed = false;
    bool _styled = false;
    Brightness _systemBrightness = Brightness::light;
    QSet<const QWidget *> _stale;
};

} // namespace zembra
