// The appearance preferences and the theme built from a palette.
#include "l10n/localized_button.h"
#include "theme/app_theme.h"
#include "theme/material_scheme_table.h"
#include "support/image_plugins.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QScopeGuard>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The loops over every scheme run on this list and the next one, five palettes by two
// brightnesses. A new palette is covered by them only once it is added here.
constexpr AppThemePalette allPalettes[] = {AppThemePalette::classic, AppThemePalette::ink,
                                           AppThemePalette::forest, AppThemePalette::burgundy,
                                           AppThemePalette::graphite};
constexpr Brightness bothBrightnesses[] = {Brightness::light, Brightness::dark};

// Names a scheme in failure messages, such as "forest dark", since the loops below run the same
// check for many of them.
QString describe(AppThemePalette palette, Brightness brightness)
{
    return enumName(palette)
           + (brightness == Brightness::dark ? QStringLiteral(" dark") : QStringLiteral(" light"));
}

// Reads a colour written as "#RRGGBB"; text that is no colour gives an invalid QColor.
QColor hex(const char *text)
{
    return QColor(QLatin1String(text));
}

} // namespace

// Stored text counts only when it is exactly one of the names: case, abbreviations and spaces are
// not forgiven. Anything else gives the default of that preference, which is the system language,
// the light mode or the graphite palette.
TEST(AppThemeSettings, storedNamesMapExactlyElseToTheDefault)
{
    // Stands for a preference that was never stored, as opposed to one stored as empty text; both
    // end at the default.
    const std::optional<QString> none;
    auto stored = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };

    EXPECT_EQ(appLanguageFromPreference(none), AppLanguage::system);
    EXPECT_EQ(appLanguageFromPreference(stored("russian")), AppLanguage::russian);
    EXPECT_EQ(appLanguageFromPreference(stored("english")), AppLanguage::english);
    EXPECT_EQ(appLanguageFromPreference(stored("Russian")), AppLanguage::system);
    EXPECT_EQ(appLanguageFromPreference(stored("ru")), AppLanguage::system);

    EXPECT_EQ(appThemeModeFromPreference(none), AppThemeMode::light);
    EXPECT_EQ(appThemeModeFromPreference(stored("dark")), AppThemeMode::dark);
    EXPECT_EQ(appThemeModeFromPreference(stored("system")), AppThemeMode::system);
    EXPECT_EQ(appThemeModeFromPreference(stored("DARK")), AppThemeMode::light);
    EXPECT_EQ(appThemeModeFromPreference(stored("")), AppThemeMode::light);

    EXPECT_EQ(appThemePaletteFromPreference(none), AppThemePalette::graphite);
    EXPECT_EQ(appThemePaletteFromPreference(stored("forest")), AppThemePalette::forest);
    EXPECT_EQ(appThemePaletteFromPreference(stored("FOREST")), AppThemePalette::graphite);
    EXPECT_EQ(appThemePaletteFromPreference(stored("sepia")), AppThemePalette::graphite);
    // A leading space is not trimmed, so even a valid name behind it falls back to graphite.
    EXPECT_EQ(appThemePaletteFromPreference(stored(" classic")), AppThemePalette::graphite);
    // Reading back what enumName writes must give the same palette, or a saved choice would be
    // lost at the next start.
    for (AppThemePalette palette : allPalettes)
        EXPECT_EQ(appThemePaletteFromPreference(enumName(palette)), palette);
}

