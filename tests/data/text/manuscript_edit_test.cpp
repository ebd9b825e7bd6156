// The plain-Markdown editing commands and image references.
#include "data/text/book_image_markdown.h"
#include "data/text/manuscript_formatting.h"
#include "text/manuscript_text_describe.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Shows the text in quotes and then the selection, so a failed comparison tells at once whether
// the text or the offsets differ.
void PrintEdit(const ManuscriptTextEdit &edit, std::ostream *os)
{
    *os << '"' << edit.text.toStdString() << "\" [" << edit.selectionStart << ", " << edit.selectionEnd << ']';
}

} // namespace

namespace zembra {
// GoogleTest finds this overload by argument-dependent lookup, which searches the namespace of the
// type. That is why the unnamed namespace is closed around it; without it, a failure would show
// raw bytes.
void PrintTo(const ManuscriptTextEdit &edit, std::ostream *os) { PrintEdit(edit, os); }
} // namespace zembra

namespace {

// Shorthand for an expected result, with the start and end of the selection in the new text.
ManuscriptTextEdit edit(const QString &text, int start, int end)
{
    return ManuscriptTextEdit{text, start, end};
}

TEST(ManuscriptEdit, toggleInline)
{
    const QString text = QStringLiteral("a word b");
    // The selection 2 to 6 covers "word". Two marker characters go in before it, so it moves to 4
    // to 8 and still covers the word alone, which lets the next call undo the first with the
    // selection it returned.
    const auto bold = ManuscriptFormatting::toggleInline(QStringLiteral("**"), text, 2, 6);
    EXPECT_EQ(bold, edit(QStringLiteral("a **word** b"), 4, 8));
    EXPECT_EQ(ManuscriptFormatting::toggleInline(QStringLiteral("**"), bold.text, bold.selectionStart, bold.selectionEnd),
              edit(text, 2, 6));
    // Selecting the markers too removes them; the ends may come in either order.
    EXPECT_EQ(ManuscriptFormatting::toggleInline(QStringLiteral("**"), bold.text, 10, 2), edit(text, 2, 6));
    // With an empty selection the pair of markers goes in at the caret, and the caret ends up
    // between them: from 3 to 4 for a marker of one character.
    EXPECT_EQ(ManuscriptFormatting::toggleInline(QStringLiteral("*"), text, 3, 3), edit(QStringLiteral("a w**ord b"), 4, 4));
    // Offsets outside the text are clamped: -5 becomes 0 and 99 becomes 8, the length, so the
    // whole text is wrapped and selected from 2 to 10.
    EXPECT_EQ(ManuscriptFormatting::toggleInline(QStringLiteral("~~"), text, -5, 99),
              edit(QStringLiteral("~~a word b~~"), 2, 10));
    // Offsets count UTF-16 code units: the emoji before the word is two.
    EXPECT_EQ(ManuscriptFormatting::toggleInline(QStringLiteral("**"), QStringLiteral("😀 ёж b"), 3, 5),
              edit(QStringLiteral("😀 **ёж** b"), 5, 7));
    // "**" alone is shorter than two markers: it is wrapped, not unwrapped.
    EXPECT_EQ(ManuscriptFormatting::toggleInline(QStringLiteral("**"), QStringLiteral("**"), 0, 2),
              edit(QStringLiteral("******"), 2, 4));
}

// One line command: the selection's offsets refer to the text before the change, and equal offsets
// stand for a caret.
struct LineCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    ManuscriptLineFormat format;
    const char16_t *text;
    int start;
    int end;
    const char16_t *expected;
};

class LineFormatTest : public ::testing::TestWithParam<LineCase> {};

// Only the text is compared here; the selection that a line command returns has its own test
// below.
TEST_P(LineFormatTest, rewritesTheSelectedLines)
{
    const LineCase &c = GetParam();
    const auto result = ManuscriptFormatting::toggleLineFormat(c.format, QString::fromUtf16(c.text), c.start, c.end);
    EXPECT_EQ(result.text, QString::fromUtf16(c.expected));
}

