/*
 * Checks how stored Markdown text becomes a RichDocument and how a RichDocument is written back.
 * Fixed stored texts must come back letter for letter, and documents built by hand must give an
 * exact text or survive a write and a read. The small helpers at the top build those documents,
 * with the line's attributes placed on its line end and the character attributes on its text. The
 * last part makes random documents from numbered seeds and requires that, after one write and
 * read, further rounds change nothing.
 */
#include "features/editor/rich/zembra_rich_document_codec.h"

#include "data/text/manuscript_formatting.h"
#include "editor/rich/rich_test_printers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace zembra;
namespace keys = zembra::rich_keys;

namespace {

RichAttributes attrs(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    RichAttributes map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return map;
}

// One line of text with line attributes.
void line(RichDocument &document, const QString &text, const RichAttributes &lineAttributes = {},
          const RichAttributes &inlineAttributes = {})
{
    // The order matters: the line end closes the text inserted before it and carries the
    // attributes of the whole line, such as list or header, while the text carries only inline
    // ones such as bold.
    document.insertText(text, inlineAttributes);
    document.insertLineEnd(lineAttributes);
}

RichDocument lines(std::initializer_list<QString> texts)
{
    // An empty string gives an empty line, so {"A", "", "B"} is two paragraphs with one empty line
    // between them.
    RichDocument document;
    for (const QString &text : texts)
        line(document, text);
    return document;
}

// Stored texts that the editor writes in exactly this form: reading and
// writing them again changes nothing.
struct StableCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    QString stored;
};

class StableStoredText : public ::testing::TestWithParam<StableCase> {};

TEST_P(StableStoredText, writesBackUnchanged)
{
    const QString stored = GetParam().stored;
    const RichDocument document = ZembraRichDocumentCodec::fromMarkdown(stored);
    // The comparison is of the exact text, so a different but equal spelling of the same Markdown
    // fails here.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), stored) << document.debugString().toStdString();
    // When the check above fails, this one still tells whether the differing text at least means
    // the same document.
    EXPECT_EQ(ZembraRichDocumentCodec::fromMarkdown(ZembraRichDocumentCodec::toMarkdown(document)), document);
}