// An argument left out, or given as nullopt, keeps the field as it was, so a mode and a palette
// can each be changed alone.
TEST(AppThemeSettings, copyWithAndEquality)
{
    const AppThemeSettings defaults;
    EXPECT_EQ(defaults.mode, AppThemeMode::light);
    EXPECT_EQ(defaults.palette, AppThemePalette::graphite);

    const AppThemeSettings darkForest{AppThemeMode::dark, AppThemePalette::forest};
    EXPECT_EQ(darkForest.copyWith(), darkForest);
    EXPECT_EQ(darkForest.copyWith(AppThemeMode::light),
              (AppThemeSettings{AppThemeMode::light, AppThemePalette::forest}));
    // The nullopt holds the place of the mode, which stays dark while the palette changes.
    EXPECT_EQ(darkForest.copyWith(std::nullopt, AppThemePalette::ink),
              (AppThemeSettings{AppThemeMode::dark, AppThemePalette::ink}));
    EXPECT_NE(darkForest, (AppThemeSettings{AppThemeMode::dark, AppThemePalette::burgundy}));
}

// Indices 0 to 2 hold the seeds and index 3 the light surface. The four values are written out so
// that a change of their order fails as well.
TEST(AppThemeSettings, previewColorsAreTheSeedsAndTheLightSurface)
{
    const auto burgundy = previewColors(AppThemePalette::burgundy);
    EXPECT_EQ(burgundy[0], hex("#7B3346"));
    EXPECT_EQ(burgundy[1], hex("#416C86"));
    EXPECT_EQ(burgundy[2], hex("#9D6A55"));
    EXPECT_EQ(burgundy[3], hex("#F8F3F4"));
}

// An explicit mode ignores the system's brightness. The first two checks pass the opposite
// brightness, so a result that merely handed the second argument on would fail.
TEST(AppThemeSettings, modeChoosesTheBrightness)
{
    EXPECT_EQ(brightnessForMode(AppThemeMode::light, Brightness::dark), Brightness::light);
    EXPECT_EQ(brightnessForMode(AppThemeMode::dark, Brightness::light), Brightness::dark);
    EXPECT_EQ(brightnessForMode(AppThemeMode::system, Brightness::dark), Brightness::dark);
    EXPECT_EQ(brightnessForMode(AppThemeMode::system, Brightness::light), Brightness::light);
}

// Values of the Material colour utilities (fidelity scheme, standard contrast)
// for the palettes' seeds, taken from the library itself.
TEST(AppTheme, generatedSchemesMatchTheMaterialColorUtilities)
{
    struct Spot {
        AppThemePalette palette;
        Brightness brightness;
        ColorRole role;
        const char *expected;
    };
    const Spot spots[] = {
        {AppThemePalette::classic, Brightness::light, ColorRole::primary, "#0D575A"},
        {AppThemePalette::classic, Brightness::light, ColorRole::primaryContainer, "#2F6F73"},
        {AppThemePalette::classic, Brightness::light, ColorRole::onPrimaryContainer, "#B0F0F4"},
        {AppThemePalette::forest, Brightness::dark, ColorRole::primary, "#9AD3AC"},
        {AppThemePalette::forest, Brightness::dark, ColorRole::primaryContainer, "#356B4B"},
        // Secondary and tertiary roles are the primary roles of their own seeds.
        {AppThemePalette::forest, Brightness::dark, ColorRole::secondary, "#EAC168"},
        {AppThemePalette::forest, Brightness::dark, ColorRole::onTertiaryContainer, "#D5EBFF"},
        {AppThemePalette::graphite, Brightness::light, ColorRole::onSurface, "#1B1C1C"},
        {AppThemePalette::graphite, Brightness::light, ColorRole::outlineVariant, "#C4C7CB"},
        {AppThemePalette::burgundy, Brightness::dark, ColorRole::error, "#FFB4AB"},
        {AppThemePalette::ink, Brightness::light, ColorRole::primaryContainer, "#185D8E"},
    };
    for (const Spot &spot : spots) {
        // Both sides are compared as "#rrggbb" text, which leaves alpha out and makes a failure
        // print the two colours readably.
        EXPECT_EQ(AppTheme::build(spot.palette, spot.brightness).color(spot.role).name(QColor::HexRgb),
                  hex(spot.expected).name(QColor::HexRgb))
            << describe(spot.palette, spot.brightness).toStdString() << ' '
            << colorRoleName(spot.role);
    }
}