// A format is removed only when the selected lines with text all have it; a mixed selection such
// as "1. a" and "b" gets it throughout. Blank lines are passed over, and a caret counts as
// selecting its line. Numbering goes on from the list directly above, so "c" below "2. b" becomes
// 3, but a blank line between them starts again at 1. Nested items count for themselves, so the
// item after a nested one still gets 2. A new heading has level 2, while removal takes off a
// heading of level 3 too.
INSTANTIATE_TEST_SUITE_P(
    Commands, LineFormatTest,
    ::testing::ValuesIn(std::initializer_list<LineCase>{
        {"bulletsAdded", ManuscriptLineFormat::unorderedList, u"a\n\nb", 0, 4, u"- a\n\n- b"},
        {"bulletsRemoved", ManuscriptLineFormat::unorderedList, u"- a\n\n- b", 0, 8, u"a\n\nb"},
        {"numbersContinueTheListAbove", ManuscriptLineFormat::orderedList, u"1. a\n2. b\nc", 10, 10,
         u"1. a\n2. b\n3. c"},
        {"numbersRestartBelowABlankLine", ManuscriptLineFormat::orderedList, u"1. a\n\nc", 6, 6, u"1. a\n\n1. c"},
        {"numbersGoPastTheIntRange", ManuscriptLineFormat::orderedList, u"2147483647. a\nb", 14, 14,
         u"2147483647. a\n2147483648. b"},
        {"numbersReplaceBullets", ManuscriptLineFormat::orderedList, u"- a\n    - b\n- c", 0, 15,
         u"1. a\n    1. b\n2. c"},
        {"numbersRemovedKeepIndentation", ManuscriptLineFormat::orderedList, u"1. a\n    2) b", 0, 12, u"a\n    b"},
        {"mixedListGetsBullets", ManuscriptLineFormat::unorderedList, u"1. a\nb", 0, 6, u"- a\n- b"},
        {"headingAdded", ManuscriptLineFormat::heading, u"Title", 2, 2, u"## Title"},
        {"headingRemoved", ManuscriptLineFormat::heading, u"  ### Title", 0, 0, u"Title"},
        {"quoteAdded", ManuscriptLineFormat::quote, u"a\nb", 0, 3, u"> a\n> b"},
        {"quoteRemoved", ManuscriptLineFormat::quote, u">a\n> b", 0, 5, u"a\nb"},
        {"onlyBlankLinesAreFormatted", ManuscriptLineFormat::quote, u"  ", 0, 2, u"  "},
        {"onlyTheTouchedLines", ManuscriptLineFormat::heading, u"a\nb\nc", 2, 3, u"a\n## b\nc"},
    }),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(ManuscriptEdit, lineCommandsSelectTheRewrittenLines)
{
    // Offset 3 is the end of "a" and 4 the start of "b", so both lines are touched though only the
    // line feed is selected. The new selection covers both in full: each grows by two characters,
    // giving 2 to 9.
    const auto result = ManuscriptFormatting::toggleLineFormat(ManuscriptLineFormat::quote, QStringLiteral("x\na\nb\ny"), 3, 4);
    EXPECT_EQ(result, edit(QStringLiteral("x\n> a\n> b\ny"), 2, 9));
}

TEST(ManuscriptEdit, adjustListIndent)
{
    // A level is four spaces, and less than that or a tab is also taken off as one level. An item
    // that changes level takes the next number of the list it joins: below an indented 4 it
    // becomes 5, and "b" moved out below "1. a" becomes 2. With no item to follow it keeps its
    // number, as 3 does, and ")" turns into a full stop. Text that is no list item stays as it is.
    const struct
    {
        bool increase;
        QString text;
        int start;
        QString expected;
    } cases[] = {
        {true, QStringLiteral("1. a"), 0, QStringLiteral("    1. a")},
        {true, QStringLiteral("    4. x\n1. a"), 9, QStringLiteral("    4. x\n    5. a")},
        {false, QStringLiteral("\t- a"), 0, QStringLiteral("- a")},
        {false, QStringLiteral("  - a"), 0, QStringLiteral("- a")},
        {false, QStringLiteral("1. a\n        3) b"), 5, QStringLiteral("1. a\n    3. b")},
        {false, QStringLiteral("1. a\n    1. b"), 5, QStringLiteral("1. a\n2. b")},
        {true, QStringLiteral("plain"), 0, QStringLiteral("plain")},
        // Numbers beyond the integer range neither wrap round nor stop the command.
        {true, QStringLiteral("    9223372036854775807. x\n1. a"), 28,
         QStringLiteral("    9223372036854775807. x\n    9223372036854775807. a")},
        {false, QStringLiteral("99999999999999999999. a"), 0, QStringLiteral("1. a")},
    };
    for (const auto &c : cases) {
        // The start is passed for both ends, so each case works on a caret. Offsets 9 and 28 lie
        // in the second line of their texts.
        EXPECT_EQ(ManuscriptFormatting::adjustListIndent(c.increase, c.text, c.start, c.start).text, c.expected)
            << c.text.toStdString();
    }
}

TEST(ManuscriptEdit, setAlignment)
{
    // The marker goes behind the block's prefix. In front of the hashes it would stop the line
    // from being a heading.
    const auto centred = ManuscriptFormatting::setAlignment(ManuscriptTextAlignment::center, QStringLiteral("## Title"), 0, 0);
    EXPECT_EQ(centred.text, QStringLiteral("## <!-- zembra-align:center -->Title"));
    // A second alignment replaces the first instead of adding another marker.
    EXPECT_EQ(ManuscriptFormatting::setAlignment(ManuscriptTextAlignment::right, centred.text, 0, 0).text,
              QStringLiteral("## <!-- zembra-align:right -->Title"));
    // The marker already there is found in any case and replaced. Left is written out like the
    // others, each line with text gets its own marker, and the blank line gets none.
    EXPECT_EQ(ManuscriptFormatting::setAlignment(ManuscriptTextAlignment::left,
                                                 QStringLiteral("- a\n\n> <!--ZEMBRA-ALIGN:Justify-->q\n  12) n\nplain"),
                                                 0, 99)
                  .text,
              QStringLiteral("- <!-- zembra-align:left -->a\n\n> <!-- zembra-align:left -->q\n"
                             "  12) <!-- zembra-align:left -->n\n<!-- zembra-align:left -->plain"));
    // The alignment reads back from what the command wrote.
    const auto blocks = ManuscriptFormatting::parse(centred.text);
    // A fatal check, because the next line reads the first block and must not run on an empty
    // list.
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].alignment, ManuscriptTextAlignment::center);
}

