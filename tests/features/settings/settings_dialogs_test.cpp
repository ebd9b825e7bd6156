// The appearance dialog, the settings choice lists and the AI task fields.
#include "features/settings/appearance_settings_dialog.h"
#include "features/settings/dialog_settings_prompts.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "l10n/localized_button.h"
#include "features/settings/settings_choice_dialog.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include "support/event_wait.h"
#include "support/theme_for_test.h"

using namespace Qt::StringLiterals;
using namespace zembra;
using zembra::test::settle;
using zembra::test::waitUntil;

namespace {

// Found by object name, so the dialog's naming scheme, the prefix plus enumName(mode), is part of
// what these tests rely on: renaming the buttons means changing this helper too.
QAbstractButton *segment(AppearanceSettingsDialog &dialog, AppThemeMode mode)
{
    return dialog.findChild<QAbstractButton *>(u"ModeSegment_"_s + enumName(mode));
}

QWidget *paletteRow(AppearanceSettingsDialog &dialog, AppThemePalette palette)
{
    return dialog.findChild<QWidget *>(u"PaletteOption_"_s + enumName(palette));
}

// A row counts as marked when a widget named RadioChecked exists anywhere below it. Existence is
// tested, not visibility, so a row that kept a hidden mark after losing the selection would still
// count.
bool rowMarked(AppearanceSettingsDialog &dialog, AppThemePalette palette)
{
    return paletteRow(dialog, palette)->findChild<QWidget *>(u"RadioChecked"_s) != nullptr;
}

} // namespace

TEST(AppearanceSettingsDialog, OpensOnTheSettingsInForce)
{
    AppearanceSettingsDialog dialog({AppThemeMode::dark, AppThemePalette::forest});
    EXPECT_TRUE(segment(dialog, AppThemeMode::dark)->isChecked());
    EXPECT_FALSE(segment(dialog, AppThemeMode::light)->isChecked());
    // Walking the whole order catches a stray second mark as well as a missing one on forest.
    for (const AppThemePalette palette : appearancePaletteOrder)
        EXPECT_EQ(rowMarked(dialog, palette), palette == AppThemePalette::forest) << enumName(palette).toStdString();
}

// Four dialogs cover the ways out: Apply after changes, Apply without changes, the Cancel button
// and Escape. chosenSettings() is an optional that stays empty unless Apply was pressed.
TEST(AppearanceSettingsDialog, ApplyAnswersTheWorkingCopyAndCancelNothing)
{
    AppearanceSettingsDialog dialog({AppThemeMode::dark, AppThemePalette::forest});
    dialog.show();
    QTest::mouseClick(segment(dialog, AppThemeMode::light), Qt::LeftButton);
    QWidget *burgundy = paletteRow(dialog, AppThemePalette::burgundy);
    // The click position is in the row's own coordinates, which is why rect().center() is passed
    // and not a point in the dialog.
    QTest::mouseClick(burgundy, Qt::LeftButton, {}, burgundy->rect().center());
    EXPECT_TRUE(rowMarked(dialog, AppThemePalette::burgundy));
    // Pressing the selected segment again keeps it.
    QTest::mouseClick(segment(dialog, AppThemeMode::light), Qt::LeftButton);
    EXPECT_TRUE(segment(dialog, AppThemeMode::light)->isChecked());
    QTest::mouseClick(dialog.findChild<QAbstractButton *>(u"AppearanceApply"_s), Qt::LeftButton);
    // The dialog opened on dark and forest; both edits arrive in one answer, light and burgundy.
    EXPECT_EQ(dialog.chosenSettings(), (AppThemeSettings{AppThemeMode::light, AppThemePalette::burgundy}));

    // Applying untouched settings still gives an answer, equal to the opening pair, so a caller
    // can tell it from a cancelled dialog.
    AppearanceSettingsDialog unchanged({AppThemeMode::system, AppThemePalette::ink});
    unchanged.show();
    QTest::mouseClick(unchanged.findChild<QAbstractButton *>(u"AppearanceApply"_s), Qt::LeftButton);
    EXPECT_EQ(unchanged.chosenSettings(), (AppThemeSettings{AppThemeMode::system, AppThemePalette::ink}));

    // The mode is changed first, so an empty answer shows that Cancel drops an edited working copy
    // and not just an untouched one.
    AppearanceSettingsDialog cancelled({AppThemeMode::system, AppThemePalette::ink});
    cancelled.show();
    cancelled.chooseMode(AppThemeMode::dark);
    QTest::mouseClick(cancelled.findChild<QAbstractButton *>(u"AppearanceCancel"_s), Qt::LeftButton);
    EXPECT_FALSE(cancelled.chosenSettings());

    // Escape takes QDialog's reject path and must lose the edited palette just as the Cancel
    // button does.
    AppearanceSettingsDialog dismissed({AppThemeMode::system, AppThemePalette::ink});
    dismissed.open();
    dismissed.choosePalette(AppThemePalette::classic);
    QTest::keyClick(&dismissed, Qt::Key_Escape);
    EXPECT_FALSE(dismissed.chosenSettings());
}