// The surface is the palette's own colour, not the one of the generated scheme, and the lowest
// container equals it. The other containers are blends of the tint over that surface.
TEST(AppTheme, surfacesComeFromThePaletteAndTheTint)
{
    const AppTheme forestDark = AppTheme::build(AppThemePalette::forest, Brightness::dark);
    EXPECT_EQ(forestDark.color(ColorRole::surface), hex("#101A15"));
    EXPECT_EQ(forestDark.color(ColorRole::surfaceContainerLowest), hex("#101A15"));
    // Widgets that Qt paints from its palette must get the same ground as those that read the
    // colour role.
    EXPECT_EQ(forestDark.qtPalette().color(QPalette::Window), hex("#101A15"));
    // Dark mode tints with the primary container.
    EXPECT_EQ(forestDark.tint(), hex("#356B4B"));

    const AppTheme classicLight = AppTheme::build(AppThemePalette::classic, Brightness::light);
    EXPECT_EQ(classicLight.color(ColorRole::surface), hex("#F6F3EE"));
    EXPECT_EQ(classicLight.color(ColorRole::surfaceContainerLowest), hex("#F6F3EE"));
    // #0D575A at 0.025 (alpha 6 of 255) over #F6F3EE.
    EXPECT_EQ(classicLight.tint(), hex("#0D575A"));
    // Red moves from 246 towards 13 by 6/255 of the 233 between them, about 5.5, and ends at f0,
    // which is 240. Green moves from 243 towards 87 by about 3.7 and ends at ef, which is 239.
    EXPECT_EQ(classicLight.color(ColorRole::surfaceContainerLow).name(), QStringLiteral("#f0efea"));

    // Each container is the tint at its opacity over the surface, and the
    // containers darken (light) or lighten (dark) step by step.
    const ColorRole containers[] = {ColorRole::surfaceContainerLow, ColorRole::surfaceContainer,
                                    ColorRole::surfaceContainerHigh,
                                    ColorRole::surfaceContainerHighest};
    for (AppThemePalette palette : allPalettes) {
        for (Brightness brightness : bothBrightnesses) {
            const AppTheme theme = AppTheme::build(palette, brightness);
            const QColor surface = brightness == Brightness::light ? paletteColors(palette).lightSurface
                                                                   : paletteColors(palette).darkSurface;
            EXPECT_EQ(theme.color(ColorRole::surface), surface);
            // Starts at 0, so that even the lowest tinted container has to differ from the plain
            // surface.
            double previousDistance = 0;
            for (ColorRole role : containers) {
                // The expected value uses the same blend and opacity functions as the program, so
                // this checks that the roles are put together from them. The functions themselves
                // are held by the literal values before and after the loop.
                EXPECT_EQ(theme.color(role),
                          compositeOver(theme.tint(), AppTheme::surfaceOpacity(role, brightness), surface))
                    << describe(palette, brightness).toStdString() << ' ' << colorRoleName(role);
                // The sum of the three channel differences, whichever way they go, so one check
                // serves light and dark schemes. For classic light the first step is #F6F3EE to
                // #F0EFEA, which is 6 + 4 + 4 = 14.
                const double distance = std::abs(theme.color(role).red() - surface.red())
                                        + std::abs(theme.color(role).green() - surface.green())
                                        + std::abs(theme.color(role).blue() - surface.blue());
                // Strictly greater: two containers that round to the same colour could not be told
                // apart on screen and fail here.
                EXPECT_GT(distance, previousDistance) << describe(palette, brightness).toStdString();
                previousDistance = distance;
            }
        }
    }
    // The loop above would accept any rising opacities, so one dark and one light value are fixed
    // as numbers.
    EXPECT_DOUBLE_EQ(AppTheme::surfaceOpacity(ColorRole::surfaceContainerHighest, Brightness::dark), 0.16);
    EXPECT_DOUBLE_EQ(AppTheme::surfaceOpacity(ColorRole::surfaceContainer, Brightness::light), 0.045);
}