// Each text must already be in the writer's own form: "-" for bullets, four spaces for each list
// level, "---" for a divider, capitals in colour values. List numbers must count up from 1,
// because others are numbered anew. The function at the end takes the test name from the case.
INSTANTIATE_TEST_SUITE_P(
    Codec, StableStoredText,
    ::testing::Values(
        StableCase{"twoParagraphs", "A\n\nB"},
        StableCase{"threeBlankLines", "A\n\n\n\nB"},
        StableCase{"bullets", "- a\n- b\n\nafter"},
        StableCase{"nestedOrdered", "1. a\n    1. b\n    2. c\n2. d"},
        StableCase{"tenLevels", "- a\n    - b\n        - c"},
        StableCase{"codeWithMarks", "```\na * b _c_\n\n**x**\n```"},
        StableCase{"codeThenImage", "```\nx\n```\n\n![Image](zembra-image:3)"},
        StableCase{"headingAligned", "## <!-- zembra-align:center -->Title"},
        StableCase{"orderedAligned", "1. <!-- zembra-align:right -->item"},
        StableCase{"colours", "<!-- zembra-color:#B42318 -->red<!-- /zembra-color --> and "
                              "<!-- zembra-background:#CDEFD8 -->green<!-- /zembra-background -->"},
        StableCase{"emphasis", "**bold** *italic* ***both*** ~~gone~~ `co*de`"},
        StableCase{"link", "[here](https://example.com/a_b)"},
        StableCase{"callout", "> [!IMPORTANT]\n> first **line**\n> second"},
        StableCase{"divider", "A\n\n---\n\nB"},
        StableCase{"table", "| Column 1 | Column 2 |\n| --- | :---: |\n| a | **b** |"},
        StableCase{"imageCaption", "![Alt](zembra-image:12 \"A caption\")"},
        StableCase{"quoteWithBreak", "> one\n> two"},
        StableCase{"listItemWithBreak", "- one\n  two\n- three"},
        StableCase{"cyrillicEmoji", "Привет, мир 🙂 *курсив*"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Paragraphs whose text looks like Markdown syntax stay paragraphs with that
// very text after a write and a read.
TEST(ZembraRichDocumentCodec, paragraphTextThatLooksLikeSyntaxReadsBackAsTyped)
{
    // Written without any protection, these would be read as something else: "1. Intro" as a list
    // item, "&amp;" as a lone ampersand, four leading spaces as a code block, "---" as a divider.
    const QStringList texts{"1. Intro", "- x", "# x", "&amp;", "    four spaces", "> not a quote", "---",
                            "a * b _ c", "[x](y)", "<!-- zembra-color:#FF0000 -->", "2) two", "+ plus",
                            "| a | b |", "https://example.com", "trailing #"};
    for (const QString &text : texts) {
        RichDocument document;
        line(document, text);
        const QString stored = ZembraRichDocumentCodec::toMarkdown(document);
        // Whole documents are compared, not just their text, so a line that came back as a list
        // item or with a link attribute fails even if its letters are right.
        EXPECT_EQ(ZembraRichDocumentCodec::fromMarkdown(stored), document)
            << text.toStdString() << " -> " << stored.toStdString();
    }
}

TEST(ZembraRichDocumentCodec, emptyAndBlankTextsAreOneEmptyLine)
{
    for (const QString &stored : {QString(), QStringLiteral("  \n\t\n")}) {
        const RichDocument document = ZembraRichDocumentCodec::fromMarkdown(stored);
        // An empty text still reads as one line end, since the editor's document needs a line to
        // hold. Writing that single empty line gives an empty text again, not a newline.
        EXPECT_EQ(document.plainText(), QStringLiteral("\n"));
        EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), QString());
    }
}

TEST(ZembraRichDocumentCodec, blankLinesBecomeEmptyLinesAndEdgesAreDropped)
{
    const RichDocument document = ZembraRichDocumentCodec::fromMarkdown("A\n\n\n\nB");
    // Two newlines only separate neighbouring paragraphs; each further one stands for an empty
    // line. Four newlines between A and B therefore give two empty lines.
    EXPECT_EQ(document, lines({"A", "", "", "B"}));
    // The one empty line between A and B makes three newlines. The two empty lines before A and
    // the two after B leave no trace in the text.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(lines({"", "", "A", "", "B", "", ""})), "A\n\n\nB");
}

TEST(ZembraRichDocumentCodec, listsAreSeparatedAndNumbered)
{
    RichDocument document;
    const auto ordered = attrs({{keys::list, keys::ordered}});
    line(document, "a", ordered);
    line(document, "b", ordered);
    line(document, "x", attrs({{keys::list, keys::bullet}}));
    line(document, "c", ordered);
    line(document, "d", attrs({{keys::list, keys::ordered}, {keys::indent, 1}}));
    line(document, "e", ordered);
    line(document, "para");
    line(document, "f", ordered);
    // The bullet x ends the first numbering, so c starts again at 1. The nested d has a count of
    // its own and does not disturb its parents, so e goes on with 2. The paragraph ends the list,
    // and f starts at 1. List lines follow each other directly, while a paragraph is set off by a
    // blank line.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document),
              "1. a\n2. b\n- x\n1. c\n    1. d\n2. e\n\npara\n\n1. f");
    // The numbers in the stored text are not kept: 5 and 9 come back as 1 and 2.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(ZembraRichDocumentCodec::fromMarkdown("5. a\n9. b")),
              "1. a\n2. b");
}

TEST(ZembraRichDocumentCodec, deepListsAreReadUpToEightLevels)
{
    QString stored;
    // Eleven items, from depth 0 to depth 10, each four spaces further in than the one before,
    // which goes two levels past the limit.
    for (int depth = 0; depth <= 10; ++depth)
        stored += QString(depth * 4, u' ') + QStringLiteral("- level%1\n").arg(depth);
    const RichDocument document = ZembraRichDocumentCodec::fromMarkdown(stored);
    // The last operation is the line end of the last item, and that is where the list and indent
    // attributes are.
    const RichOperation last = document.operations().last();
    EXPECT_EQ(last.attributes.value(keys::indent).toInt(), 8);
    // Depth 10 is held at 8, so the item is written with 8 times 4, that is 32 spaces, and not
    // with the 40 it was read with.
    EXPECT_TRUE(ZembraRichDocumentCodec::toMarkdown(document).endsWith(QString(32, u' ') + "- level10"));
}

