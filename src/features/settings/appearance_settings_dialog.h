#pragma once

#include "theme/app_theme_settings.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <optional>

class QButtonGroup;
class QScrollArea;
class QToolButton;

namespace zembra {

// The English name and description of a palette as the appearance dialog
// shows them (translated when shown).
struct PaletteDescription
{
    QString name;
    QString description;
};
PaletteDescription describePalette(AppThemePalette palette);

// The palettes in the order the dialog lists them.
inline constexpr std::array<AppThemePalette, 5> appearancePaletteOrder{
    AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest, AppThemePalette::burgundy,
    AppThemePalette::graphite};

// The four preview colours of a palette as overlapping circles.
class PaletteSwatches : public QWidget
{
public:
    static constexpr int diameter = 28;
    static constexpr int offset = 14;
    static constexpr int areaWidth = 68;

    explicit PaletteSwatches(AppThemePalette palette, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {areaWidth, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppThemePalette _palette;
};

// The colour mode and palette choice. It edits a working copy of the settings
// it was opened with and answers it on "Apply"; it stores nothing itself and
// the interface keeps its appearance until the caller applies the result.
class AppearanceSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 520;
    static constexpr int sectionGap = 20;
    static constexpr int rowGap = 6;
    static constexpr int rowRadius = 6;
    static constexpr int rowAnimationMs = 200;

    explicit AppearanceSettingsDialog(AppThemeSettings settings, QWidget *parent = nullptr);

    const AppThemeSettings &initialSettings() const { return _initial; }
    // The working copy.
    const AppThemeSettings &settings() const { return _settings; }
    void chooseMode(AppThemeMode mode);
    void choosePalette(AppThemePalette palette);
    // The working copy once "Apply" was pressed; none otherwise.
    const std::optional<AppThemeSettings> &chosenSettings() const { return _result; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateControls();
    // Keeps the list tall enough for every row (a lower window scrolls it).
    void fitContent();

    AppThemeSettings _initial;
    AppThemeSettings _settings;
    std::optional<AppThemeSettings> _result;
    QButtonGroup *_modes;
    std::array<QWidget *, 5> _rows{};
    QScrollArea *_scroll = nullptr;
};

// Opens the dialog modally; the chosen settings after "Apply", none after
// "Cancel" or a dismissal.
std::optional<AppThemeSettings> showAppearanceSettingsDialog(QWidget *parent, const AppThemeSettings &settings);

} // namespace zembra
