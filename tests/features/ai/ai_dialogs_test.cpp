// The AI dialogs and screens driven as the user drives them.
#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "features/ai/ai_article_generation_dialog.h"
#include "features/ai/ai_branch_translation_dialog.h"
#include "features/ai/ai_clipboard_export_dialog.h"
#include "features/ai/ai_clipboard_import_dialog.h"
#include "features/ai/ai_revision_comparison_screen.h"
#include "features/ai/ai_revision_dialog.h"
#include "features/ai/ai_revision_workflow.h"
#include "features/editor/version_diff_text_panel.h"
#include "features/ai/copy_branch_dialog.h"
#include "ui_kit/ai_task_settings_fields.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "support/event_wait.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// The helper returns void because the fatal assertions require it. They leave only this function,
// not the calling test, so callers still assert the result, such as request(), before using it.
// Without the enabled check, a click on a disabled button would simply do nothing.
void click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(AiRevisionDialogTest, ScopePresetsAndTheRequest)
{
    AiSettings settings;
    settings.model = QStringLiteral("custom-model");
    {
        // The third argument is the number of selected words. With 0 the selection segment is
        // disabled and the whole chapter is the scope; with 3, below, the selection is the scope
        // from the start.
        AiRevisionDialog dialog(120, settings, 0, nullptr);
        EXPECT_EQ(dialog.scope(), AiRevisionScope::wholeChapter);
        EXPECT_FALSE(dialog.selectionSegment()->isEnabled());
        EXPECT_EQ(dialog.selectionSegment()->text(), QStringLiteral("No text selected"));
    }
    AiRevisionDialog dialog(120, settings, 3, nullptr);
    EXPECT_EQ(dialog.scope(), AiRevisionScope::selection);
    EXPECT_EQ(dialog.selectionSegment()->text(), QStringLiteral("Selection (3 words)"));
    EXPECT_EQ(dialog.wholeChapterSegment()->text(), QStringLiteral("Whole chapter (120 words)"));
    // The stored model first, then the four presets.
    EXPECT_EQ(dialog.requestSettings()->modelField()->count(), 5);
    // With no preset and no instruction there is nothing to ask for, so Generate is off. An
    // instruction of spaces alone counts as none.
    EXPECT_FALSE(dialog.generateButton()->isEnabled());
    dialog.customInstruction()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.generateButton()->isEnabled());
    // Shorten is clicked before proofread, yet the summary below lists proofreading first: the
    // presets keep an order of their own, not the order of the clicks. The custom instruction
    // comes last, with its outer spaces removed.
    click(dialog.presetChip(AiRevisionPreset::shorten));
    click(dialog.presetChip(AiRevisionPreset::proofread));
    dialog.customInstruction()->setPlainText(QStringLiteral("  Keep it warm "));
    click(dialog.generateButton());
    ASSERT_TRUE(dialog.request());
    EXPECT_EQ(dialog.request()->model, QStringLiteral("custom-model"));
    EXPECT_EQ(dialog.request()->customInstruction, QStringLiteral("Keep it warm"));
    EXPECT_EQ(dialog.request()->summary(),
              QStringLiteral("Spelling, grammar, punctuation; Shorten; Keep it warm"));
}

TEST(AiRevisionComparisonScreenTest, ZoomStepsAndCountsWorkedOutInTheBackground)
{
    // Declared before the screen so that it is destroyed after it; the screen holds a pointer to
    // it.
    BackgroundJobs jobs;
    AiRevisionComparisonScreen screen(QStringLiteral("One two three"), QStringLiteral("One 2 three four"), 0.9,
                                      &jobs);
    // The comparison runs as a background job, so diff() may be dereferenced only after compared()
    // turns true.
    ASSERT_TRUE(waitUntil([&] { return screen.compared(); }));
    // The 0.9 passed in is not kept as it is: the screen opens on the 1.0 step, where a reset has
    // nothing to do and its button is off.
    EXPECT_EQ(screen.textScale(), 1.0);
    EXPECT_EQ(screen.zoomResetButton()->text(), QStringLiteral("100%"));
    EXPECT_FALSE(screen.zoomResetButton()->isEnabled());
    // "two" became "2" and "four" was appended: two words added, one removed.
    EXPECT_EQ(screen.diff()->stats.addedWords, 2);
    EXPECT_EQ(screen.diff()->stats.removedWords, 1);
    // One step down from 1.0 gives 0.75, the lowest step, so zooming out is disabled there.
    screen.changeTextScale(-1);
    EXPECT_EQ(screen.textScale(), 0.75);
    EXPECT_FALSE(screen.zoomOutButton()->isEnabled());
    // Twelve steps up from 0.75 are enough to reach the upper end at 4.0.
    for (int i = 0; i < 12; ++i)
        screen.changeTextScale(1);
    EXPECT_EQ(screen.textScale(), 4.0);
    EXPECT_FALSE(screen.zoomInButton()->isEnabled());
    QSignalSpy accepted(&screen, &QDialog::accepted);
    click(screen.acceptButton());
    EXPECT_EQ(accepted.count(), 1);
}