TEST(ZembraRichDocumentCodec, codeBlocksKeepTheirTextAndJoinAcrossOneBlankLine)
{
    RichDocument document;
    line(document, "a*b_c", attrs({{keys::codeBlock, true}}));
    document.insertEmbed(ZembraImageEmbed::make(4, std::nullopt, std::nullopt));
    document.insertLineEnd();
    // The "*" and "_" are written without backslashes, since a fence shows its text as it is. The
    // fence is closed and followed by a blank line before the image.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), "```\na*b_c\n```\n\n![Image](zembra-image:4)");

    // The blank line between the two fences only separates blocks and leaves nothing in the
    // document. The code lines a and b are then neighbours, and the writer puts neighbouring code
    // lines in one fence.
    const RichDocument joined = ZembraRichDocumentCodec::fromMarkdown("```\na\n```\n\n```\nb\n```");
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(joined), "```\na\nb\n```");
    // With one more newline there is an empty line in the document between the code lines. It
    // breaks the run, so two fences are written.
    const RichDocument apart = ZembraRichDocumentCodec::fromMarkdown("```\na\n```\n\n\n```\nb\n```");
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(apart), "```\na\n```\n\n\n```\nb\n```");
}

TEST(ZembraRichDocumentCodec, inlineAttributesAreWritten)
{
    struct Case
    {
        RichAttributes attributes;
        QString stored;
    };
    // The background #FFF3C4 is dropped in either letter case, though the same value as a text
    // colour is written, in capitals. A colour given by name, a blank link and an unknown
    // attribute leave the bare word. A link's outer blanks are trimmed, and strike markers go
    // outside the bold ones.
    const QList<Case> cases{
        {attrs({{keys::background, "#fff3c4"}}), "word"},
        {attrs({{keys::background, "#FFF3C4"}}), "word"},
        {attrs({{keys::color, "#fff3c4"}}), "<!-- zembra-color:#FFF3C4 -->word<!-- /zembra-color -->"},
        {attrs({{keys::color, "red"}}), "word"},
        {attrs({{keys::link, "   "}}), "word"},
        {attrs({{keys::link, " https://a.example/x "}}), "[word](https://a.example/x)"},
        {attrs({{keys::bold, true}, {keys::strike, true}}), "~~**word**~~"},
        {attrs({{"underline", true}}), "word"},
    };
    for (const Case &c : cases) {
        RichDocument document;
        line(document, "word", {}, c.attributes);
        EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), c.stored) << c.stored.toStdString();
    }
}

// White space at the edges of bold or italic text goes outside the markers,
// and link targets with spaces or parentheses read back whole.
TEST(ZembraRichDocumentCodec, edgesAndTargetsReadBackWhole)
{
    RichDocument document;
    document.insertText("a");
    // Markdown does not open bold on a marker followed by a blank, nor close it on one preceded by
    // a blank, so "** bold **" would show its asterisks.
    document.insertText(" bold ", attrs({{keys::bold, true}}));
    document.insertText("b ");
    document.insertText(" it", attrs({{keys::italic, true}}));
    document.insertText(" ");
    document.insertText("link", attrs({{keys::link, "https://x.example/a b(c)"}}));
    document.insertLineEnd();
    const QString stored = ZembraRichDocumentCodec::toMarkdown(document);
    // The blank after b and the one moved out of " it" meet, which is why there are two before the
    // italic marker.
    EXPECT_TRUE(stored.startsWith("a **bold** b  *it* ")) << stored.toStdString();
    const RichDocument back = ZembraRichDocumentCodec::fromMarkdown(stored);
    // Only the text is compared with the first document: the blanks that were bold or italic have
    // lost that attribute, so the operations differ.
    EXPECT_EQ(back.plainText(), document.plainText());
    // The last operation is the line end; with no attributes on it, the line is still a plain
    // paragraph.
    EXPECT_EQ(back.operations().last().attributes, RichAttributes());
    // The operation just before the line end is the linked text.
    const RichOperation link = back.operations().at(back.operations().size() - 2);
    // The reader keeps the address whole, as it was given.
    EXPECT_EQ(link.attributes.value(keys::link).toString(), "https://x.example/a b(c)");
    // By now the blanks lie outside the marked text, so a further round must give an equal
    // document, attributes included.
    const QString again = ZembraRichDocumentCodec::toMarkdown(back);
    EXPECT_EQ(ZembraRichDocumentCodec::fromMarkdown(again), back);
}

