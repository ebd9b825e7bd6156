/*
 * Runs the text commands on plain strings, with no widget: each case hands over a text with a
 * selection or range and compares what comes back. Offsets count UTF-16 units, as QString does,
 * and a selection may be absent, backwards, too long or inside a surrogate pair. The first test
 * pins how such a selection becomes an ordered range; the others pin the edited text and, for
 * scene breaks and cleared formatting, the selection left behind.
 */
#include "features/editor/body_text_formatting.h"

#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::body_text_formatting;

namespace {

// "a😀b": the emoji is a surrogate pair at offsets 1 and 2.
const QString emojiText = QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b");

} // namespace

TEST(BodyTextFormatting, SelectionsAreOrderedClampedAndNeverSplitASurrogatePair)
{
    // Three visible characters take four units: offset 1 is before the emoji, 3 before the b, 4
    // the end. The table relies on these positions.
    ASSERT_EQ(emojiText.size(), 4);
    const struct {
        const char *name;
        TextSelection selection;
        TextRange range;
    } cases[] = {
        {"no selection works at the end", TextSelection{}, {4, 4}},
        {"half a selection counts as none", TextSelection{-1, 2}, {4, 4}},
        {"backwards", TextSelection{3, 0}, {0, 3}},
        {"past the end", TextSelection{1, 99}, {1, 4}},
        {"start inside the pair moves back", TextSelection{2, 4}, {1, 4}},
        {"end inside the pair moves forward", TextSelection{0, 2}, {0, 3}},
        {"a caret inside the pair moves before it", TextSelection{2, 2}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangeOf(c.selection, emojiText), c.range);
    }
    // An offset inside the pair rounds down by default and up with the third argument, so 2
    // becomes 1 or 3. These are the directions a range takes at its start and its end.
    EXPECT_EQ(clampOffset(-5, emojiText), 0);
    EXPECT_EQ(clampOffset(2, emojiText), 1);
    EXPECT_EQ(clampOffset(2, emojiText, true), 3);
}

TEST(BodyTextFormatting, ActionsMapToThePlainMarkdownCommands)
{
    const QString text = QStringLiteral("One two");
    const struct {
        const char *name;
        TextFormatAction action;
        TextSelection selection;
        QString result;
    } cases[] = {
        {"bold", TextFormatAction::bold, {4, 7}, QStringLiteral("One **two**")},
        {"italic backwards", TextFormatAction::italic, {3, 0}, QStringLiteral("*One* two")},
        {"strikethrough", TextFormatAction::strikethrough, {0, 3}, QStringLiteral("~~One~~ two")},
        {"heading", TextFormatAction::heading, {0, 0}, QStringLiteral("## One two")},
        {"bulleted list", TextFormatAction::unorderedList, {0, 0}, QStringLiteral("- One two")},
        {"quote", TextFormatAction::quote, {0, 0}, QStringLiteral("> One two")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = apply(c.action, text, c.selection);
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text, c.result);
    }
    // Bold with no selection works at the end of the text.
    const auto atEnd = apply(TextFormatAction::bold, text, TextSelection{});
    ASSERT_TRUE(atEnd);
    // Only the old text in front is compared, which pins where the markers go and leaves open what
    // is inserted.
    EXPECT_TRUE(atEnd->text.startsWith(text));
    // The plain path has no link, table or colours.
    for (TextFormatAction action : {TextFormatAction::link, TextFormatAction::table, TextFormatAction::textColor,
                                    TextFormatAction::highlightColor})
        EXPECT_FALSE(apply(action, text, {0, 3}));
}

TEST(BodyTextFormatting, TheSceneBreakIsSetOffByBlankLinesWhereTheTextLacksThem)
{
    const struct {
        const char *name;
        QString text;
        TextRange range;
        QString result;
        int caret;
    } cases[] = {
        {"at the start of a paragraph", QStringLiteral("Para"), {0, 0}, QStringLiteral("---\n\nPara"), 5},
        {"at the end after a blank line", QStringLiteral("Para\n\n"), {6, 6}, QStringLiteral("Para\n\n---"), 9},
        {"in the middle", QStringLiteral("AB"), {1, 1}, QStringLiteral("A\n\n---\n\nB"), 8},
        {"over a selection", QStringLiteral("A xx B"), {2, 4}, QStringLiteral("A \n\n---\n\n B"), 9},
        {"in an empty text", QString(), {0, 0}, QStringLiteral("---"), 3},
    };
    // The caret belongs behind the break and the newlines added after it: "A", two newlines, three
    // dashes and two newlines make 8. At the end of the text nothing follows the dashes, so "Para"
    // with its existing blank line gives 4 + 2 + 3 = 9.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BodyTextEdit edit = insertDivider(c.text, c.range);
        EXPECT_EQ(edit.text, c.result);
        EXPECT_EQ(edit.selection, TextSelection::collapsed(c.caret));
    }
}

TEST(BodyTextFormatting, ClearFormattingNeedsARealSelectionAndSelectsTheResult)
{
    const QString text = QStringLiteral("Say **bold** now");
    EXPECT_FALSE(clearFormatting(text, TextSelection::collapsed(5)));
    EXPECT_FALSE(clearFormatting(text, TextSelection{}));
    // Backwards, 12 to 4 covers the word with its four asterisks. Without them four letters
    // remain, so the new selection runs forwards from 4 to 8.
    const auto edit = clearFormatting(text, TextSelection{12, 4});
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text, QStringLiteral("Say bold now"));
    EXPECT_EQ(edit->selection, (TextSelection{4, 8}));
}