TEST(AiRevisionComparisonScreenTest, ASwitchOfThemeOrLanguageKeepsEachSidesSelectionAndScroll)
{
    // Theme and language belong to process-wide instances, so a change would leak into later
    // tests. The guard puts them back even when a fatal assertion leaves the test early.
    const AppTheme light = ThemeScope::instance().theme();
    const auto restore = qScopeGuard([light] {
        ThemeScope::instance().setTheme(light);
        LocalizationScope::instance().setLocalizations(AppLocalizations());
    });
    // Starts from a theme built as light, whatever an earlier test left, so that the switch to
    // dark below is a real change.
    ThemeScope::instance().setTheme(AppTheme::build(light.palette(), Brightness::light));
    QStringList original;
    QStringList revised;
    for (int i = 0; i < 60; ++i) {
        original << QStringLiteral("The keeper climbed the stairs again, as he had for %1 years.").arg(i);
        revised << (i % 2 ? original.back() : QStringLiteral("The keeper climbed the stairs."));
    }
    // Without background jobs the test does not wait for compared(); running the event loop once
    // after show() is enough.
    AiRevisionComparisonScreen screen(original.join(u'\n'), revised.join(u'\n'), 1.0, nullptr);
    // The screen must be shown to get a layout and a scroll range, but this attribute keeps it off
    // the real display.
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(1000, 600);
    screen.show();
    QApplication::processEvents();
    auto *panel = screen.findChild<VersionDiffTextPanel *>(QStringLiteral("ai-comparison-original"));
    ASSERT_NE(panel, nullptr);
    QTextBrowser *view = panel->textView();
    QTextCursor selection(view->document());
    // The first call sets both ends to 200 and the second moves only the position, so the anchor
    // is 200 and the position 260. Both are compared at the end, which also covers the direction
    // of the selection.
    selection.setPosition(200);
    selection.setPosition(260, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    QScrollBar *scroll = view->verticalScrollBar();
    // Without a scroll range the saved value would be 0 and the final check would pass even if the
    // place were lost. Half-way down, a jump to either end is noticed.
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    // The background of a removed word, at the place of the first one.
    const auto removedBackground = [view]() {
        QTextCursor at(view->document());
        at.setPosition(int(QStringLiteral("The keeper climbed the stairs").size()) + 2);
        return at.charFormat().background().color();
    };
    const QColor lightRemoved = removedBackground();

    ThemeScope::instance().setTheme(AppTheme::build(light.palette(), Brightness::dark));
    QApplication::processEvents();
    // A changed colour proves that the text was formatted anew for the dark theme, the moment at
    // which selection and scroll could get lost.
    EXPECT_NE(removedBackground(), lightRemoved);
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    QApplication::processEvents();
    EXPECT_EQ(panel->titleText(), uiText(QStringLiteral("Original version")));
    // Guards the check above: were the translation missing and the English text returned, both
    // sides there would be equal and the switch would go unnoticed.
    EXPECT_NE(panel->titleText(), QStringLiteral("Original version"));
    EXPECT_EQ(view->textCursor().anchor(), 200);
    EXPECT_EQ(view->textCursor().position(), 260);
    EXPECT_EQ(scroll->value(), scrolled);
}

TEST(AiStructureDialogsTest, ArticleWordsLanguagesAndTheCopyTitle)
{
    AiSettings settings;
    AiArticleGenerationDialog article(settings, QStringLiteral("ru"), nullptr);
    EXPECT_EQ(article.language(), QStringLiteral("Russian"));
    article.topicField()->setText(QStringLiteral(" Sea "));
    // Both limits belong to the range: 300 and 10000 are accepted, 299 and 10001 are not, and an
    // empty field disables the button too.
    const std::pair<const char *, bool> words[] = {{"299", false}, {"300", true}, {"10000", true}, {"10001", false},
                                                   {"", false}};
    for (const auto &[text, enabled] : words) {
        article.wordsField()->setText(QString::fromLatin1(text));
        EXPECT_EQ(article.generateButton()->isEnabled(), enabled) << text;
    }
    article.wordsField()->clear();
    // Real key events pass through the field's input filter, which drops the "x" and leaves "500".
    // setText bypasses a line edit's validator, which is why the table above could enter
    // out-of-range values.
    QTest::keyClicks(article.wordsField(), QStringLiteral("5x00"));
    EXPECT_EQ(article.wordsField()->text(), QStringLiteral("500"));
    click(article.generateButton());
    ASSERT_TRUE(article.request());
    // The spaces around " Sea " are gone in the request.
    EXPECT_EQ(article.request()->topic, QStringLiteral("Sea"));
    EXPECT_EQ(article.request()->targetWords, 500);

    // The suggested target depends on the code passed in: "ru" gives English, while "ru-RU" gives
    // Russian, so the region part makes a difference here.
    EXPECT_EQ(AiBranchTranslationDialog(settings, QStringLiteral("ru"), QStringLiteral("T"), nullptr).language(),
              QStringLiteral("English"));
    EXPECT_EQ(AiBranchTranslationDialog(settings, QStringLiteral("ru-RU"), QStringLiteral("T"), nullptr).language(),
              QStringLiteral("Russian"));

    CopyBranchDialog copy(QStringLiteral("Intro"), nullptr);
    EXPECT_EQ(copy.titleField()->text(), QStringLiteral("Copy of Intro"));
    copy.titleField()->setText(QStringLiteral("  "));
    // create() is called directly instead of through a button, so the blank title has to be
    // refused by the method itself; title() stays empty.
    copy.create();
    EXPECT_FALSE(copy.title());
}

TEST(AiDialogsTest, TheSuggestedCopyTitleFollowsTheLanguageUntilEdited)
{
    const auto restore =
        qScopeGuard([]() { LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en"))); });
    // The suggestion is worded in the language current when the dialog is built, so the language
    // is fixed before both dialogs are made.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));
    CopyBranchDialog untouched(QStringLiteral("Intro"), nullptr);
    untouched.titleField()->selectAll();
    CopyBranchDialog edited(QStringLiteral("Intro"), nullptr);
    edited.titleField()->setFocus();
    // Moves the cursor to the end without selecting, so the keys typed next extend the suggestion
    // instead of replacing it. They are sent as key events because a line edit does not treat
    // setText as an edit by the user.
    edited.titleField()->end(false);
    QTest::keyClicks(edited.titleField(), QStringLiteral(" II"));
    // Both dialogs are open during the switch: the untouched one rewords its suggestion, and the
    // edited one keeps what the user typed.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    EXPECT_EQ(untouched.titleField()->text(), QStringLiteral("Копия: Intro"));
    // Still all selected, so typing replaces the suggestion as before.
    EXPECT_EQ(untouched.titleField()->selectedText(), untouched.titleField()->text());
    EXPECT_EQ(edited.titleField()->text(), QStringLiteral("Copy of Intro II"));
}

TEST(AiClipboardDialogsTest, ExportScopeNotesAndTheImportStatusLine)
{
    {
        // A section without children offers neither the wider scope nor the notes that go with it.
        AiClipboardExportDialog alone(false, nullptr);
        EXPECT_FALSE(alone.withChildrenSegment()->isEnabled());
        EXPECT_FALSE(alone.notesBox()->isEnabled());
    }
    AiClipboardExportDialog exportDialog(true, nullptr);
    click(exportDialog.withChildrenSegment());
    exportDialog.notesBox()->click();
    // Narrowing the scope unticks the notes, and widening it again brings the tick back: the
    // user's choice is remembered, not discarded.
    click(exportDialog.currentSectionSegment());
    EXPECT_FALSE(exportDialog.notesBox()->isChecked());
    click(exportDialog.withChildrenSegment());
    EXPECT_TRUE(exportDialog.notesBox()->isChecked());
    exportDialog.taskField()->setPlainText(QStringLiteral("typed"));
    // A quick chip replaces the typed task as a whole; nothing of "typed" remains.
    click(exportDialog.quickChip(2));
    EXPECT_EQ(exportDialog.taskField()->toPlainText(),
              QStringLiteral("Make the text more concise without losing important meaning."));
    // The remembered tick must not reach the request: with the current section as scope,
    // includeNotes is false.
    click(exportDialog.currentSectionSegment());
    click(exportDialog.copyButton());
    ASSERT_TRUE(exportDialog.request());
    EXPECT_FALSE(exportDialog.request()->includeNotes);

    AiClipboardImportDialog importDialog(QString(), nullptr);
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("The response will become a new version of the current section."));
    EXPECT_FALSE(importDialog.importButton()->isEnabled());
    // arg() fills each occurrence of %1, so the opening and the closing marker get the same key.
    const QString section = QStringLiteral("<!-- ZEMBRA-SECTION %1 -->\ntext\n<!-- /ZEMBRA-SECTION %1 -->\n");
    importDialog.answerField()->setPlainText(section.arg(QStringLiteral("a")) + section.arg(QStringLiteral("b"))
                                             + section.arg(QStringLiteral("c")));
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("Marked sections recognized: 3"));
    // The same key twice makes the markers invalid as a whole; the answer is not counted as two
    // sections or reduced to one.
    importDialog.answerField()->setPlainText(section.arg(QStringLiteral("a")) + section.arg(QStringLiteral("a")));
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("The Zembra section markers are invalid."));
    // Markers that cannot be read make no version: the button waits for a readable answer.
    EXPECT_FALSE(importDialog.importButton()->isEnabled());
    // The refusal is not final: the next readable answer enables the button again, and a single
    // section has a wording of its own.
    importDialog.answerField()->setPlainText(section.arg(QStringLiteral("a")));
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("One marked section was recognized."));
    EXPECT_TRUE(importDialog.importButton()->isEnabled());
}