TEST(ManuscriptEdit, toggleImportantBlock)
{
    const auto wrapped = ManuscriptFormatting::toggleImportantBlock(QStringLiteral("a\n\nb"), 0, 4);
    // The blank line becomes a bare ">", which keeps both paragraphs in one quote. The lengths 14,
    // 3, 1 and 3 with three line feeds make the 24 characters that are selected.
    EXPECT_EQ(wrapped, edit(QStringLiteral("> [!IMPORTANT]\n> a\n>\n> b"), 0, 24));
    EXPECT_EQ(ManuscriptFormatting::toggleImportantBlock(wrapped.text, wrapped.selectionStart, wrapped.selectionEnd).text,
              QStringLiteral("a\n\nb"));
    // Parsing gives one callout whose plain text is the original again, so the command and the
    // reader agree on the form.
    const auto blocks = ManuscriptFormatting::parse(wrapped.text);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].type, ManuscriptBlockType::important);
    EXPECT_EQ(blocks[0].plainText(), QStringLiteral("a\n\nb"));
    // A line of white space keeps its characters inside the callout.
    EXPECT_EQ(ManuscriptFormatting::toggleImportantBlock(QStringLiteral(" "), 0, 0).text, QStringLiteral("> [!IMPORTANT]\n>  "));
}