// Checks 13 pairs in each of the ten schemes against 4.5:1, the WCAG minimum for text of normal
// size. A change of a seed, a surface or an opacity can break a pair in one scheme alone, so the
// message names the scheme, the roles and the colours.
TEST(AppTheme, everyOnColourIsReadableOnItsRoleInAllTenSchemes)
{
    struct Pair {
        ColorRole on;
        ColorRole role;
    };
    // onSurface is checked on the plain surface and up to the most tinted container; the
    // containers in between are blends of the same two colours.
    const Pair pairs[] = {
        {ColorRole::onPrimary, ColorRole::primary},
        {ColorRole::onPrimaryContainer, ColorRole::primaryContainer},
        {ColorRole::onSecondary, ColorRole::secondary},
        {ColorRole::onSecondaryContainer, ColorRole::secondaryContainer},
        {ColorRole::onTertiary, ColorRole::tertiary},
        {ColorRole::onTertiaryContainer, ColorRole::tertiaryContainer},
        {ColorRole::onError, ColorRole::error},
        {ColorRole::onErrorContainer, ColorRole::errorContainer},
        {ColorRole::onSurface, ColorRole::surface},
        {ColorRole::onSurface, ColorRole::surfaceContainerLow},
        {ColorRole::onSurface, ColorRole::surfaceContainerHighest},
        {ColorRole::onSurfaceVariant, ColorRole::surfaceVariant},
        {ColorRole::inverseOnSurface, ColorRole::inverseSurface},
    };
    for (AppThemePalette palette : allPalettes) {
        for (Brightness brightness : bothBrightnesses) {
            const AppTheme theme = AppTheme::build(palette, brightness);
            for (const Pair &pair : pairs) {
                EXPECT_GE(contrastRatio(theme.color(pair.on), theme.color(pair.role)), 4.5)
                    << describe(palette, brightness).toStdString() << ": " << colorRoleName(pair.on)
                    << " on " << colorRoleName(pair.role) << ' '
                    << theme.color(pair.on).name().toStdString() << " on "
                    << theme.color(pair.role).name().toStdString();
            }
        }
    }
}

// The ratio is (lighter + 0.05) / (darker + 0.05) of the relative luminances. Black and white give
// 1.05 / 0.05 = 21, and a colour against itself gives 1. #767676 has a luminance of about 0.181,
// so white on it gives 1.05 / 0.231, about 4.54, just above the limit for text.
TEST(AppTheme, contrastRatioFollowsTheWcagFormula)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(hex("#767676"), Qt::white), 4.54, 0.01);
}

// readableOn keeps three promises here: its result reaches 4.5:1 on the surface, a colour that
// already does so comes back unchanged, and one that has to be moved keeps its hue.
TEST(AppTheme, coloursTheUserChoseAreDrawnReadableOnEverySurfaceOfEveryScheme)
{
    // Hue is an angle, so the shorter way round counts: 350 and 10 differ by 340 one way and 20
    // the other, and the answer is 20. A colour without hue reports -1, which can make the
    // difference 360; the remainder turns that into 0.
    const auto hueDistance = [](const QColor &a, const QColor &b) {
        const int d = std::abs(a.hslHue() - b.hslHue()) % 360;
        return std::min(d, 360 - d);
    };
    // The text colours of the editor's colour dialog, among them a dark red
    // that reads 2.7:1 on a dark surface and a near-black that cannot be
    // seen on one at all.
    const char *const chosen[] = {"#1E2D2F", "#B42318", "#176B73", "#3758A6", "#7A4D9C", "#8A5A14", "#FFF0A6"};
    for (AppThemePalette palette : allPalettes) {
        for (Brightness brightness : bothBrightnesses) {
            const AppTheme theme = AppTheme::build(palette, brightness);
            for (ColorRole surface : {ColorRole::surface, ColorRole::surfaceContainerLowest,
                                      ColorRole::surfaceContainer, ColorRole::surfaceContainerHighest}) {
                for (const char *code : chosen) {
                    // The hue is compared only for a colour with an HSL saturation above 0.2,
                    // since a nearly grey one has no steady hue. #1E2D2F is just above it, with
                    // (47 - 30) / (47 + 30), about 0.22.
                    const QColor drawn = readableOn(hex(code), theme.color(surface));
                    EXPECT_GE(contrastRatio(drawn, theme.color(surface)), 4.5)
                        << describe(palette, brightness).toStdString() << " " << colorRoleName(surface) << " "
                        << code;
                    // A colour that reads already is drawn as it is.
                    if (contrastRatio(hex(code), theme.color(surface)) >= 4.5) {
                        // Exact equality: a readable colour may not be shifted even slightly, or
                        // the text would differ from what was picked.
                        EXPECT_EQ(drawn, hex(code));
                    } else if (hex(code).hslSaturationF() > 0.2f) {
                        // The same colour, lighter or darker.
                        EXPECT_LE(hueDistance(drawn, hex(code)), 4) << code;
                    }
                }
            }
        }
    }
}

