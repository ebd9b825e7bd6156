/*
 * Drives the version comparison dialog and its text panels through their public accessors and
 * named child widgets. The dialog tests cover which versions are shown first, swapping, zooming,
 * the answer left in action() and redrawing after a change of theme or language. The panel tests
 * feed difference spans straight in and inspect the resulting text document: its text, its
 * character formats and where its cursor stands. The dialogs are not run modally, so a test clicks
 * or calls and then reads the state directly.
 */
#include "features/editor/editor_status_bar.h"
#include "features/editor/version_comparison_dialog.h"
#include "features/editor/version_diff_text_panel.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "theme/app_theme.h"
#include "support/theme_for_test.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

NodeVersion version(qint64 id, const QString &label, const QString &content)
{
    NodeVersion v;
    v.id = id;
    v.label = label;
    v.content = content;
    // Creation time follows the id, so a higher id is also a newer version.
    v.createdAt = id;
    return v;
}

// Listed newest first, and each older text lacks one word of the next, so a comparison of
// neighbours differs by exactly one word.
std::vector<NodeVersion> threeVersions()
{
    return {version(3, QStringLiteral("Draft 3"), QStringLiteral("one two three")),
            version(2, QStringLiteral("Draft 2"), QStringLiteral("one three")),
            version(1, QStringLiteral("Draft 1"), QStringLiteral("one"))};
}

} // namespace

