// The focus bar shows the section's title in the writing mood's colour, not
// the theme's text colour: in the window built in a theme, after a change of
// theme while it is shown, and after the window is polished again, which puts
// back the palette each widget had when it was polished before.
#include "painted_texts.h"
#include "screen_registry.h"
#include "screen_scope_restore.h"

#include "features/workspace/writing_mood_header_palette.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zembra;
using namespace zembra::screens;

namespace {

class FocusBarMoodTest : public test::RestoresScreenScope<::testing::Test>
{
};

// The colour the focus bar's title is painted in, and the mood's own in the
// theme in force (the window's book is written in the novel's mood).
struct TitleColours
{
    QColor painted;
    QColor mood;
    QColor themeText;
};

TitleColours titleColours(QWidget &window)
{
    TitleColours colours;
    const ColorScheme &scheme = ThemeScope::instance().theme().scheme();
    colours.mood = WritingMoodHeaderPalette::resolve(WritingMood::novel, scheme).foreground;
    colours.themeText = ThemeScope::instance().theme().color(ColorRole::onSurface);
    auto *title = window.findChild<QWidget *>(QStringLiteral("AppBarTitle"));
    if (!title || !title->isVisible())
        return colours;
    const std::vector<test::PaintedText> texts = test::paintedTexts(*title);
    if (!texts.empty())
        colours.painted = texts.front().color;
    return colours;
}

TEST_F(FocusBarMoodTest, TheTitleIsInTheMoodsColourAfterAThemeChangeAndALaterPolish)
{
    const std::vector<ScreenRecipe> &screens = registeredScreens();
    const auto focus = std::find_if(screens.begin(), screens.end(), [](const ScreenRecipe &screen) {
        return screen.name == QStringLiteral("workspace_focus_1400x900");
    });
    ASSERT_NE(focus, screens.end());
    QTemporaryDir work;
    QString failure;
    const std::unique_ptr<QWidget> window =
        showScreen(*focus, {work.path(), AppThemePalette::graphite, Brightness::dark, false}, &failure);
    ASSERT_TRUE(window) << failure.toStdString();
    const auto check = [&window](const char *when) {
        SCOPED_TRACE(when);
        const TitleColours colours = titleColours(*window);
        ASSERT_TRUE(colours.painted.isValid()) << "the focus bar shows no title";
        // The mood's colour is not the theme's, or the check would tell nothing.
        ASSERT_NE(colours.mood.rgb(), colours.themeText.rgb());
        EXPECT_EQ(colours.painted.name(QColor::HexArgb).toStdString(),
                  colours.mood.name(QColor::HexArgb).toStdString())
            << "the theme's text is " << colours.themeText.name().toStdString();
    };
    check("built in the dark theme");
    ASSERT_TRUE(switchScreen(*focus, window.get(), {work.path(), AppThemePalette::graphite, Brightness::light, false},
                             &failure))
        << failure.toStdString();
    check("switched to the light theme");
    // A later polish of the whole window, as a style sheet given to it brings
    // (every widget in it is unpolished and polished again).
    window->setStyleSheet(QStringLiteral("/* polished again */"));
    QApplication::processEvents();
    check("polished again");
}

} // namespace