// The schemes are looked up in a table by seed colour and brightness, so a seed changed in a
// palette has no scheme until the table is made anew.
TEST(AppTheme, everySeedHasBothGeneratedSchemes)
{
    for (AppThemePalette palette : allPalettes) {
        const AppPaletteColors colors = paletteColors(palette);
        for (const QColor &seed : {colors.primarySeed, colors.secondarySeed, colors.tertiarySeed}) {
            for (Brightness brightness : bothBrightnesses) {
                // The key is the full rgb() value, in which an opaque colour carries ff as its
                // alpha. The lookup answers null for an unknown seed, and the assertion must end
                // the test then, as the pointer is read below.
                const GeneratedScheme *scheme = findGeneratedScheme(seed.rgb(), brightness);
                ASSERT_NE(scheme, nullptr) << seed.name().toStdString();
                // Light schemes keep a light surface, dark ones a dark surface.
                const QColor surface = QColor::fromRgb(scheme->roles[size_t(ColorRole::surface)]);
                // Comparing two truth values checks both directions at once: a light scheme must
                // lie above the middle and a dark one must not.
                EXPECT_EQ(surface.lightnessF() > 0.5, brightness == Brightness::light)
                    << seed.name().toStdString();
            }
        }
    }
    // Five palettes with three seeds each in two brightnesses make 30. A replaced seed therefore
    // has its two entries exchanged in the table, not added beside the old ones.
    EXPECT_EQ(generatedSchemes().size(), 30u);
}

// The spy counts over the whole test: 1 after the first change, still 1 after the same theme
// again, 2 after the default one. The theme in force at the start must not be ink dark already, or
// the first change would not be signalled.
TEST(AppTheme, applyingSetsPaletteStyleSheetAndSignals)
{
    ThemeScope &scope = ThemeScope::instance();
    QSignalSpy changed(&scope, &ThemeScope::themeChanged);
    const AppTheme inkDark = AppTheme::build(AppThemePalette::ink, Brightness::dark);
    scope.setTheme(inkDark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), hex("#081525"));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), inkDark.color(ColorRole::onSurface));
    // The delay reaches Qt as a style hint, so this also shows that the application runs on a
    // style which answers it.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), AppTheme::tooltipWaitMs);
    // Setting an equal theme is no change, which spares the widgets a needless restyling.
    scope.setTheme(inkDark);
    EXPECT_EQ(changed.count(), 1);

    // A filled button is drawn in the primary colour from the style sheet.
    LocalizedButton button(QStringLiteral("Apply"), ButtonKind::filled);
    button.resize(160, 40);
    // The button is never shown, so the style has to be applied to it by hand before its picture
    // is taken.
    button.ensurePolished();
    const QImage drawn = button.grab().toImage();
    // A point half-way down and 20 pixels in from the left, inside the fill. It has to stay clear
    // of the label and the corners if the size or the text changes.
    EXPECT_EQ(QColor(drawn.pixel(20, 20)), inkDark.color(ColorRole::primary));

    // The default theme, both as the second change to be counted and as the one left in force
    // after the test.
    scope.setTheme(AppTheme());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), hex("#F5F6F7"));
    // The same button again, not a new one: an existing widget has to take on the new primary
    // colour too.
    button.ensurePolished();
    EXPECT_EQ(QColor(button.grab().toImage().pixel(20, 20)),
              AppTheme().color(ColorRole::primary));
}