TEST(ZembraRichDocumentCodec, imagesWriteEscapedReferences)
{
    RichDocument document;
    document.insertEmbed(ZembraImageEmbed::make(7, std::nullopt, std::nullopt));
    document.insertLineEnd();
    // With no alternative text given, the writer puts the word "Image" in its place.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), "![Image](zembra-image:7)");

    // Brackets would end the alternative text early and quotes would end the caption, and a
    // backslash could swallow the character after it, so both texts hold such characters.
    const QString alt = QStringLiteral("a [b] c\\d \"q\"");
    const QString caption = QStringLiteral("He said \"hi\" \\ [x] (y)");
    RichDocument rich;
    rich.insertEmbed(ZembraImageEmbed::make(9, alt, caption));
    rich.insertLineEnd();
    const QString stored = ZembraRichDocumentCodec::toMarkdown(rich);
    // In the stored text, each quote inside the caption has one backslash before it.
    EXPECT_TRUE(stored.contains("\\\"hi\\\"")) << stored.toStdString();
    const RichDocument back = ZembraRichDocumentCodec::fromMarkdown(stored);
    // Stops the test here if no embed was read, because the lines below take the embed out of its
    // optional.
    ASSERT_TRUE(back.operations().first().isEmbed());
    const ZembraImageEmbed image(*back.operations().first().embed);
    EXPECT_EQ(image.imageId(), 9);
    EXPECT_EQ(image.altText(), alt);
    EXPECT_EQ(image.caption(), caption);

    // Without an id the embed writes an empty block between its neighbours.
    RichDocument broken;
    line(broken, "A");
    // The id is a text and not a number, so the embed counts as having none.
    broken.insertEmbed({ZembraImageEmbed::kType, "{\"imageId\":\"x\"}"});
    broken.insertLineEnd();
    line(broken, "B");
    // The embed writes nothing, but keeps its two newlines on either side, which makes four.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(broken), "A\n\n\n\nB");
}

TEST(ZembraRichDocumentCodec, imageEmbedProperties)
{
    const RichEmbed embed = ZembraImageEmbed::make(3, QStringLiteral("alt"), std::nullopt);
    // The whole string is compared, so the order of the keys matters, and a missing caption is
    // written as null instead of being left out.
    EXPECT_EQ(embed.data, "{\"imageId\":3,\"altText\":\"alt\",\"caption\":null}");
    const ZembraImageEmbed image(embed);
    EXPECT_EQ(image.metadata().value("altText").toString(), "alt");
    EXPECT_EQ(image.caption(), std::nullopt);
    // A fraction is cut off and not rounded: 4.8 gives 4.
    EXPECT_EQ(ZembraImageEmbed({ZembraImageEmbed::kType, "{\"imageId\":4.8}"}).imageId(), 4);
    // An array is valid JSON but holds no named values, so the metadata is empty.
    EXPECT_EQ(ZembraImageEmbed({ZembraImageEmbed::kType, "[1]"}).metadata(), QVariantMap());
    // A missing id is reported as no value, so it can't be mistaken for an image with id 0.
    EXPECT_EQ(ZembraImageEmbed({ZembraImageEmbed::kType, "{}"}).imageId(), std::nullopt);
}

TEST(ZembraRichDocumentCodec, calloutsAndTables)
{
    RichDocument document;
    // The embed holds only the callout's own text. The codec adds the marker line and puts "> "
    // before each of the two lines.
    document.insertEmbed(ZembraImportantEmbed::make("one\ntwo"));
    document.insertLineEnd();
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), "> [!IMPORTANT]\n> one\n> two");

    // The last row has two cells where the header has three; the table must still be read, and
    // with three columns.
    const auto table = ZembraRichDocumentCodec::tableFromEmbed(
        ZembraTableEmbed::make("| a | b | c |\n| --- | --- | --- |\n| 1 | 2 |"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 3);
    // Text that does not parse as a table gives no value instead of an empty table.
    EXPECT_EQ(ZembraRichDocumentCodec::tableFromEmbed(ZembraTableEmbed::make("no table")), std::nullopt);
}

