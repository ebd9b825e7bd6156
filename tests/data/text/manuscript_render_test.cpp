// Content text, plain text and the writers of runs, tables and markers.
#include "data/text/manuscript_formatting.h"
#include "text/manuscript_text_describe.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// One row of the tables behind both parameterised suites: stored text in, rendered text out. The
// name becomes part of the test's name, so GoogleTest needs it unique within its suite and made of
// letters, digits or underscores. The pointers refer to string literals, which outlive the tests.
struct TextCase
{
    const char *name;
    const char16_t *stored;
    const char16_t *expected;
};

class ContentTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ContentTextTest, dropsSyntaxMarkersAndImages)
{
    EXPECT_EQ(ManuscriptFormatting::toContentText(QString::fromUtf16(GetParam().stored)),
              QString::fromUtf16(GetParam().expected));
}

// The rows fix how blocks are joined. A divider or an image adds neither text nor a blank line, so
// "# Title", "---" and "Text" give "Title\n\nText". A block holding just a decoded space is
// dropped as well, yet the two leading spaces of "  a" stay, because the result isn't trimmed.
// Table cells are joined by a tab and rows by one line feed.
INSTANTIATE_TEST_SUITE_P(
    Renderers, ContentTextTest,
    ::testing::ValuesIn(std::initializer_list<TextCase>{
        {"empty", u"", u""},
        {"dividerAndImageOnly", u"---\n\n![a](zembra-image:1)", u""},
        {"headingDividerText", u"# Title\n\n---\n\nText", u"Title\n\nText"},
        {"markersAndFormatting",
         u"## <!-- zembra-align:center -->**Bold** <!-- zembra-color:#C62828 -->red<!-- /zembra-color -->",
         u"Bold red"},
        {"tableCodeCallout", u"| a | b |\n|---|---|\n| c | d |\n\n```\n  code\n```\n\n> [!IMPORTANT]\n> Keep.",
         u"a\tb\nc\td\n\n  code\n\nKeep."},
        {"whiteSpaceBlocksDropped", u"a\n\n&#32;\n\nb", u"a\n\nb"},
        {"untrimmedText", u"<!-- zembra-color:#000000 -->  a", u"  a"},
    }),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

class PlainTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlainTextTest, writesReadableText)
{
    EXPECT_EQ(ManuscriptFormatting::toPlainText(QString::fromUtf16(GetParam().stored)),
              QString::fromUtf16(GetParam().expected));
}