TEST(SettingsChoiceDialog, AnswersATappedEnabledEntryOnly)
{
    std::vector<SettingsChoiceEntry> entries(2);
    entries[0].answer = u"application"_s;
    entries[0].label = u"Application language"_s;
    entries[0].icon = u"translate"_s;
    entries[1].answer = u"text"_s;
    entries[1].label = u"Text language"_s;
    entries[1].icon = u"spellcheck"_s;
    entries[1].subtitle = u"Open a book first"_s;
    entries[1].enabled = false;
    SettingsChoiceDialog dialog(u"Languages"_s, entries);
    dialog.open();
    // The row's object name ends in the entry's answer, not in its label.
    QWidget *text = dialog.findChild<QWidget *>(u"SettingsChoice_text"_s);
    ASSERT_NE(text, nullptr);
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    // The disabled row is tried first because the dialog must still be open for the second click;
    // accepting the enabled entry ends it.
    EXPECT_FALSE(dialog.answer());
    EXPECT_TRUE(dialog.isVisible());
    QWidget *application = dialog.findChild<QWidget *>(u"SettingsChoice_application"_s);
    QTest::mouseClick(application, Qt::LeftButton, {}, application->rect().center());
    EXPECT_EQ(dialog.answer(), u"application"_s);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Expectations are computed from the theme in force, so the same checks hold for light and dark
// without fixed colour values.
TEST(SettingsChoiceDialog, ADisabledEntrysTextsAreDrawnInTheDisabledColour)
{
    std::vector<SettingsChoiceEntry> entries(2);
    entries[0].answer = u"application"_s;
    entries[0].label = u"Application language"_s;
    entries[0].icon = u"translate"_s;
    entries[0].subtitle = u"English"_s;
    entries[1].answer = u"text"_s;
    entries[1].label = u"Text language"_s;
    entries[1].icon = u"spellcheck"_s;
    entries[1].subtitle = u"Open a book first"_s;
    entries[1].enabled = false;
    test::ThemeForTest look;
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Set before the theme is read and the dialog built, so that the expected and the drawn
        // colours belong to the same brightness.
        look.set(AppThemePalette::classic, brightness);
        const AppTheme &theme = ThemeScope::instance().theme();
        const QColor disabled = compositeOver(theme.color(ColorRole::onSurface), 0.38, theme.color(ColorRole::surface));
        SettingsChoiceDialog dialog(u"Languages"_s, entries);
        dialog.show();
        settle();
        // Both rows use the same child names for their texts, so the row is found first and the
        // text only inside it. The colour is read from the widget's palette, not from rendered
        // pixels.
        const auto colourOf = [&](const char *row, const char *text) {
            QWidget *entry = dialog.findChild<QWidget *>(QString::fromLatin1(row));
            return entry->findChild<QWidget *>(QString::fromLatin1(text))->palette().color(QPalette::WindowText);
        };
        EXPECT_EQ(colourOf("SettingsChoice_application", "SettingsChoiceLabel"), theme.color(ColorRole::onSurface));
        EXPECT_EQ(colourOf("SettingsChoice_application", "SettingsChoiceSubtitle"),
                  theme.color(ColorRole::onSurfaceVariant));
        // The label and the subtitle differ in colour role while enabled, but share one colour
        // once disabled.
        EXPECT_EQ(colourOf("SettingsChoice_text", "SettingsChoiceLabel"), disabled);
        EXPECT_EQ(colourOf("SettingsChoice_text", "SettingsChoiceSubtitle"), disabled);
    }
}

// "What's new" shows every slide with its own close labels, offers no
// create actions, and closes from the skip button.
TEST(WhatsNewPage, ShowsAllSlidesAndClosesWithoutCreating)
{
    // A counter and not a flag: two calls made before the check fail it just as none would.
    int closed = 0;
    // The unique_ptr owns the page; screen below is only a typed view of the same widget.
    std::unique_ptr<QWidget> page(makeWhatsNewScreen([&closed]() { ++closed; }));
    auto *screen = qobject_cast<WelcomeOnboardingScreen *>(page.get());
    ASSERT_NE(screen, nullptr);
    page->resize(1100, 720);
    page->show();
    auto *skip = page->findChild<LocalizedButton *>(u"WelcomeSkip"_s);
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->englishText(), u"Close"_s);
    // Pages count from zero, so the last slide is size minus one.
    screen->setCurrentPage(int(welcomeOnboardingSlides().size()) - 1);
    settle();
    auto *create = page->findChild<QWidget *>(u"WelcomeCreateBook"_s);
    // Either form passes: the create button may be absent or merely hidden.
    EXPECT_TRUE(!create || !create->isVisible());
    QTest::mouseClick(skip, Qt::LeftButton);
    // Waiting allows the callback to arrive after the click has returned.
    EXPECT_TRUE(waitUntil([&] { return closed == 1; }));
}