// The main action's label is drawn heavier than the other buttons' labels,
// in every scheme: a pale fill thins a regular weight to grey.
TEST(AppTheme, theFilledButtonsLabelIsDrawnHeavierThanTheOthers)
{
    // Held as a copy, because the scope's own theme is replaced in the loop.
    const AppTheme before = ThemeScope::instance().theme();
    // A guard rather than a last line, so the theme comes back however the test is left. It
    // captures its own copy of the theme.
    const auto restore = qScopeGuard([before] { ThemeScope::instance().setTheme(before); });
    for (const Brightness brightness : bothBrightnesses) {
        ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::ink, brightness));
        LocalizedButton filled(QStringLiteral("Save"), ButtonKind::filled);
        LocalizedButton plain(QStringLiteral("Cancel"), ButtonKind::text);
        // The weight comes from the style, so the fonts are read only after it has been applied.
        filled.ensurePolished();
        plain.ensurePolished();
        EXPECT_EQ(filled.font().weight(), QFont::DemiBold);
        // Only the order is fixed for the plain button: any weight below DemiBold passes, so the
        // regular weight can change freely.
        EXPECT_LT(plain.font().weight(), QFont::DemiBold);
    }
}

// An open drop-down draws its rows as menu entries; the current one (and the
// one under the pointer) is drawn highlighted, and its text reads on that
// highlight in every scheme. It was drawn in the light text meant for the
// primary colour on the field's own, light background.
TEST(AppTheme, theHighlightedEntryOfAnOpenDropDownReadsInEveryScheme)
{
    const AppTheme before = ThemeScope::instance().theme();
    // Failed ASSERT lines in the loop return from the test at once; the guard still puts the theme
    // back.
    const auto restore = qScopeGuard([before] { ThemeScope::instance().setTheme(before); });
    for (const AppThemePalette palette : allPalettes) {
        for (const Brightness brightness : bothBrightnesses) {
            ThemeScope::instance().setTheme(AppTheme::build(palette, brightness));
            // A new window for each scheme, so no widget carries over a look from the scheme
            // before.
            QWidget host;
            host.resize(400, 300);
            auto *boards = new QComboBox(&host);
            boards->addItems({QStringLiteral("Idea map"), QStringLiteral("Harbour chapters")});
            boards->setGeometry(20, 10, 240, 34);
            host.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            boards->showPopup();
            QAbstractItemView *list = boards->view();
            // The open list lives in a popup window of its own, so waiting for the host alone
            // would not do.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
            // Row 0 is the current entry, since a combo box selects the first item added to it,
            // and so it is the highlighted one when the list opens.
            const QRect row = list->visualRect(boards->model()->index(0, 0));
            // Grabbed while the list is still open; the popup is hidden only afterwards.
            const QImage drawn = list->viewport()->grab(row).toImage();
            boards->hidePopup();

            // The ground is the colour most of the row is painted in; the
            // text is the pixel that stands out from it the most.
            QHash<QRgb, int> counts;
            // Alpha is forced to ff, so that pixels of one colour are counted together whatever
            // the picture holds in that byte.
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    ++counts[drawn.pixel(x, y) | 0xff000000u];
            // 0 is never a key, as every key has ff for its alpha. Its count is therefore 0, and
            // the first colour looked at takes its place. value() adds no entry, so reading it
            // inside the loop over the same hash is sound.
            QRgb ground = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(ground))
                    ground = it.key();
            // 1.0 is the lowest ratio there is, that of the ground against itself. Smoothed edges
            // lie between text and ground, so the maximum finds the core of the letters.
            double best = 1.0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                best = std::max(best, contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground)));
            EXPECT_GE(best, 4.5) << describe(palette, brightness).toStdString() << ": on "
                                 << QColor::fromRgb(ground).name().toStdString();
        }
    }
}