// Unlike content text, this form keeps list markers, "> ", dividers and image labels. Nesting
// costs two spaces per level, whatever the stored indent was. A caption is trimmed and wins over
// the alt text, but a blank one falls back to it. An image with neither leaves an empty line: "a"
// and "b" end up three line feeds apart, not two.
INSTANTIATE_TEST_SUITE_P(
    Renderers, PlainTextTest,
    ::testing::ValuesIn(std::initializer_list<TextCase>{
        {"bullets", u"- a\n- b", u"- a\n\n- b"},
        {"nestedNumbers", u"1. a\n    1. b", u"1. a\n\n  1. b"},
        {"imageCaptionBlankUsesAlt", u"![Map](zembra-image:3 \"  \")", u"[Image: Map]"},
        {"imageCaption", u"![Map](zembra-image:3 \" Old town \")", u"[Image: Old town]"},
        {"imageWithoutTextsLeavesEmptyLine", u"a\n\n![](zembra-image:3)\n\nb", u"a\n\n\nb"},
        {"callout", u"> [!IMPORTANT]\n> Back up.", u"IMPORTANT: Back up."},
        {"everyKind", u"# H\n\n> q\n\n---\n\n```\nx\n```\n\n| a | b |\n|---|---|\n| c | d |",
         u"H\n\n> q\n\n---\n\nx\n\na\tb\nc\td"},
    }),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// The title is trimmed and joined to the body by a blank line only when both have text. A title of
// two spaces or a body of two line feeds counts as nothing, so no stray separator remains.
TEST(ManuscriptRender, sectionToPlainText)
{
    EXPECT_EQ(ManuscriptFormatting::sectionToPlainText(QStringLiteral("  "), QString()), QString());
    EXPECT_EQ(ManuscriptFormatting::sectionToPlainText(QStringLiteral(" One "), QStringLiteral("*a*")),
              QStringLiteral("One\n\na"));
    EXPECT_EQ(ManuscriptFormatting::sectionToPlainText(QString(), QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(ManuscriptFormatting::sectionToPlainText(QStringLiteral("T"), QStringLiteral("\n\n")), QStringLiteral("T"));
}

// Builds an unformatted run; the tests then switch on just the properties they examine.
ManuscriptTextRun makeRun(const QString &text)
{
    ManuscriptTextRun run;
    run.text = text;
    return run;
}

// Fixes the nesting from the inside out: italic, bold or strikethrough, then the link or the
// colour marker, then the background marker. The stored form depends on this order, so changing it
// changes the text written for existing formatting.
TEST(ManuscriptRender, runsToMarkdownWritesTheFormattingOrder)
{
    ManuscriptTextRun bold = makeRun(QStringLiteral("a*b"));
    bold.bold = true;
    // The same characters as in the bold run: the asterisk needs a backslash there but must stay
    // bare between backticks, where a backslash would be read literally.
    ManuscriptTextRun code = makeRun(QStringLiteral("a*b"));
    code.code = true;
    ManuscriptTextRun linked = makeRun(QStringLiteral("text"));
    linked.italic = true;
    linked.strikethrough = true;
    // The spaces around the target are dropped on writing, giving "(x)".
    linked.link = QStringLiteral(" x ");
    ManuscriptTextRun coloured = makeRun(QStringLiteral("red"));
    coloured.bold = true;
    // Lower case on purpose: the marker is expected with "#C62828".
    coloured.color = QStringLiteral("#c62828");
    coloured.background = QStringLiteral("#FFF59D");
    // Emphasis can't open before a space or close after one, so the edge spaces move outside the
    // asterisks, as references that survive trimming.
    ManuscriptTextRun spaced = makeRun(QStringLiteral(" word "));
    spaced.bold = true;
    ManuscriptTextRun boldItalic = makeRun(QStringLiteral("both"));
    boldItalic.bold = true;
    boldItalic.italic = true;
    // The text holds the five characters "&amp;" literally, so the ampersand must be escaped or it
    // would read back as "&". The pipe stays bare because it needs escaping only inside a table.
    ManuscriptTextRun escapes = makeRun(QStringLiteral("\\ ` * _ ~ [ ] < > &amp; a|b"));

    const struct
    {
        ManuscriptTextRun run;
        QString expected;
    } cases[] = {
        {bold, QStringLiteral("**a\\*b**")},
        {code, QStringLiteral("`a*b`")},
        {linked, QStringLiteral("[~~*text*~~](x)")},
        {coloured, QStringLiteral("<!-- zembra-background:#FFF59D --><!-- zembra-color:#C62828 -->**red**"
                                  "<!-- /zembra-color --><!-- /zembra-background -->")},
        {spaced, QStringLiteral("&#32;**word**&#32;")},
        {boldItalic, QStringLiteral("***both***")},
        {escapes, QStringLiteral("\\\\ \\` \\* \\_ \\~ \\[ \\] \\< \\> \\&amp; a|b")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManuscriptFormatting::runsToMarkdown({c.run}), c.expected);
}

TEST(ManuscriptRender, runsToMarkdownKeepsNeighboursApart)
{
    // Equal bold on both sides isn't shared across a colour change: each run closes its emphasis
    // inside its own markers.
    ManuscriptTextRun red = makeRun(QStringLiteral("a"));
    red.bold = true;
    red.color = QStringLiteral("#FF0000");
    ManuscriptTextRun blue = red;
    blue.text = QStringLiteral("b");
    blue.color = QStringLiteral("#0000FF");
    EXPECT_EQ(ManuscriptFormatting::runsToMarkdown({red, blue}),
              QStringLiteral("<!-- zembra-color:#FF0000 -->**a**<!-- /zembra-color -->"
                             "<!-- zembra-color:#0000FF -->**b**<!-- /zembra-color -->"));

    // Bold then italic: the italic delimiter would merge into "***".
    ManuscriptTextRun boldRun = makeRun(QStringLiteral("a"));
    boldRun.bold = true;
    ManuscriptTextRun italicRun = makeRun(QStringLiteral("b"));
    italicRun.italic = true;
    EXPECT_EQ(ManuscriptFormatting::runsToMarkdown({boldRun, italicRun}), QStringLiteral("**a**_b_"));

    // A bold "(b)" inside a word: the letters beside it become references.
    ManuscriptTextRun inside = makeRun(QStringLiteral("(b)"));
    inside.bold = true;
    // Asterisks between a letter and a bracket can't open or close emphasis in Markdown. Written
    // as "&#97;" and "&#99;", the neighbours put ";" and "&" beside the asterisks, which count as
    // punctuation, and the emphasis works.
    EXPECT_EQ(ManuscriptFormatting::runsToMarkdown({makeRun(QStringLiteral("a")), inside, makeRun(QStringLiteral("c"))}),
              QStringLiteral("&#97;**(b)**&#99;"));
}

TEST(ManuscriptRender, runsToMarkdownEscapesWhatWouldStartABlock)
{
    // Each text would become something other than one plain paragraph if written as it is: a
    // heading, a list, indented code, a table, a second paragraph or a link. One changed character
    // is often enough: of four leading spaces just the first becomes "&#32;", and of two line
    // feeds just the second becomes "&#10;".
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("# not a heading"), QStringLiteral("\\# not a heading")},
        {QStringLiteral("- item"), QStringLiteral("\\- item")},
        {QStringLiteral("+ item"), QStringLiteral("\\+ item")},
        {QStringLiteral("1986. A year"), QStringLiteral("1986\\. A year")},
        {QStringLiteral("1) x"), QStringLiteral("1\\) x")},
        {QStringLiteral("    four"), QStringLiteral("&#32;   four")},
        {QStringLiteral("line\n---"), QStringLiteral("line\n\\---")},
        {QStringLiteral("line\n==="), QStringLiteral("line\n\\===")},
        {QStringLiteral("a | b\n|:-|-|"), QStringLiteral("a | b\n|:\\-|\\-|")},
        {QStringLiteral("Title #"), QStringLiteral("Title \\#")},
        {QStringLiteral("a\n\nb"), QStringLiteral("a\n&#10;b")},
        {QStringLiteral("see www.example.com or https://x.org"), QStringLiteral("see www\\.example.com or https\\://x.org")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ManuscriptFormatting::runsToMarkdown({makeRun(c.text)}), c.expected);
        // Reading the expected text back proves that the escapes are sufficient, not merely that
        // they are written.
        const auto blocks = ManuscriptFormatting::parse(c.expected);
        // A fatal check, since the next lines index the first block; it ends the test, so later
        // cases don't run after it fails.
        ASSERT_EQ(blocks.size(), 1) << c.expected.toStdString();
        EXPECT_EQ(blocks[0].type, ManuscriptBlockType::paragraph);
        EXPECT_EQ(blocks[0].plainText(), c.text);
    }
}

TEST(ManuscriptRender, tableToMarkdown)
{
    // An empty cell gets no runs at all, rather than one run with empty text.
    auto cell = [](const QString &text) {
        ManuscriptTableCell c;
        if (!text.isEmpty())
            c.runs.append(makeRun(text));
        return c;
    };
    ManuscriptTable table;
    // The rows differ in length on purpose. The longest has three cells, so the header is padded
    // with an empty third one. Inside a cell the pipe is escaped and the line feed becomes "<br>",
    // as either would otherwise break the row.
    table.rows = {{cell(QStringLiteral("h1")), cell(QStringLiteral("h2"))},
                  {cell(QStringLiteral("x|y\nz")), cell(QStringLiteral("b")), cell(QStringLiteral("c"))}};
    // Justify has no table notation and the third column has no entry; both are written as "---".
    table.columnAlignments = {ManuscriptTextAlignment::center, ManuscriptTextAlignment::justify};
    EXPECT_EQ(ManuscriptFormatting::tableToMarkdown(table),
              QStringLiteral("| h1 | h2 |  |\n| :---: | --- | --- |\n| x\\|y<br>z | b | c |"));

    // An explicit left alignment is written as ":---", which keeps it distinct from a column with
    // none.
    table.columnAlignments = {ManuscriptTextAlignment::left, ManuscriptTextAlignment::right};
    EXPECT_TRUE(ManuscriptFormatting::tableToMarkdown(table).contains(QStringLiteral("| :--- | ---: | --- |")));
    EXPECT_EQ(ManuscriptFormatting::tableToMarkdown(ManuscriptTable{}), QString());
    // Without a single cell there is no column to write, so the result is empty instead of a lone
    // delimiter row.
    ManuscriptTable emptyRows;
    emptyRows.rows = {{}};
    EXPECT_EQ(ManuscriptFormatting::tableToMarkdown(emptyRows), QString());
}

TEST(ManuscriptRender, markers)
{
    EXPECT_EQ(ManuscriptFormatting::alignmentMarker(ManuscriptTextAlignment::justify),
              QStringLiteral("<!-- zembra-align:justify -->"));
    EXPECT_EQ(ManuscriptFormatting::colorStartMarker(QStringLiteral("#c62828")),
              QStringLiteral("<!-- zembra-color:#C62828 -->"));
    EXPECT_EQ(ManuscriptFormatting::backgroundStartMarker(QStringLiteral("#fff3c4")),
              QStringLiteral("<!-- zembra-background:#FFF3C4 -->"));
}

} // namespace