// A line break inside a quote or a list item stays inside its line, so a
// first edit elsewhere does not rewrite the block.
TEST(ZembraRichDocumentCodec, lineBreaksStayInsideTheirBlock)
{
    const QString stored = QStringLiteral("> first\n> second\n\n- item\n  more\n\n# Title\n\nend");
    RichDocument document = ZembraRichDocumentCodec::fromMarkdown(stored);
    // The break is the document's own line break character, not a newline, which would end the
    // quote and begin another line.
    EXPECT_TRUE(document.plainText().startsWith(QStringLiteral("first") + RichDocument::kLineBreak + "second\n"));
    // The document read already ends with the line end of "end", so this text becomes a new
    // paragraph after it.
    document.insertText("x");
    document.insertLineEnd();
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(document), stored + "\n\nx");
}

// Four spaces before an item with no item above would make a code block (or
// continue the paragraph above): a nested item is written no deeper than the
// item before it reaches plus one.
TEST(ZembraRichDocumentCodec, nestedItemsWithoutAParentStayListItems)
{
    RichDocument document;
    line(document, "para");
    line(document, "orphan", attrs({{keys::list, keys::bullet}, {keys::indent, 2}}));
    line(document, "child", attrs({{keys::list, keys::bullet}, {keys::indent, 3}}));
    const QString stored = ZembraRichDocumentCodec::toMarkdown(document);
    // After a paragraph no list item is open, so orphan goes from indent 2 to 0. The child asks
    // for 3 but may be only one deeper than orphan, so it gets 1, which is four spaces.
    EXPECT_EQ(stored, "para\n\n- orphan\n    - child");
    // The texts are compared and not the documents, since the indents 2 and 3 have become 0 and 1.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(ZembraRichDocumentCodec::fromMarkdown(stored)), stored);
}

// A heading read with a line break inside keeps it where the underlined
// form can hold it.
TEST(ZembraRichDocumentCodec, multiLineHeadingsKeepTheirBreaks)
{
    RichDocument document;
    line(document, QStringLiteral("Two") + RichDocument::kLineBreak + "lines", attrs({{keys::header, 2}}));
    line(document, QStringLiteral("Deep") + RichDocument::kLineBreak + "one", attrs({{keys::header, 3}}));
    const QString stored = ZembraRichDocumentCodec::toMarkdown(document);
    // Markdown has an underlined form for levels 1 and 2 only. The level 2 heading can thus span
    // two lines, while level 3 must fit on its "###" line and its break becomes a blank.
    EXPECT_EQ(stored, "Two\nlines\n---\n\n### Deep one");
    const RichDocument back = ZembraRichDocumentCodec::fromMarkdown(stored);
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(back), stored);
}

TEST(ZembraRichDocumentCodec, pastedLineEndingsAreNormalised)
{
    // The pair "\r\n" must give one newline, not two. A lone "\r" gives one as well, and the
    // newline at the end stays.
    EXPECT_EQ(ZembraRichDocumentCodec::normalizePastedPlainText("a\r\nb\rc\n"), "a\nb\nc\n");
}

// ---- Round trip over generated documents -----------------------------------------

class DocumentGenerator
{
public:
    // The seed fixes the whole sequence of draws, so a failing document can be made again from the
    // seed in the failure message.
    explicit DocumentGenerator(quint32 seed) : _random(seed) {}