// Restyling every widget of the window at once would be slow work for pages nobody sees. The test
// follows one label on a shown page and one on a hidden page through a change from light to dark.
TEST(AppTheme, aChangeRestylesTheShownWidgetsAtOnceAndTheOthersWhenShown)
{
    ThemeScope &scope = ThemeScope::instance();
    const AppTheme before = scope.theme();
    const AppTheme light = AppTheme::build(AppThemePalette::forest, Brightness::light);
    const AppTheme dark = AppTheme::build(AppThemePalette::forest, Brightness::dark);
    scope.setTheme(light);

    // Two pages of a stack, the second hidden; each has a label in the
    // primary colour.
    QStackedWidget stack;
    QLabel *labels[2] = {};
    // The loop variable is a reference to the pointer, so the labels made here are stored in the
    // array. The pages belong to the stack and go with it.
    for (QLabel *&label : labels) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        label = new QLabel(QStringLiteral("Text"));
        setThemeForeground(label, ColorRole::primary);
        column->addWidget(label);
        stack.addWidget(page);
    }
    stack.show();
    // Visits the second page once and comes back, so that it has been shown under the light theme
    // before it is hidden for the change.
    stack.setCurrentIndex(1);
    stack.setCurrentIndex(0);
    // Reads the colour through the label's own foreground role, so it answers what the text is
    // drawn in whichever palette role that is.
    const auto shownColour = [](const QLabel *label) { return label->palette().color(label->foregroundRole()); };
    ASSERT_EQ(shownColour(labels[0]), light.color(ColorRole::primary));
    ASSERT_EQ(shownColour(labels[1]), light.color(ColorRole::primary));

    scope.setTheme(dark);
    EXPECT_EQ(shownColour(labels[0]), dark.color(ColorRole::primary));
    // The hidden page is left as it was until it is shown.
    EXPECT_EQ(shownColour(labels[1]), light.color(ColorRole::primary));
    // The scope keeps count of the widgets still to be restyled; the hidden label's old colour is
    // postponed work, not a lost update.
    EXPECT_GT(scope.pendingRestyles(), 0);
    // Showing the page must be enough: the next line expects the dark colour without the event
    // loop having run in between.
    stack.setCurrentIndex(1);
    EXPECT_EQ(shownColour(labels[1]), dark.color(ColorRole::primary));

    scope.setTheme(before);
}

// Drawing these icons must not make Qt load its image format plugins, which it would need in order
// to read a picture file.
TEST(AppTheme, theOverflowButtonOfABarShowsAnIconWithoutReadingAPicture)
{
    // A plugin stays loaded once it has been, so the last check means something only when none was
    // loaded before this test.
    ZEMBRA_SKIP_UNLESS_IMAGE_PLUGINS_UNLOADED();
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    // Every menu bar makes its overflow button at once.
    QMenuBar bar;
    // The button is made by Qt itself and can be reached only by the object name Qt gives it.
    const auto *overflow = bar.findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_TRUE(overflow);
    EXPECT_FALSE(overflow->icon().pixmap(16).isNull());
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        EXPECT_FALSE(QApplication::style()->standardIcon(icon).pixmap(16).isNull()) << icon;
    // Checked last, after the pixmaps have been asked for, so that a plugin loaded only at drawing
    // time is noticed too.
    EXPECT_EQ(test::imageFormatPluginsLoaded(), false);
}