TEST(VersionComparisonDialog, OpensWithTheCurrentVersionOnTheRightAndAnotherOnTheLeft)
{
    // The current version goes right if it is listed, otherwise the first in the list does. The
    // left takes the first listed version that is not on the right: with 1 current that is 3, with
    // an unlisted 99 the right falls back to 3 and the left becomes 2.
    const struct {
        const char *name;
        std::optional<qint64> current;
        qint64 right;
        qint64 left;
    } cases[] = {
        {"current first", 3, 3, 2},
        {"current last", 1, 1, 3},
        {"current not listed", 99, 3, 2},
        {"no current", std::nullopt, 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VersionComparisonDialog dialog(c.current, threeVersions(), 1.0);
        EXPECT_EQ(dialog.right().id, c.right);
        EXPECT_EQ(dialog.left().id, c.left);
    }
    // A single version stands on both sides.
    VersionComparisonDialog single(1, {version(1, QStringLiteral("Only"), QStringLiteral("x"))}, 1.0);
    EXPECT_EQ(single.left().id, 1);
    EXPECT_EQ(single.right().id, 1);
}

TEST(VersionComparisonDialog, SwappingExchangesTheSidesAndTheCounts)
{
    // Version 3 is current and so on the right, with 2 on the left. Chip 0 counts added words,
    // chip 1 removed words and chip 2 changed paragraphs, all read from left to right.
    VersionComparisonDialog dialog(3, threeVersions(), 1.0);
    // Left "one three", right "one two three": one word added.
    EXPECT_EQ(dialog.chip(0)->text(), QStringLiteral("+1 word"));
    // No word removed carries no sign.
    EXPECT_EQ(dialog.chip(1)->text(), QStringLiteral("0 words"));
    EXPECT_EQ(dialog.chip(2)->text(), QStringLiteral("1 paragraph"));
    EXPECT_TRUE(dialog.leftPanel()->titleText().endsWith(QStringLiteral(" · Draft 2")));
    EXPECT_TRUE(dialog.rightPanel()->titleText().endsWith(QStringLiteral(" · Draft 3")));
    EXPECT_TRUE(dialog.rightPanel()->textView()->toPlainText().contains(QStringLiteral("two")));
    EXPECT_FALSE(dialog.leftPanel()->textView()->toPlainText().contains(QStringLiteral("two")));

    // With the sides exchanged, "two" stands only on the left and turns from an added word into a
    // removed one.
    QTest::mouseClick(dialog.findChild<IconButton *>(QStringLiteral("SwapVersions")), Qt::LeftButton);
    EXPECT_EQ(dialog.left().id, 3);
    EXPECT_EQ(dialog.right().id, 2);
    EXPECT_EQ(dialog.chip(0)->text(), QStringLiteral("0 words"));
    EXPECT_EQ(dialog.chip(1)->text(), QStringLiteral("-1 word"));
    // The direct call must do the same as the button, so a second swap restores the first
    // arrangement.
    dialog.swap();
    EXPECT_EQ(dialog.left().id, 2);
    EXPECT_EQ(dialog.right().id, 3);

    // Choosing the same version on both sides is allowed.
    dialog.chooseLeft(3);
    EXPECT_EQ(dialog.left().id, 3);
    EXPECT_EQ(dialog.chip(0)->text(), QStringLiteral("0 words"));
    auto *leftSelector = dialog.findChild<QComboBox *>(QStringLiteral("LeftVersionSelector"));
    // The selector has to follow a choice made in code, or it would name a version other than the
    // one shown.
    EXPECT_EQ(leftSelector->currentData().toLongLong(), 3);
}

TEST(VersionComparisonDialog, ZoomMovesOverTenStepsAndStartsAtFullSizeOffTheSteps)
{
    // 0.9 is not one of the zoom steps, so the dialog falls back to 1.0 and does not round to a
    // neighbour.
    VersionComparisonDialog dialog(3, threeVersions(), 0.9);
    EXPECT_DOUBLE_EQ(dialog.textScale(), 1.0);
    EXPECT_EQ(dialog.zoomResetButton()->text(), QStringLiteral("100%"));
    EXPECT_FALSE(dialog.zoomResetButton()->isEnabled());
    dialog.changeTextScale(-1);
    EXPECT_DOUBLE_EQ(dialog.textScale(), 0.75);
    EXPECT_FALSE(dialog.zoomOutButton()->isEnabled());
    EXPECT_TRUE(dialog.zoomResetButton()->isEnabled());
    // A further step down at the lowest scale must leave it unchanged.
    dialog.changeTextScale(-1);
    EXPECT_DOUBLE_EQ(dialog.textScale(), 0.75);
    // Twelve steps up from 0.75 must end exactly at 4.0, with zooming in disabled there.
    for (int i = 0; i < 12; ++i)
        dialog.changeTextScale(1);
    EXPECT_DOUBLE_EQ(dialog.textScale(), 4.0);
    EXPECT_FALSE(dialog.zoomInButton()->isEnabled());
    EXPECT_EQ(dialog.zoomResetButton()->text(), QStringLiteral("400%"));
    QTest::mouseClick(dialog.zoomResetButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(dialog.textScale(), 1.0);
}

TEST(VersionComparisonDialog, TheActionsAnswerWithTheRightVersionAndClosingAnswersNothing)
{
    {
        VersionComparisonDialog dialog(3, threeVersions(), 1.0);
        // Moves the right side away from the current version 3, so an answer of 1 proves that the
        // action takes the version on the right and not the current one.
        dialog.chooseRight(1);
        dialog.findChild<QPushButton *>(QStringLiteral("ComparisonNewFromRight"))->click();
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(dialog.action());
        EXPECT_EQ(dialog.action()->type, VersionComparisonActionType::createVersion);
        EXPECT_EQ(dialog.action()->version.id, 1);
    }
    {
        VersionComparisonDialog dialog(3, threeVersions(), 1.0);
        dialog.findChild<QPushButton *>(QStringLiteral("ComparisonMakeCurrent"))->click();
        ASSERT_TRUE(dialog.action());
        EXPECT_EQ(dialog.action()->type, VersionComparisonActionType::makeCurrent);
        EXPECT_EQ(dialog.action()->version.id, 3);
    }
    for (const char *close : {"ComparisonClose"}) {
        VersionComparisonDialog dialog(3, threeVersions(), 1.0);
        dialog.findChild<QPushButton *>(QString::fromLatin1(close))->click();
        EXPECT_FALSE(dialog.action());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    VersionComparisonDialog dialog(3, threeVersions(), 1.0);
    QTest::mouseClick(dialog.findChild<IconButton *>(QStringLiteral("ComparisonCloseIcon")), Qt::LeftButton);
    EXPECT_FALSE(dialog.action());
}

TEST(VersionDiffTextPanel, MarksAddedAndRemovedWordsAndShowsEmptyWithoutSpans)
{
    // No spans at all still gives visible text, so an empty version is not mistaken for a panel
    // that failed to load.
    VersionDiffTextPanel empty(QStringLiteral("Title"), {}, 1.0);
    EXPECT_EQ(empty.textView()->toPlainText(), QStringLiteral("(empty)"));

    VersionDiffTextPanel panel(QStringLiteral("Right"),
                               {{QStringLiteral("same "), VersionDiffKind::equal},
                                {QStringLiteral("new"), VersionDiffKind::added},
                                {QStringLiteral("\nold"), VersionDiffKind::removed}},
                               2.0);
    EXPECT_EQ(panel.textView()->toPlainText(), QStringLiteral("same new\nold"));
    QTextCursor cursor(panel.textView()->document());
    // QTextCursor::charFormat describes the character before the cursor. In "same new\nold"
    // position 6 reads the "n" at index 5, inside the added run, and position 11 reads the "l" at
    // index 10, inside the removed one.
    cursor.setPosition(6);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::DemiBold);
    cursor.setPosition(11);
    EXPECT_TRUE(cursor.charFormat().fontStrikeOut());
    // The scale acts on the document's default font: 28 pixels at 2.0.
    EXPECT_EQ(panel.textView()->document()->defaultFont().pixelSize(), 28);
}

TEST(VersionDiffTextPanel, OpensAtTheFirstDifferenceOfALongText)
{
    // Two hundred paragraphs are far more than a panel 400 pixels high can show, so the later
    // changes are visible only if the panel scrolls to them.
    QStringList before;
    for (int i = 0; i < 200; ++i)
        before << QStringLiteral("Unchanged paragraph %1 of the chapter.").arg(i);
    const struct {
        const char *name;
        int changedParagraph;
    } cases[] = {{"near the start", 3}, {"in the middle", 100}, {"near the end", 196}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList after = before;
        after[c.changedParagraph] = QStringLiteral("A rewritten paragraph.");
        const VersionTextDiff diff = buildVersionTextDiff(before.join(QLatin1Char('\n')), after.join(QLatin1Char('\n')));
        VersionDiffTextPanel panel(QStringLiteral("Right"), diff.right, 1.0);
        panel.resize(500, 400);
        panel.show();
        // Scrolling depends on the laid out size of the viewport, so the positions are read only
        // once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QTextBrowser *view = panel.textView();
        // The first change is on screen, whatever follows it.
        const QRect caret = view->cursorRect();
        EXPECT_TRUE(view->viewport()->rect().intersects(caret))
            << caret.y() << " outside " << view->viewport()->height();
        QTextCursor changed(view->document());
        // The panel leaves its cursor at the first change. Every line of the text is one block, so
        // the block number equals the index of the rewritten paragraph, both counted from 0.
        changed.setPosition(view->textCursor().position());
        EXPECT_EQ(changed.block().blockNumber(), c.changedParagraph);
    }
}

namespace {

// Each run of the text as it is drawn: its characters and their colours.
QStringList drawnRuns(const VersionDiffTextPanel &panel)
{
    // One entry per fragment, Qt's run of characters sharing a format, as
    // text|foreground|background|weight, with |struck added for struck out text. Comparing two
    // such lists compares the whole drawing, and a failure shows the run that differs.
    QStringList runs;
    const QTextDocument *document = panel.textView()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            runs << it.fragment().text() + QLatin1Char('|') + format.foreground().color().name(QColor::HexArgb)
                        + QLatin1Char('|') + format.background().color().name(QColor::HexArgb)
                        + QLatin1Char('|') + QString::number(format.fontWeight())
                        + (format.fontStrikeOut() ? QStringLiteral("|struck") : QString());
        }
    }
    return runs;
}

} // namespace