TEST(AiClipboardDialogsTest, TheReasonAnAnswerIsRefusedIsShownInTheInterfaceLanguage)
{
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    AiClipboardImportDialog dialog(QString(), nullptr);
    const QString section = QStringLiteral("<!-- ZEMBRA-SECTION a -->\ntext\n<!-- /ZEMBRA-SECTION a -->\n");
    // Repeating section "a" gives the duplicate key that is refused, here to see the reason in
    // Russian.
    dialog.answerField()->setPlainText(section + section);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Метки разделов Zembra повреждены."));
    EXPECT_FALSE(dialog.importButton()->isEnabled());
}

TEST(AiClipboardDialogsTest, ALongAnswerIsReadInTheBackgroundAndAnOversizedPasteIsRefused)
{
    AiClipboardImportDialog dialog(QString(), nullptr);
    const QString section = QStringLiteral("<!-- ZEMBRA-SECTION %1 -->\n%2\n<!-- /ZEMBRA-SECTION %1 -->\n");
    // Each body alone is as long as inlineParseLength, so the answer with its two sections is more
    // than twice that length and is read in the background.
    const QString body(AiClipboardImportDialog::inlineParseLength, u'x');
    dialog.answerField()->setPlainText(section.arg(QStringLiteral("a"), body) + section.arg(QStringLiteral("b"), body));
    // The status and the button are settled only when the reading has ended, so the checks wait
    // for it.
    ASSERT_TRUE(waitUntil([&] { return !dialog.reading(); }));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Marked sections recognized: 2"));
    EXPECT_TRUE(dialog.importButton()->isEnabled());

    // A paste that would make the answer larger than the AI service takes
    // leaves the field as it was and says why.
    dialog.answerField()->setPlainText(QStringLiteral("kept"));
    // "y" takes one byte in UTF-8, so the paste alone is exactly at the limit. The four bytes of
    // "kept" already in the field push the total over it: the whole answer is measured, not just
    // the pasted part.
    QApplication::clipboard()->setText(QString(qsizetype(AiClipboardExchangeService::maxResponseBytes), u'y'));
    // setPlainText leaves the cursor at the start. Moved to the end, it lets the later paste give
    // "kept and pasted".
    dialog.answerField()->moveCursor(QTextCursor::End);
    dialog.answerField()->paste();
    EXPECT_EQ(dialog.answerField()->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("The AI response is larger than 8 MiB and cannot be imported"));
    QApplication::clipboard()->setText(QStringLiteral(" and pasted"));
    // A refused paste does not block the field; a small one right after it goes in normally.
    dialog.answerField()->paste();
    EXPECT_EQ(dialog.answerField()->toPlainText(), QStringLiteral("kept and pasted"));
    // The clipboard is shared by the whole application, so the pasted text is not left for later
    // tests.
    QApplication::clipboard()->clear();
}

} // namespace
