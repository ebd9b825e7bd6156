// Reading stored manuscript texts into blocks and runs.
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_markdown.h"
#include "text/manuscript_text_describe.h"

#include <gtest/gtest.h>

using namespace zembra;
using zembra::testing_support::describe;

namespace {

// One stored text and the blocks expected from it, in the notation of describe.
struct ParseCase
{
    // Serves as the test's name, so it must be unique and made of letters, digits and underscores.
    const char *name;
    const char16_t *stored;
    const char16_t *expected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Both sides become UTF-8 strings, which GoogleTest prints as readable text when they differ.
TEST_P(ParseTest, readsBlocksAndRuns)
{
    const ParseCase &c = GetParam();
    EXPECT_EQ(describe(ManuscriptFormatting::parse(QString::fromUtf16(c.stored))).toStdString(),
              QString::fromUtf16(c.expected).toStdString());
}

// The expected text has one line per block: its type, then properties in parentheses, then its
// runs joined by " + ", with the formats of a run in square brackets. Properties that are not set
// are left out, so "paragraph" alone is an empty paragraph. Several cases fix what is easy to
// break: a numbered list counts on from its first number, so 3 and 9 read as 3 and 4; a colour
// lasts past the end of bold text but not past its list item; a marker that is not valid stays as
// text.
const ParseCase kParseCases[] = {
    // Blocks and their separation.
    {"empty", u"", u""},
    {"onlyWhiteSpace", u" \n\t\u00A0\uFEFF", u""},
    {"headingAndParagraph", u"# A\n\nB", u"heading(level=1): \"A\"\nparagraph: \"B\""},
    {"extraBlankLinesCarryNothing", u"A\n\n\nB", u"paragraph: \"A\"\nparagraph: \"B\""},
    {"crlfAndLoneCr", u"A\r\n\r\nB\rC", u"paragraph: \"A\"\nparagraph: \"B\\nC\""},
    {"setextHeadings", u"Title\n===\n\nSub\n---", u"heading(level=1): \"Title\"\nheading(level=2): \"Sub\""},
    {"hardBreaks", u"a  \nb\\\nc", u"paragraph: \"a\\nb\\nc\""},
    {"quoteParagraphs", u"> one\n> two\n>\n> three", u"quote: \"one\\ntwo\"\nquote: \"three\""},
    {"listInsideQuote", u"> - a", u"unorderedListItem: \"a\""},
    {"dividerForms", u"---\n\n***\n\n_____", u"divider\ndivider\ndivider"},
    {"fencedCodeKeepsMarkers", u"```js\n<!-- zembra-align:center -->x  \n```",
     u"code: \"<!-- zembra-align:center -->x\"[c]"},
    {"indentedCode", u"    let x = 1;\n", u"code: \"let x = 1;\"[c]"},

    // Lists.
    {"numbersCountFromTheFirst", u"3. a\n9. b", u"orderedListItem(n=3): \"a\"\norderedListItem(n=4): \"b\""},
    {"nestedList", u"- a\n    - b\n- c",
     u"unorderedListItem: \"a\"\nunorderedListItem(indent=1): \"b\"\nunorderedListItem: \"c\""},
    {"nestedNumbersCountTheirOwnList", u"1. a\n    1. b\n    2. c\n2. d",
     u"orderedListItem(n=1): \"a\"\norderedListItem(indent=1 n=1): \"b\"\norderedListItem(indent=1 n=2): \"c\"\n"
     u"orderedListItem(n=2): \"d\""},
    {"otherBulletsAndParenthesis", u"* a\n+ b\n\n1) c",
     u"unorderedListItem: \"a\"\nunorderedListItem: \"b\"\norderedListItem(n=1): \"c\""},
    {"taskCheckboxIsNoText", u"- [ ] open\n- [x] done", u"unorderedListItem: \"open\"\nunorderedListItem: \"done\""},
    {"looseItemParagraphsJoin", u"- a\n\n  b", u"unorderedListItem: \"ab\""},

    // Callouts.
    {"callout", u"> [!IMPORTANT]\n> First.\n>\n> Second.", u"important: \"First.\\n\\nSecond.\""},
    {"calloutOnOneLine", u"> [!IMPORTANT] Keep the receipts.", u"important: \"Keep the receipts.\""},
    {"calloutHeaderAlone", u"> [!IMPORTANT]", u"important"},
    {"colouredCalloutHeader", u"> <!-- zembra-color:#C62828 -->[!IMPORTANT] Keep.",
     u"important: \"Keep.\"[color=#C62828]"},
    {"calloutIsCaseSensitive", u"> [!important] x", u"quote: \"[!important] x\""},
    {"plainQuote", u"> Note", u"quote: \"Note\""},

    // Images.
    {"image", u"![a](zembra-image:7)", u"image(id=7 alt=\"a\")"},
    {"imageWithCaption", u"![a](zembra-image:7 \"Tom &amp; Jerry\")", u"image(id=7 alt=\"a\" caption=\"Tom & Jerry\")"},
    {"imageWithRawAmpersandCaption", u"![a](zembra-image:7 \"Tom & Jerry\")",
     u"image(id=7 alt=\"a\" caption=\"Tom & Jerry\")"},
    {"imageEscapes", u"![a \\] b](zembra-image:12 \"say \\\"hi\\\"\")", u"image(id=12 alt=\"a ] b\" caption=\"say \"hi\"\")"},
    {"imageWithWhiteSpace", u"  ![](zembra-image:3)  ", u"image(id=3 alt=\"\")"},
    {"webImageGivesEmptyParagraph", u"![a](https://example.com/a.png)", u"paragraph"},
    {"imageInTextContributesNothing", u"See ![map](zembra-image:4) here", u"paragraph: \"See  here\""},
    {"twoImagesAreNoImage", u"![a](zembra-image:1)![b](zembra-image:2)", u"paragraph"},
    {"idTooLargeIsMissingImage", u"![a](zembra-image:99999999999999999999999)\n\nnext",
     u"image(id=none alt=\"a\")\nparagraph: \"next\""},
    {"targetMustBeOnlyDigits", u"![a](zembra-image:7x)", u"paragraph"},

    // Tables.
    {"table", u"| a | b |\n|:---|---:|\n| x\\|y | `c\\|d` |\n| 1 |",
     u"table(align=l,r): |\"a\"|\"b\"| / |\"x|y\"|\"c|d\"[c]| / |\"1\"|\"\"|"},
    {"tableLineBreak", u"| h |\n| :-: |\n| a<br>b |", u"table(align=c): |\"h\"| / |\"a\\nb\"|"},
    {"tableWithoutDelimiterRow", u"| a | b |\n| c | d |", u"paragraph: \"| a | b |\\n| c | d |\""},

    // Inline formatting.
    {"inlineForms", u"**b** __b__ *i* _i_ ***bi*** `c` ~~s~~ ~s~",
     u"paragraph: \"b\"[b] + \" \" + \"b\"[b] + \" \" + \"i\"[i] + \" \" + \"i\"[i] + \" \" + \"bi\"[b i] + \" \" + "
     u"\"c\"[c] + \" \" + \"s\"[s] + \" \" + \"s\"[s]"},
    // Targets read as the author wrote them (escapes and references resolved);
    // only the exports percent-encode them.
    {"links", u"[a](x\\(y) [b](<x y>) [c](\u0436) [d](a%20b&amp;c) www.example.com",
     u"paragraph: \"a\"[link=x(y] + \" \" + \"b\"[link=x y] + \" \" + \"c\"[link=\u0436] + \" \" + "
     u"\"d\"[link=a%20b&c] + \" \" + \"www.example.com\"[link=http://www.example.com]"},
    {"emailAutolink", u"mail a@b.org", u"paragraph: \"mail \" + \"a@b.org\"[link=mailto:a@b.org]"},
    {"emptyLinkTargetIsNoLink", u"[a]()", u"paragraph: \"a\""},
    {"escapesAndReferences", u"\\*a\\* &amp; &copy; \\q", u"paragraph: \"*a* & \u00A9 \\q\""},
    {"htmlStaysLiteral", u"a <b>x</b> <!-- note -->", u"paragraph: \"a <b>x</b> <!-- note -->\""},
    {"htmlBlockIsParagraph", u"<div>\nx\n</div>", u"paragraph: \"<div>\\nx\\n</div>\""},
    {"htmlCommentBlock", u"<!-- just a note -->", u"paragraph: \"<!-- just a note -->\""},
    {"unmatchedDelimitersStay", u"**a *b", u"paragraph: \"**a *b\""},

    // Colour markers.
    {"colorInsideBold", u"**<!-- zembra-color:#ff0000 -->x** y",
     u"paragraph: \"x\"[b color=#FF0000] + \" y\"[color=#FF0000]"},
    {"markersInAnyCase", u"<!--ZEMBRA-COLOR:#c62828-->x<!--/Zembra-Color-->",
     u"paragraph: \"x\"[color=#C62828]"},
    {"colourBesideBoldPunctuation",
     u"<!-- zembra-color:#C62828 -->**Stop!**<!-- /zembra-color --> now",
     u"paragraph: \"Stop!\"[b color=#C62828] + \" now\""},
    {"highlightAndColour",
     u"<!-- zembra-background:#FFF59D --><!-- zembra-color:#1565C0 -->*\"hi\"*<!-- /zembra-color --><!-- /zembra-background -->",
     u"paragraph: \"\"hi\"\"[i color=#1565C0 bg=#FFF59D]"},
    {"colourEndsWithItsListItem", u"- <!-- zembra-color:#00ff00 -->a\n- b",
     u"unorderedListItem: \"a\"[color=#00FF00]\nunorderedListItem: \"b\""},
    {"newStartReplacesColour", u"<!-- zembra-color:#111111 -->a<!-- zembra-color:#222222 -->b",
     u"paragraph: \"a\"[color=#111111] + \"b\"[color=#222222]"},
    {"endWithoutStartChangesNothing", u"a<!-- /zembra-color -->b", u"paragraph: \"ab\""},
    {"colourInCodeSpan", u"`<!-- zembra-color:#ABCDEF -->x`", u"paragraph: \"x\"[c color=#ABCDEF]"},
    {"invalidColourStaysText", u"<!-- zembra-color:#12345 -->x", u"paragraph: \"<!-- zembra-color:#12345 -->x\""},
    {"markerOverTwoLinesStaysText", u"a <!-- zembra-color:\n#123456 --> b",
     u"paragraph: \"a <!-- zembra-color:\\n#123456 --> b\""},
    {"markerAfterAddressIsNotPartOfIt", u"<!-- zembra-color:#FF0000 -->www.example.com<!-- /zembra-color -->!",
     u"paragraph: \"www.example.com\"[color=#FF0000] + \"!\""},
    {"colourInCalloutSpansParagraphs", u"> [!IMPORTANT]\n> <!-- zembra-color:#000000 -->a\n>\n> b",
     u"important: \"a\\n\\nb\"[color=#000000]"},

    // Alignment.
    {"alignedHeading", u"## <!-- zembra-align:right -->Title", u"heading(level=2 align=right): \"Title\""},
    {"alignedListAndQuote", u"- <!--zembra-align:JUSTIFY-->a\n\n> <!-- zembra-align:left -->q",
     u"unorderedListItem(align=justify): \"a\"\nquote(align=left): \"q\""},
    {"alignedEmptyParagraph", u"<!-- zembra-align:center -->", u"paragraph(align=center)"},
    {"alignedBoldText", u"<!-- zembra-align:center -->**x**", u"paragraph(align=center): \"x\"[b]"},
    {"unknownAlignmentStaysText", u"<!-- zembra-align:middle -->x", u"paragraph: \"<!-- zembra-align:middle -->x\""},
    {"alignmentInsideTextStaysLiteral", u"a <!--zembra-align:Center--> b",
     u"paragraph: \"a <!-- zembra-align:center --> b\""},
};

// The names come from the cases themselves, so a failure can be run again by name and does not
// shift when a case is added in the middle.
INSTANTIATE_TEST_SUITE_P(StoredText, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Puts markers where they cannot act as formatting: a second alignment inside text, a tilde fence,
// an image's alternative text and caption, a link's target, a callout's header and a table cell.
// In none of these may the parser's internal form of a marker reach the blocks, since it would
// then be shown to the reader or saved.
TEST(ManuscriptParse, blocksCarryNoInternalToken)
{
    const QString stored = QStringLiteral(
        "<!-- zembra-align:center -->a <!-- zembra-align:left --> b\n\n"
        "~~~\n<!-- zembra-color:#FF0000 -->x\n~~~\n\n"
        "![<!-- zembra-color:#FF0000 -->a](zembra-image:1 \"<!-- /zembra-color -->\")\n\n"
        "[l](http://x/<!-- zembra-background:#00FF00 -->)\n\n"
        "> [!IMPORTANT] <!-- zembra-align:right -->x\n\n"
        "| <!-- zembra-align:center -->a |\n| - |");
    // The description also includes captions, alternative texts and link targets, so one search
    // covers them along with the text.
    const QString described = describe(ManuscriptFormatting::parse(stored));
    EXPECT_FALSE(described.contains(QStringLiteral("ZEMBRA_INTERNAL"))) << described.toStdString();
    // Code has to come back exactly as stored, so the marker in the fence must read as it was
    // typed and not just be absent.
    EXPECT_TRUE(described.contains(QStringLiteral("code: \"<!-- zembra-color:#FF0000 -->x\""))) << described.toStdString();
}

// Nesting far deeper than any real text (a damaged or hostile file) is read
// without exhausting the stack.
TEST(ManuscriptParse, deepNestingIsRead)
{
    // Deep enough that a function calling itself once per level would be likely to run out of
    // stack, in the parser or when its result is destroyed.
    const int depth = 100000;
    // The quotes collapse into one block, while the list gives one block for each of its 100,000
    // levels although only the innermost has text. Paired asterisks vanish from the content, and
    // emphasis around words keeps the words. Nested images leave one block and no content text.
    const struct
    {
        QString stored;
        qsizetype blocks;
        QString content;
    } cases[] = {
        {QString(depth, u'>') + u'a', 1, QStringLiteral("a")},
        {QStringLiteral("- ").repeated(depth) + u'a', depth, QStringLiteral("a")},
        {QString(depth, u'*') + u'a' + QString(depth, u'*'), 1, QStringLiteral("a")},
        {QStringLiteral("*a ").repeated(depth) + u'a' + QStringLiteral(" a*").repeated(depth), 1,
         QStringLiteral("a ").repeated(depth) + u'a' + QStringLiteral(" a").repeated(depth)},
        {QStringLiteral("![").repeated(depth) + u'a' + QStringLiteral("](zembra-image:1)").repeated(depth), 1, QString()},
    };
    for (const auto &c : cases) {
        const auto blocks = ManuscriptFormatting::parse(c.stored);
        // Only the first 12 characters go into the message, because the longest of these texts has
        // 1,900,001.
        EXPECT_EQ(blocks.size(), c.blocks) << c.stored.left(12).toStdString();
        // The content text is checked as well as the blocks, as it has to cope with the same
        // depth.
        EXPECT_EQ(ManuscriptFormatting::toContentText(c.stored), c.content) << c.stored.left(12).toStdString();
    }
}

// The escapes resolve to the wording of an internal colour token without its angle brackets. It
// must stay plain text: had it been taken for a marker, the words would be missing and the run
// would have a colour.
TEST(ManuscriptParse, typedTokenTextIsNotAMarker)
{
    const auto blocks = ManuscriptFormatting::parse(QStringLiteral("ZEMBRA\\_INTERNAL\\_COLOR\\_FF0000\\_7F3A9C x"));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(describe(blocks).toStdString(), "paragraph: \"ZEMBRA_INTERNAL_COLOR_FF0000_7F3A9C x\"");
}

// Tests the step that turns stored markers into their internal form on its own, with one marker
// before, one inside and one after a backtick fence.
TEST(ManuscriptParse, replaceStorageMarkersLeavesBacktickFencesAlone)
{
    // The opening fence is indented by two spaces, which Markdown allows up to three. A scan that
    // looked for backticks only at the start of a line would miss it and change the code.
    const QString replaced = ManuscriptMarkdown::replaceStorageMarkers(
        QStringLiteral("<!-- zembra-color:#aa0000 -->a\r\n  ```\n<!-- zembra-color:#aa0000 -->b\n```\n<!-- /zembra-color -->"));
    const QStringList lines = replaced.split(u'\n');
    // Five lines in and five out: replacing markers must not add or remove a line. The check is
    // fatal because the lines are read by index below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("<!--")));
    // The colour's digits are put in upper case, so aa0000 and AA0000 give the same token.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("AA0000")));
    // Inside the fence the marker keeps its lower case, unlike the same marker on the first line.
    EXPECT_EQ(lines[2], QStringLiteral("<!-- zembra-color:#aa0000 -->b"));
    // Markers are replaced again here, which shows that the closing fence was noticed and the rest
    // of the text is not treated as code.
    EXPECT_FALSE(lines[4].contains(QStringLiteral("<!--")));
}

TEST(ManuscriptParse, modelGetters)
{
    const auto blocks = ManuscriptFormatting::parse(QStringLiteral("| a | b |\n| - | - |\n| c |"));
    ASSERT_EQ(blocks.size(), 1);
    // Only table blocks have a table, so its presence is checked before it is read.
    ASSERT_TRUE(blocks[0].table);
    // The second row has one cell, and the column count still follows the header's two.
    EXPECT_EQ(blocks[0].table->columnCount(), 2);
    // Cells are separated by tabs and rows by line feeds. The short row is filled up with an empty
    // cell, which is why the text ends in a tab.
    EXPECT_EQ(blocks[0].plainText(), QStringLiteral("a\tb\nc\t"));

    ManuscriptTextRun run;
    run.text = QStringLiteral("x");
    run.italic = true;
    run.color = QStringLiteral("#000000");
    // The arguments set the text and bold. Italic and the colour are not passed and must carry
    // over from the run, or splitting a run would lose its formatting.
    const auto copy = run.copyWith(QStringLiteral("y"), true);
    EXPECT_EQ(copy.text, QStringLiteral("y"));
    EXPECT_TRUE(copy.bold);
    EXPECT_TRUE(copy.italic);
    EXPECT_EQ(copy.color, run.color);
}

} // namespace