TEST(VersionComparisonDialog, ASwitchOfThemeOrLanguageRedrawsTheComparisonInPlace)
{
    test::ThemeAndLanguageForTest look(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    // Version 2 is on the right and 1 on the left: "two" and "four" are added and "five" is
    // removed, so both panels have marked words whose colours depend on the theme.
    const std::vector<NodeVersion> versions = {
        version(2, QStringLiteral("Draft 2"), QStringLiteral("one two three four")),
        version(1, QStringLiteral("Draft 1"), QStringLiteral("one three five")),
    };
    VersionComparisonDialog dialog(2, versions, 1.0);
    // The author has chosen a zoom and selected words on the right.
    dialog.changeTextScale(1);
    QTextCursor selection(dialog.rightPanel()->textView()->document());
    // Positions 4 to 7 cover "two" in "one two three four".
    selection.setPosition(4);
    selection.setPosition(7, QTextCursor::KeepAnchor);
    dialog.rightPanel()->textView()->setTextCursor(selection);

    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::dark));
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));

    // Built after the switch, this dialog is the model of how the open one must now look. It gets
    // the same zoom step, as otherwise the two would differ in text size.
    VersionComparisonDialog fresh(2, versions, 1.0);
    fresh.changeTextScale(1);
    // Pointers to the accessors let one body check both panels.
    for (auto side : {&VersionComparisonDialog::leftPanel, &VersionComparisonDialog::rightPanel}) {
        EXPECT_EQ(drawnRuns(*(dialog.*side)()), drawnRuns(*(fresh.*side)()));
        EXPECT_EQ((dialog.*side)()->styleSheet(), (fresh.*side)()->styleSheet());
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog.chip(i)->text(), fresh.chip(i)->text()) << i;
    EXPECT_EQ(dialog.windowTitle(), fresh.windowTitle());
    // English would read "+2 words" here. The check proves that the language really changed, so
    // that the equal chips above mean something.
    EXPECT_NE(dialog.chip(0)->text(), QStringLiteral("+2 words"));
    // Redrawing must not lose the author's selection. Anchor and position are checked separately,
    // since the direction of the selection counts too.
    const QTextCursor kept = dialog.rightPanel()->textView()->textCursor();
    EXPECT_EQ(kept.anchor(), 4);
    EXPECT_EQ(kept.position(), 7);
    EXPECT_DOUBLE_EQ(dialog.textScale(), fresh.textScale());
}