    RichDocument next()
    {
        RichDocument document;
        const int lineCount = 1 + bounded(12);
        // Kept across lines, also those that are not list items, so an item after a paragraph can
        // start several levels deep and meet the writer's limit on nesting.
        int depth = 0;
        for (int i = 0; i < lineCount; ++i) {
            // Six of the twelve values make an embed, a code line or an empty line; the other six,
            // half on average, make a line of formatted text.
            switch (bounded(12)) {
            // Like every embed here, the divider gets its own line end and shares its line with no
            // text.
            case 0: document.insertEmbed(ZembraDividerEmbed::shared()); document.insertLineEnd(); break;
            case 1:
                document.insertEmbed(ZembraImageEmbed::make(1 + bounded(50), maybeText(), maybeText()));
                document.insertLineEnd();
                break;
            case 2: document.insertEmbed(ZembraImportantEmbed::make(calloutText())); document.insertLineEnd(); break;
            case 3: document.insertEmbed(ZembraTableEmbed::make(tableText())); document.insertLineEnd(); break;
            case 4:
                // A code line holds no line break: one is written as a new code line.
                document.insertText(word().replace(RichDocument::kLineBreak, u' '));
                document.insertLineEnd({{keys::codeBlock, true}});
                break;
            // Such a line can fall at the start or the end of the document, where it is not
            // stored; the test allows for that with withoutEdgeLines.
            case 5: document.insertLineEnd(); break;
            default: {
                insertRuns(document);
                RichAttributes lineAttributes;
                // Of the five values, 0 is a heading, 1 a quote, 2 and 3 a list item, and 4 leaves
                // a plain paragraph.
                switch (bounded(5)) {
                case 0: lineAttributes.insert(keys::header, 1 + bounded(6)); break;
                case 1: lineAttributes.insert(keys::blockquote, true); break;
                case 2:
                case 3:
                    lineAttributes.insert(keys::list, bounded(2) ? keys::bullet : keys::ordered);
                    // The draw minus one is -1, 0 or 1, so the depth moves by one level at most.
                    // The upper bound of 5 stays below the eight levels the reader keeps.
                    depth = std::clamp(depth + bounded(3) - 1, 0, 5);
                    if (depth > 0)
                        lineAttributes.insert(keys::indent, depth);
                    break;
                default: break;
                }
                // One line in four gets an alignment, whether it is a heading, a quote, a list
                // item or a paragraph.
                if (bounded(4) == 0) {
                    static const QStringList aligns{"left", "center", "right", "justify"};
                    lineAttributes.insert(keys::align, aligns[bounded(4)]);
                }
                document.insertLineEnd(lineAttributes);
            }
            }
        }
        return document;
    }

private:
    // Gives 0 to n - 1, so 1 + bounded(6) is a heading level from 1 to 6. A call such as
    // bounded(3) == 0 is true one time in three.
    int bounded(int n) { return int(_random.bounded(n)); }

    QString word()
    {
        // Most of these could be taken for Markdown: list starts, markers, an entity, a tag, a
        // lone backslash. The emoji need more than one QChar each, and the last entry brings in a
        // line break.
        static const QStringList words{"alpha", "Привет", "мир", "🙂", "emoji👍🏽", "a*b", "x_y", "[tag]",
                                       "1.", "#", "&amp;", "<b>", "end.", "«quote»", "ё", "back\\slash",
                                       "~~", "`tick`", "!", "(p)", "-", "+", "|", "»",
                                       QStringLiteral("two") + RichDocument::kLineBreak + "lines"};
        return words[bounded(int(words.size()))];
    }

    std::optional<QString> maybeText()
    {
        // One time in three there is no text at all, which is a different case from an empty one.
        if (bounded(3) == 0)
            return std::nullopt;
        return word() + u' ' + word();
    }

    QString calloutText()
    {
        QList<ManuscriptTextRun> runs;
        runs.append(ManuscriptTextRun{word()});
        // The blanks at both ends check that bold text inside a callout also gets its markers next
        // to the letters.
        ManuscriptTextRun bold{QStringLiteral(" strong ")};
        bold.bold = true;
        runs.append(bold);
        runs.append(ManuscriptTextRun{word()});
        // The embed stores Markdown, not runs, so the runs are written out first.
        return ManuscriptFormatting::runsToMarkdown(runs);
    }

    QString tableText()
    {
        ManuscriptTable table;
        const int columns = 1 + bounded(3);
        const int rows = 1 + bounded(3);
        for (int r = 0; r < rows; ++r) {
            // Every row gets the same number of cells, and the loop after the rows adds one
            // alignment for each column, so the two always match.
            QList<ManuscriptTableCell> cells;
            for (int c = 0; c < columns; ++c)
                cells.append(ManuscriptTableCell{{ManuscriptTextRun{word()}}});
            table.rows.append(cells);
        }
        for (int c = 0; c < columns; ++c)
            table.columnAlignments.append(bounded(2) ? std::optional(ManuscriptTextAlignment::center) : std::nullopt);
        return ManuscriptFormatting::tableToMarkdown(table);
    }