// No alternative text and an empty one are different inputs, so both are passed as optionals.
BookImageAsset Image(qint64 id, const QString &name, std::optional<QString> altText, std::optional<QString> caption)
{
    BookImageAsset image;
    image.id = id;
    image.name = name;
    image.altText = std::move(altText);
    image.caption = std::move(caption);
    return image;
}

TEST(BookImageMarkdownTest, reference)
{
    // Without an alternative text the image's name takes its place.
    EXPECT_EQ(BookImageMarkdown::reference(Image(12, QStringLiteral("Map"), std::nullopt, std::nullopt)),
              QStringLiteral("![Map](zembra-image:12)"));
    // An empty alternative text is kept and does not fall back to the name. Quotation marks in the
    // caption are escaped, as they would otherwise end it.
    EXPECT_EQ(BookImageMarkdown::reference(Image(12, QStringLiteral("Map"), QString(), QStringLiteral("say \"hi\""))),
              QStringLiteral("![](zembra-image:12 \"say \\\"hi\\\"\")"));
    // Backslashes are doubled and brackets escaped, so that the alternative text cannot close its
    // own brackets early.
    EXPECT_EQ(BookImageMarkdown::reference(Image(5, QString(), QStringLiteral("a\\b ]["), QStringLiteral("c\\d"))),
              QStringLiteral("![a\\\\b \\]\\[](zembra-image:5 \"c\\\\d\")"));

    // Whatever the texts hold, the reference reads back as that image.
    const BookImageAsset awkward =
        Image(9, QString(), QStringLiteral("*x* [1] <b> &amp; `c`"), QStringLiteral("\"q\" \\ &copy; *y*"));
    const auto blocks = ManuscriptFormatting::parse(BookImageMarkdown::reference(awkward));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].type, ManuscriptBlockType::image);
    EXPECT_EQ(blocks[0].imageId, 9);
    EXPECT_EQ(blocks[0].altText, awkward.altText);
    EXPECT_EQ(blocks[0].caption, awkward.caption);
}

TEST(BookImageMarkdownTest, insertPutsTheReferenceOnItsOwnParagraph)
{
    const BookImageAsset image = Image(3, QStringLiteral("Map"), std::nullopt, std::nullopt);
    const QString ref = QStringLiteral("![Map](zembra-image:3)");
    // A selection is replaced, as the space in "one two" is. Line feeds already around the place
    // count towards the blank line: "a\nb" gains just one before the image, and a text that ends
    // in two gains none. Nothing is added at the start or end of the text.
    const struct
    {
        QString text;
        int start;
        int end;
        QString expected;
    } cases[] = {
        {QString(), 0, 0, ref},
        {QStringLiteral("one two"), 3, 4, QStringLiteral("one\n\n") + ref + QStringLiteral("\n\ntwo")},
        {QStringLiteral("a\n\n"), 3, 3, QStringLiteral("a\n\n") + ref},
        {QStringLiteral("a\nb"), 2, 2, QStringLiteral("a\n\n") + ref + QStringLiteral("\n\nb")},
        {QStringLiteral("a\n\nb"), 1, 1, QStringLiteral("a\n\n") + ref + QStringLiteral("\n\nb")},
    };
    for (const auto &c : cases) {
        const auto result = BookImageMarkdown::insert(image, c.text, c.start, c.end);
        EXPECT_EQ(result.text, c.expected) << c.text.toStdString();
        // The caret stands after everything inserted.
        const int caret = int(result.text.size() - (c.text.size() - c.end));
        // What follows the old selection is unchanged, so the caret is the new length less that
        // tail. For "one two" the result has 32 characters and the tail "two" 3, which puts the
        // caret at 29.
        EXPECT_EQ(result.selectionStart, caret);
        EXPECT_EQ(result.selectionEnd, caret);
        // An image that shares its paragraph with text gives no image block, so a count of one
        // proves that the reference stands alone.
        int images = 0;
        for (const auto &block : ManuscriptFormatting::parse(result.text))
            images += block.type == ManuscriptBlockType::image;
        EXPECT_EQ(images, 1) << result.text.toStdString();
    }
}

} // namespace
