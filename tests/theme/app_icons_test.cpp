// Icons drawn from the Material Icons font.
#include "l10n/icon_button.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "support/warning_log.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace zembra;

// Names are matched exactly and by case, so "Save" is as unknown as a name that does not exist. An
// unknown or empty name gives no code point, and icon() then answers a null icon, which callers
// can test with isNull().
TEST(AppIcons, namesMapToTheFontsCodePoints)
{
    EXPECT_EQ(app_icons::codePoint(u"save"), U'\uE161');
    EXPECT_EQ(app_icons::codePoint(u"auto_awesome"), U'\uE65F');
    // A digit sorts before the letters in the byte order that the next test requires, so this name
    // lies near the front of the table and "zoom_out" near its end.
    EXPECT_EQ(app_icons::codePoint(u"10k"), U'\uE951');
    EXPECT_EQ(app_icons::codePoint(u"zoom_out"), U'\uE900');
    EXPECT_EQ(app_icons::codePoint(u"Save"), std::nullopt);
    EXPECT_EQ(app_icons::codePoint(u""), std::nullopt);
    EXPECT_EQ(app_icons::codePoint(u"no_such_icon"), std::nullopt);
    EXPECT_TRUE(app_icons::icon(u"no_such_icon", Qt::black).isNull());
}

// Checks the whole name table against the bundled font, so a name whose glyph the font lacks is
// reported here by name.
TEST(AppIcons, everyNamedCodePointHasAGlyphInTheFont)
{
    QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont font(file.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    const auto points = iconCodePoints();
    // Keeps the loop from passing over an empty or cut-off table without checking anything.
    ASSERT_GT(points.size(), 2000u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_TRUE(font.supportsCharacter(points[i].codePoint)) << points[i].name;
        if (i > 0) {
            // Strictly less, so the table must be in byte order and free of duplicate names; equal
            // neighbours compare as 0 and fail.
            EXPECT_LT(std::strcmp(points[i - 1].name, points[i].name), 0) << points[i].name;
        }
    }
}

TEST(AppIcons, iconIsDrawnInItsColourAtAnySize)
{
    for (int size : {16, 24, 48}) {
        const QImage image = app_icons::pixmap(u"delete", size, QColor("#B3261E")).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        int inked = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are compared: the smoothed edge of a glyph is partly
                // transparent, and its colour may be off by rounding.
                if (pixel.alpha() == 255) {
                    ++inked;
                    EXPECT_EQ(pixel.rgb(), QColor("#B3261E").rgb());
                }
            }
        }
        // A glyph, not an empty square and not a filled one.
        EXPECT_GT(inked, size * size / 10) << size;
        // At size 24 the two bounds are 57 and 518 of 576 pixels, at size 16 they are 25 and 230
        // of 256.
        EXPECT_LT(inked, size * size * 9 / 10) << size;
    }
    // The size is in logical pixels and the last argument is the device pixel ratio, so 24 at 2.0
    // gives an image of 48 by 48.
    const QImage hiDpi = app_icons::pixmap(u"delete", 24, Qt::black, 2.0).toImage();
    EXPECT_EQ(hiDpi.size(), QSize(48, 48));
}

// An icon asked for at no size (a widget laid out to nothing for a moment, a
// style that gives it an empty square) draws nothing, and paints on no empty
// picture, which Qt refuses with a painter warning.
TEST(AppIcons, anIconOfNoSizeDrawsNothing)
{
    // Declared before the icon is made, so that a warning from any later step of the test is
    // collected.
    const test::WarningLog log;
    const QIcon icon = app_icons::icon(u"star", Qt::black);
    // Covers a size empty in both directions, in one alone, and the invalid size of negative
    // sides.
    for (const QSize size : {QSize(0, 0), QSize(0, 24), QSize(24, 0), QSize(-1, -1)}) {
        EXPECT_TRUE(icon.pixmap(size).isNull()) << size.width() << "x" << size.height();
        EXPECT_TRUE(icon.pixmap(size, 2.0).isNull()) << size.width() << "x" << size.height();
    }
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read below.
        QPainter painter(&target);
        icon.paint(&painter, QRect(4, 4, 0, 0));
        icon.paint(&painter, QRect(4, 4, 24, 0));
    }
    // The corner both rectangles start from; the image began transparent, so any alpha here would
    // come from the icon.
    EXPECT_EQ(target.pixelColor(4, 4).alpha(), 0);
    EXPECT_TRUE(app_icons::pixmap(u"star", 0, Qt::black).isNull());
    EXPECT_TRUE(log.warnings.isEmpty()) << log.warnings.join(u'\n').toStdString();
}

// Compares the strongest alpha of the two forms, which is that of the glyph's solid inside and
// does not depend on how its edges are smoothed.
TEST(AppIcons, disabledFormIsFainter)
{
    const QIcon icon = app_icons::icon(u"search", Qt::black);
    const QImage normal = icon.pixmap(QSize(32, 32), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    int strongest = 0;
    int strongestDisabled = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            strongest = std::max(strongest, normal.pixelColor(x, y).alpha());
            strongestDisabled = std::max(strongestDisabled, disabled.pixelColor(x, y).alpha());
        }
    }
    EXPECT_EQ(strongest, 255);
    // 97 of 255 is about 38 percent of full ink; the tolerance allows 95 to 99.
    EXPECT_NEAR(strongestDisabled, 97, 2);
}

// One button goes through all the steps and keeps its state between them, so their order matters:
// the tonal variant is checked while the button is still selected.
TEST(AppIcons, iconButtonColoursFollowVariantSelectionAndTheme)
{
    ThemeScope &scope = ThemeScope::instance();
    scope.setTheme(AppTheme::build(AppThemePalette::classic, Brightness::light));
    IconButton button(QStringLiteral("light_mode"), QStringLiteral("Light"), [] {});
    const AppTheme &classic = scope.theme();
    EXPECT_EQ(button.glyphColor(), classic.color(ColorRole::onSurfaceVariant));
    button.setSelected(true);
    EXPECT_EQ(button.glyphColor(), classic.color(ColorRole::onPrimary));
    button.setVariant(IconButtonVariant::filledTonal);
    EXPECT_EQ(button.glyphColor(), classic.color(ColorRole::onSecondaryContainer));
    EXPECT_EQ(button.property("iconButtonVariant").toString(), QStringLiteral("filledTonal"));
    // A colour set by hand wins over variant, selection and theme until it is taken back with
    // nullopt; without that the check after the theme change would still see #123456.
    button.setIconColor(QColor("#123456"));
    EXPECT_EQ(button.glyphColor(), QColor("#123456"));
    button.setIconColor(std::nullopt);

    scope.setTheme(AppTheme::build(AppThemePalette::burgundy, Brightness::dark));
    EXPECT_EQ(button.glyphColor(), scope.theme().color(ColorRole::onSecondaryContainer));
    // The drawn icon follows the new theme too.
    const QImage drawn = button.icon().pixmap(QSize(24, 24)).toImage();
    // One opaque pixel of exactly the expected colour is enough, and the search stops there.
    bool found = false;
    const QRgb expected = scope.theme().color(ColorRole::onSecondaryContainer).rgb();
    for (int y = 0; y < 24 && !found; ++y) {
        for (int x = 0; x < 24 && !found; ++x)
            found = drawn.pixelColor(x, y).alpha() == 255 && drawn.pixelColor(x, y).rgb() == expected;
    }
    EXPECT_TRUE(found);
    // The scope is shared by the whole test program, so burgundy dark would otherwise stay in
    // force for the tests that follow.
    scope.setTheme(AppTheme());
}