    void insertRuns(RichDocument &document)
    {
        // Each attribute is drawn on its own, so one run can be bold, linked, coloured and code at
        // once, and neighbouring runs can share some attributes and not others.
        const int runs = 1 + bounded(4);
        for (int i = 0; i < runs; ++i) {
            RichAttributes attributes;
            if (bounded(3) == 0)
                attributes.insert(keys::bold, true);
            if (bounded(3) == 0)
                attributes.insert(keys::italic, true);
            if (bounded(6) == 0)
                attributes.insert(keys::strike, true);
            if (bounded(8) == 0)
                attributes.insert(keys::code, true);
            if (bounded(6) == 0)
                attributes.insert(keys::link, QStringLiteral("https://example.com/") + QString::number(bounded(9)));
            if (bounded(6) == 0)
                attributes.insert(keys::color, QStringLiteral("#B42318"));
            if (bounded(6) == 0)
                attributes.insert(keys::background, QStringLiteral("#CDEFD8"));
            // The blanks are added at random, so two runs may touch with no blank between them,
            // and a marker may stand right against a letter or another marker.
            QString text = word();
            if (bounded(3) == 0)
                text = u' ' + text;
            if (bounded(2) == 0)
                text += u' ';
            document.insertText(text, attributes);
        }
    }

    // All the helpers draw from this one generator, so adding, removing or moving a draw changes
    // the documents that the seeds stand for.
    QRandomGenerator _random;
};

// Empty lines before the first line and after the last are not stored.
QString withoutEdgeLines(QString text)
{
    // The size check keeps the last newline, so a document of nothing but empty lines ends as the
    // one empty line the reader gives.
    while (text.startsWith(u'\n') && text.size() > 1)
        text.remove(0, 1);
    // Only a second newline at the end is an empty line; the first one ends the last line with
    // text. For example, "\n\nA\n\n\n" becomes "A\n\n\n" above and "A\n" here.
    while (text.endsWith(QStringLiteral("\n\n")))
        text.chop(1);
    return text;
}

TEST(ZembraRichDocumentCodec, roundTripIsAFixedPointForGeneratedDocuments)
{
    for (quint32 seed = 1; seed <= 400; ++seed) {
        // A new generator for each seed keeps the documents independent, so one seed can be run
        // alone with the same result.
        const RichDocument generated = DocumentGenerator(seed).next();
        // What the editor holds once a text it wrote has been read again.
        const RichDocument document = ZembraRichDocumentCodec::fromMarkdown(ZembraRichDocumentCodec::toMarkdown(generated));
        // The words survive. Empty lines at the edges are not stored, and a
        // line break where Markdown cannot hold one (a level 3 to 6 heading,
        // inline code) becomes a blank.
        auto words = [](QString text) { return text.replace(RichDocument::kLineBreak, u' ').toStdString(); };
        // Only the text is compared with the generated document, because its attributes may
        // rightly change in the first write, such as an indent with no parent item. This check
        // lets the loop go on to the next seed after a failure.
        EXPECT_EQ(words(document.plainText()), words(withoutEdgeLines(generated.normalized().plainText())))
            << "seed " << seed << "\n" << ZembraRichDocumentCodec::toMarkdown(generated).toStdString() << "\n"
            << generated.debugString().toStdString();
        const QString stored = ZembraRichDocumentCodec::toMarkdown(document);
        const RichDocument again = ZembraRichDocumentCodec::fromMarkdown(stored);
        // From here on nothing may change, attributes included, so the comparison starts from the
        // document that was read and not from the generated one. A failure ends the test at that
        // seed.
        ASSERT_EQ(again, document) << "seed " << seed << "\n" << stored.toStdString() << "\n" << generated.debugString().toStdString();
        // The text must settle too, or opening and saving a document without an edit would alter
        // what is stored.
        ASSERT_EQ(ZembraRichDocumentCodec::toMarkdown(again), stored) << "seed " << seed;
    }
}

} // namespace
