// Word paragraphs into sections and stored text, on hand-built packages.
#include "data/exchange/docx_paragraphs.h"
#include "data/exchange/manuscript_exchange.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/errors.h"
#include "exchange/docx_test_package.h"

#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::import_testing;

namespace {

// Builds a package from the body XML and whichever optional parts are given, imports it, and
// renders the sections as one string. The expectations below show its shape: level, title in
// quotes, the word title when the heading is to be printed, newpage when the section opens a page,
// then a bar and the stored text. Text without a heading or title paragraph above it lands in a
// level 1 section called 'Book'. The document's own title is not part of the string, so tests of
// it import directly.
std::string sections(const QString &body, const std::optional<QString> &styles = {},
                     const std::optional<QString> &numbering = {}, const std::optional<QString> &relationships = {})
{
    return describeSections(importDocx(buildDocx({body, styles, numbering, relationships})));
}

// The level goes straight into the style id, so heading(2, ...) gives Heading2. It is not range
// checked, which lets a test ask for Heading9, a style the importer must not take as a heading.
QString heading(int level, const QString &text)
{
    return styledParagraph(QStringLiteral("Heading%1").arg(level), text);
}

// The only run is bold and the paragraph has no style, which is the shape the importer may promote
// to a heading when a document has no styled ones.
QString bold(const QString &text)
{
    return paragraph(run(text, QStringLiteral("<w:b/>")));
}

// Same bold shape with centring added. As the first bold paragraph of a document it can be read as
// the book's title instead of a heading, but only if enough other bold paragraphs follow.
QString centredBold(const QString &text)
{
    return paragraph(run(text, QStringLiteral("<w:b/>")), QStringLiteral("<w:jc w:val=\"center\"/>"));
}

// This is a run, not a paragraph, so it has to be placed inside one. Whether it comes before or
// after the text there decides which section starts the new page.
QString pageBreakRun()
{
    return QStringLiteral("<w:r><w:br w:type=\"page\"/></w:r>");
}

QString emptyParagraph()
{
    return QStringLiteral("<w:p/>");
}

// Numbers the copies from 1 by filling the %1 in the text. A count of zero or less gives an empty
// string.
QString repeated(const QString &text, int count, const QString &separator = {})
{
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << text.arg(i);
    return parts.join(separator);
}

// The first arg() fills %1 and the second fills %2, so the level is passed before the numbering
// instance although the parameters come the other way round. Levels count from zero:
// numbered(text, 1, 1) is the second level of instance 1.
QString numbered(const QString &text, int numId, int level)
{
    return paragraph(run(text), QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr>")
                                    .arg(level)
                                    .arg(numId));
}

// Content means two different things here. Without an alignment it is finished block XML and is
// inserted as it stands, so a cell can hold several paragraphs or a whole table. With an alignment
// it is plain text, which is wrapped in a run inside one aligned paragraph.
QString cell(const QString &content, const QString &alignment = {})
{
    return QStringLiteral("<w:tc>")
        + (alignment.isEmpty() ? content
                               : QStringLiteral("<w:p><w:pPr><w:jc w:val=\"") + alignment
                                     + QStringLiteral("\"/></w:pPr>") + run(content) + QStringLiteral("</w:p>"))
        + QStringLiteral("</w:tc>");
}

// Plain text has to be turned into a paragraph first, because cell() without an alignment expects
// block XML.
QString textCell(const QString &text)
{
    return cell(textParagraph(text));
}

QString row(const QString &cells)
{
    return QStringLiteral("<w:tr>") + cells + QStringLiteral("</w:tr>");
}

QString table(const QString &rows)
{
    return QStringLiteral("<w:tbl><w:tblPr/>") + rows + QStringLiteral("</w:tbl>");
}

} // namespace

// Each styled heading closes the section before it and opens one at its own level. Text ahead of
// the first heading still gets a section, but without a printed title. No styles part is supplied,
// so heading_3 has to be recognised from its id. Heading9 opens nothing, and its text becomes the
// body of the level 3 section above it.
TEST(DocxParagraphs, StyledHeadingsSplitTheDocumentIntoSections)
{
    EXPECT_EQ(sections(textParagraph(QStringLiteral("Before any heading"))
                       + heading(1, QStringLiteral("One")) + textParagraph(QStringLiteral("First."))
                       + heading(2, QStringLiteral("One point one")) + textParagraph(QStringLiteral("Second."))
                       + styledParagraph(QStringLiteral("heading_3"), QStringLiteral("By id alone"))
                       + heading(9, QStringLiteral("Nine is no level"))),
              "1 'Book' | Before any heading\n"
              "1 'One' title | First.\n"
              "2 'One point one' title | Second.\n"
              "3 'By id alone' title | Nine is no level\n");
}

// Some documents use heading styles on ordinary sentences. When more than half of the styled
// headings read like prose, the ones that do are put back into the body while the others remain
// headings. Exactly half is not enough, and neither is a document with too few headings to judge.
TEST(DocxParagraphs, StyledHeadingsThatMostlyReadLikeProseAreDistrusted)
{
    struct Case
    {
        const char *label;
        QStringList headings; // all styled Heading1, in order
        const char *expected;
    };
    // In the first case the six texts ending in a stop fail out of ten, so S1. and S2. become two
    // paragraphs under T1. In the second, four of eight is no majority and S1. keeps a section of
    // its own with empty text. In the last, all three fail, yet three headings are below the
    // number needed for a verdict, so nothing is demoted.
    const Case cases[] = {
        {"six of ten fail: those six become body text",
         {"T1", "S1.", "S2.", "T2", "S3.", "T3", "S4.", "S5.", "T4", "S6."},
         "1 'T1' title | S1.\n\nS2.\n1 'T2' title | S3.\n1 'T3' title | S4.\n\nS5.\n1 'T4' title | S6.\n"},
        {"four of eight fail (exactly half): all stay headings",
         {"T1", "S1.", "T2", "S2.", "T3", "S3.", "T4", "S4."},
         "1 'T1' title | \n1 'S1.' title | \n1 'T2' title | \n1 'S2.' title | \n"
         "1 'T3' title | \n1 'S3.' title | \n1 'T4' title | \n1 'S4.' title | \n"},
        {"three that all fail are too few to judge",
         {"S1.", "S2,", "S3;"},
         "1 'S1.' title | \n1 'S2,' title | \n1 'S3;' title | \n"},
    };
    // The label is attached to any failure inside the loop body, which is what tells the cases
    // apart, since they share the same assertion line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QString body;
        for (const QString &text : c.headings)
            body += heading(1, text);
        EXPECT_EQ(sections(body), c.expected);
    }
}

// Calls the text check directly, without building a package, so that each rule can be tested on a
// single string.
TEST(DocxParagraphs, TextThatLooksLikeAHeading)
{
    struct Case
    {
        // UTF-16 literals keep the dashes and ballot boxes independent of the compiler's narrow
        // character set. QString::fromUtf16 reads them up to the terminating zero.
        const char16_t *text;
        bool looks;
    };
    // A closing stop, comma or semicolon rules a text out, but a question mark does not. A clock
    // time fails only if it is the whole text with one or two digits before the colon: 9:30 and
    // 12:05:59 fail, while 123:45 and 9:30 a.m pass. A dash or ballot box counts against a text at
    // its start, as in a list item or line of dialogue, but a box at the end is harmless.
    const Case cases[] = {
        {u"Chapter One", true},      {u"", false},          {u"Ends with a stop.", false},
        {u"A list,", false},         {u"Semi;", false},     {u"Why?", true},
        {u"9:30", false},            {u"12:05:59", false},  {u"123:45", true},
        {u"9:30 a.m", true},         {u"\u2014 Said he", false}, {u"\u2013 dash", false},
        {u"- item", false},          {u"\u2611 done", false}, {u"Item \u2610", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detail::docxTextLooksLikeHeading(QString::fromUtf16(c.text)), c.looks) << QString::fromUtf16(c.text).toStdString();
    // Pins the length limit from both sides: 100 characters still pass and 101 do not.
    EXPECT_TRUE(detail::docxTextLooksLikeHeading(QString(100, u'x')));
    EXPECT_FALSE(detail::docxTextLooksLikeHeading(QString(101, u'x')));
}

// Bold paragraphs are a fallback for documents without heading styles, and three conditions guard
// it: no styled heading in the document, a minimum number of bold paragraphs, and bold ones being
// rare among the non-empty paragraphs. Those promoted become level 2 sections. If a condition
// fails, all of them stay in the body with their bold markers.
TEST(DocxParagraphs, ShortBoldParagraphsBecomeHeadingsOnlyWhenTheDocumentHasNoStyledOnes)
{
    const QString body = repeated(QStringLiteral("Body paragraph %1 goes on."), 2, QStringLiteral("|"));
    // Gives one plain paragraph per text. The number of texts matters in the cases below, because
    // it sets how dense the bold paragraphs are.
    auto paragraphs = [](const QStringList &texts) {
        QString xml;
        for (const QString &text : texts)
            xml += textParagraph(text);
        return xml;
    };
    struct Case
    {
        const char *label;
        QString body;
        const char *expected;
    };
    // One third is still sparse enough: 2 bold of 6 and 3 of 9 are promoted, while 2 of 5 and 3 of
    // 8 are not. The case with a styled heading has 2 bold of 7, which would pass on density, so
    // only the heading can be what turns promotion off. Adding or removing a filler paragraph can
    // therefore move a case across the limit and change what it tests.
    const Case cases[] = {
        {"two among six non-empty paragraphs",
         bold(QStringLiteral("Part A")) + paragraphs({QStringLiteral("a1"), QStringLiteral("a2")})
             + bold(QStringLiteral("Part B")) + paragraphs({QStringLiteral("b1"), QStringLiteral("b2")}),
         "2 'Part A' title | a1\n\na2\n2 'Part B' title | b1\n\nb2\n"},
        {"two among five are too dense",
         bold(QStringLiteral("Part A")) + paragraphs({QStringLiteral("a1"), QStringLiteral("a2")})
             + bold(QStringLiteral("Part B")) + paragraphs({QStringLiteral("b1")}),
         "1 'Book' | **Part A**\n\na1\n\na2\n\n**Part B**\n\nb1\n"},
        {"a styled heading anywhere turns them off",
         bold(QStringLiteral("Part A")) + paragraphs({QStringLiteral("a1"), QStringLiteral("a2")})
             + bold(QStringLiteral("Part B")) + paragraphs({QStringLiteral("b1")}) + heading(1, QStringLiteral("H"))
             + paragraphs({QStringLiteral("h1")}),
         "1 'Book' | **Part A**\n\na1\n\na2\n\n**Part B**\n\nb1\n1 'H' title | h1\n"},
        {"a centred first one is the title and three are needed, among nine",
         centredBold(QStringLiteral("My Book")) + bold(QStringLiteral("One"))
             + paragraphs({QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3")})
             + bold(QStringLiteral("Two")) + paragraphs({QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}),
         "2 'One' title | o1\n\no2\n\no3\n2 'Two' title | t1\n\nt2\n\nt3\n"},
        {"a centred first one among eight is not enough",
         centredBold(QStringLiteral("My Book")) + bold(QStringLiteral("One"))
             + paragraphs({QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3")})
             + bold(QStringLiteral("Two")) + paragraphs({QStringLiteral("t1"), QStringLiteral("t2")}),
         "1 'Book' | <!-- zembra-align:center -->**My Book**\n\n**One**\n\no1\n\no2\n\no3\n\n**Two**\n\nt1\n\nt2\n"},
        {"partly bold, numbered or closing with a stop is no manual heading",
         paragraph(run(QStringLiteral("Half ")) + run(QStringLiteral("bold"), QStringLiteral("<w:b/>")))
             + paragraph(run(QStringLiteral("Item"), QStringLiteral("<w:b/>")),
                         QStringLiteral("<w:numPr><w:numId w:val=\"1\"/></w:numPr>"))
             + bold(QStringLiteral("A sentence.")) + paragraphs({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}),
         "1 'Book' | Half **bold**\n\n**Item**\n\n**A sentence.**\n\nx\n\ny\n\nz\n"},
    };
    Q_UNUSED(body);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sections(c.body), c.expected);
    }
    // The title of the centred case.
    const ManuscriptDocument document = importDocx(buildDocx({cases[3].body, {}, {}, {}}));
    // The rendered sections leave out the document title, so this case is imported again to read
    // it. The index 3 means the case with nine paragraphs, so a case inserted above that one has
    // to shift it.
    EXPECT_EQ(document.title, QStringLiteral("My Book"));
}

// A title paragraph supplies the document's title and makes no section, provided nothing has come
// before it. Once there is content, the same style is just body text, so the second one, Again,
// ends up as a paragraph under One.
TEST(DocxParagraphs, TheTitleParagraphNamesTheDocumentOnlyBeforeAnyContent)
{
    // Declares a style whose id is BookTitle and whose name is Book title, neither being the plain
    // Title used in the first import.
    const QString styles = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"BookTitle\"><w:name w:val=\"Book title\"/></w:style>");
    ManuscriptDocument document = importDocx(buildDocx(
        {styledParagraph(QStringLiteral("Title"), QStringLiteral("The Long Road")) + heading(1, QStringLiteral("One"))
             + textParagraph(QStringLiteral("Text")) + styledParagraph(QStringLiteral("Title"), QStringLiteral("Again")),
         {}, {}, {}}));
    EXPECT_EQ(document.title, QStringLiteral("The Long Road"));
    EXPECT_EQ(describeSections(document), "1 'One' title | Text\n\nAgain\n");

    // A title style found by its name; the text before the first heading is
    // a section named after the title, whose title is not printed.
    document = importDocx(buildDocx({styledParagraph(QStringLiteral("BookTitle"), QStringLiteral("Named"))
                                         + textParagraph(QStringLiteral("Preface")),
                                     styles, {}, {}}));
    EXPECT_EQ(document.title, QStringLiteral("Named"));
    EXPECT_EQ(describeSections(document), "1 'Named' | Preface\n");

    // Only a title and nothing else: there is nothing to import.
    EXPECT_THROW(importDocx(buildDocx({styledParagraph(QStringLiteral("Title"), QStringLiteral("Alone")), {}, {}, {}})),
                 FormatError);
}

// A page break is remembered until the next heading, which then starts on a new page. Empty
// paragraphs and tables leave it pending, but a body paragraph with text cancels it, because the
// break then fell inside the section and not at its end.
TEST(DocxParagraphs, PageBreaksCarryToTheNextHeading)
{
    struct Case
    {
        const char *label;
        QString body;
        const char *expected;
    };
    // Position inside the paragraph decides whose break it is. In the fourth case the break stands
    // before the text of Two, so Two opens the page. In Three it stands after the text, so Three
    // stays on its page and Four gets the new one. In the last case the title paragraph makes no
    // section, yet its break still reaches the first heading.
    const Case cases[] = {
        {"a break at the end of a chapter, across empty paragraphs and a table",
         heading(1, QStringLiteral("One")) + paragraph(run(QStringLiteral("Last words.")) + pageBreakRun())
             + emptyParagraph() + table(row(textCell(QStringLiteral("cell")))) + emptyParagraph()
             + heading(1, QStringLiteral("Two")),
         "1 'One' title | Last words.\n\n| cell |\n| --- |\n1 'Two' title newpage | \n"},
        {"a body paragraph in between cancels it",
         heading(1, QStringLiteral("One")) + paragraph(run(QStringLiteral("Last.")) + pageBreakRun())
             + textParagraph(QStringLiteral("More")) + heading(1, QStringLiteral("Two")),
         "1 'One' title | Last.\n\nMore\n1 'Two' title | \n"},
        {"a break in an empty paragraph, and page-break-before on the heading",
         heading(1, QStringLiteral("One")) + paragraph(pageBreakRun()) + heading(1, QStringLiteral("Two"))
             + textParagraph(QStringLiteral("x"))
             + paragraph(run(QStringLiteral("Three")), QStringLiteral("<w:pStyle w:val=\"Heading1\"/><w:pageBreakBefore w:val=\"0\"/>")),
         "1 'One' title | \n1 'Two' title newpage | x\n1 'Three' title newpage | \n"},
        {"a break before a heading's text opens its own page; after its text, the next one's",
         heading(1, QStringLiteral("One")) + textParagraph(QStringLiteral("a"))
             + paragraph(pageBreakRun() + run(QStringLiteral("Two")), QStringLiteral("<w:pStyle w:val=\"Heading1\"/>"))
             + textParagraph(QStringLiteral("b"))
             + paragraph(run(QStringLiteral("Three")) + pageBreakRun(), QStringLiteral("<w:pStyle w:val=\"Heading1\"/>"))
             + heading(1, QStringLiteral("Four")),
         "1 'One' title | a\n1 'Two' title newpage | b\n1 'Three' title | \n1 'Four' title newpage | \n"},
        {"a break after the title paragraph",
         paragraph(run(QStringLiteral("Book Title")) + pageBreakRun(), QStringLiteral("<w:pStyle w:val=\"Title\"/>"))
             + heading(1, QStringLiteral("One")),
         "1 'One' title newpage | \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sections(c.body), c.expected);
    }
}

// Each empty paragraph between two blocks adds two newlines to the usual two, so the two between a
// and b give 2 + 2 * 2 = 6. Empty paragraphs at the start and end of the section are dropped. The
// paragraph holding only a page break does not widen the gap, so b and c are the normal two
// newlines apart.
TEST(DocxParagraphs, EmptyParagraphsWidenTheGapBetweenBlocks)
{
    EXPECT_EQ(sections(emptyParagraph() + emptyParagraph() + textParagraph(QStringLiteral("a")) + emptyParagraph()
                       + emptyParagraph() + textParagraph(QStringLiteral("b")) + paragraph(pageBreakRun())
                       + textParagraph(QStringLiteral("c")) + emptyParagraph()),
              "1 'Book' | a\n\n\n\n\n\nb\n\nc\n");
}

// Word often splits one phrase over several runs, so formatting has to be judged across neighbours
// before any markers are written.
TEST(DocxParagraphs, RunsMergeAndKeepTheirFormatting)
{
    // Only rId5 exists, so the link that uses rId9 has no target to resolve. The parentheses in
    // the address would end a Markdown link early, which is why the expected text has them
    // escaped.
    const QString relationships =
        QStringLiteral("<Relationship Id=\"rId5\" Type=\"hyperlink\" Target=\"https://example.com/a_(b)\" TargetMode=\"External\"/>");
    struct Case
    {
        const char *label;
        QString runs;
        const char *expected;
    };
    // Without merging, the two bold runs would place a closing and an opening marker back to back
    // in the middle of Hello world. Markers must also touch the word itself, so the blanks around
    // it move outside the emphasis. Code that ends in a backtick needs a double fence padded with
    // spaces. In the hyperlink case the blanks come from the runs; the space between the elements
    // is not text. Of the field only the result, 7, is kept and its PAGE instruction is dropped.
    const Case cases[] = {
        {"equal neighbours merge",
         run(QStringLiteral("Hello"), QStringLiteral("<w:b/>")) + run(QStringLiteral(" world"), QStringLiteral("<w:b/>")),
         "**Hello world**"},
        {"white space stays outside emphasis",
         run(QStringLiteral("a")) + run(QStringLiteral(" word "), QStringLiteral("<w:i/>")) + run(QStringLiteral("b")),
         "a *word* b"},
        {"bold italic and strike",
         run(QStringLiteral("both"), QStringLiteral("<w:b/><w:i/>")) + run(QStringLiteral(" "))
             + run(QStringLiteral("gone"), QStringLiteral("<w:strike/>")),
         "***both*** ~~gone~~"},
        {"a Courier run is code", run(QStringLiteral("x = `y`"), QStringLiteral("<w:rFonts w:ascii=\"Courier New\"/>")),
         "`` x = `y` ``"},
        {"colour and shading in upper case; auto adds nothing",
         run(QStringLiteral("red"), QStringLiteral("<w:color w:val=\"ff0000\"/>")) + run(QStringLiteral(" "))
             + run(QStringLiteral("lit"), QStringLiteral("<w:shd w:val=\"clear\" w:fill=\"ffee00\"/>"))
             + run(QStringLiteral(" plain"), QStringLiteral("<w:color w:val=\"auto\"/>")),
         "<!-- zembra-color:#FF0000 -->red<!-- /zembra-color --> "
         "<!-- zembra-background:#FFEE00 -->lit<!-- /zembra-background --> plain"},
        {"a hyperlink by relationship; an anchor is no link",
         QStringLiteral("<w:hyperlink r:id=\"rId5\">") + run(QStringLiteral("site")) + QStringLiteral("</w:hyperlink> ")
             + QStringLiteral("<w:hyperlink w:anchor=\"top\">") + run(QStringLiteral(" top")) + QStringLiteral("</w:hyperlink>")
             + QStringLiteral("<w:hyperlink r:id=\"rId9\">") + run(QStringLiteral(" lost")) + QStringLiteral("</w:hyperlink>"),
         "[site](https://example.com/a_\\(b\\)) top lost"},
        {"tabs and line breaks are text",
         QStringLiteral("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>"), "a\tb\nc"},
        {"tracked insertions count, deletions do not; fields give their result",
         QStringLiteral("<w:ins w:id=\"1\">") + run(QStringLiteral("new ")) + QStringLiteral("</w:ins><w:del w:id=\"2\"><w:r><w:delText>old </w:delText></w:r></w:del>")
             + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
                              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
         "new 7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The fixed start and closing newline are added here, so each case lists only the stored
        // text of the single section. All cases receive the relationships part, though only the
        // hyperlink case refers to it.
        EXPECT_EQ(sections(paragraph(c.runs), {}, {}, relationships), std::string("1 'Book' | ") + c.expected + "\n");
    }
}

TEST(DocxParagraphs, TextReadsBackAsTheSameTextWhateverItHolds)
{
    // Characters Markdown would take as syntax, at the start of a paragraph,
    // inside it and at the edges of emphasis: stored, the text must parse
    // back to exactly the words of the document.
    const QStringList texts{
        QStringLiteral("# Not a heading"),        QStringLiteral("1. Not a list"),
        QStringLiteral("- not a bullet"),         QStringLiteral("> not a quote"),
        QStringLiteral("snake_case and a*b*c"),   QStringLiteral("back\\slash and `ticks`"),
        QStringLiteral("[not](a link) ![nor](an image)"), QStringLiteral("<!-- zembra-align:center -->"),
        QStringLiteral("<b>html</b> &amp; &copy;"), QStringLiteral("~~not struck~~"),
        QStringLiteral("| a | b |"),              QStringLiteral("https://example.com bare"),
        QStringLiteral("---"),                    QStringLiteral("```"),
        QStringLiteral("zembra-image:12"),        QStringLiteral("ends with hashes ##"),
    };
    // The check compares what the stored text means and not how it is escaped, so the escaping may
    // change as long as the parser still gives the words back.
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Plain text puts the characters at the very start of the paragraph, while bold and
        // coloured italic put them right next to markers, where a stray asterisk or bracket could
        // join the marker. With sixteen texts that makes 48 imports.
        for (const QString &properties : {QString(), QStringLiteral("<w:b/>"), QStringLiteral("<w:i/><w:color w:val=\"00FF00\"/>")}) {
            const ManuscriptDocument document = importDocx(buildDocx({paragraph(run(text, properties)), {}, {}, {}}));
            // ASSERT and not EXPECT, because the next line reads the first section and would index
            // an empty container if there were none. The block count below is asserted for the
            // same reason.
            ASSERT_EQ(document.sections.size(), 1u);
            const QList<ManuscriptBlock> blocks = ManuscriptFormatting::parse(document.sections[0].text);
            ASSERT_EQ(blocks.size(), 1) << document.sections[0].text.toStdString();
            // One block is not proof enough: a misread hash or dash would also give a single
            // block, but a heading or list item instead of a paragraph.
            EXPECT_EQ(blocks[0].type, ManuscriptBlockType::paragraph) << document.sections[0].text.toStdString();
            // plainText() leaves out the emphasis and colour that two of the variants add, so all
            // three compare with the same bare words.
            EXPECT_EQ(blocks[0].plainText().toStdString(), text.toStdString()) << document.sections[0].text.toStdString();
        }
    }
}

// Named paragraph styles choose the kind of block, and the paragraph's alignment is stored as a
// marker in front of its text.
TEST(DocxParagraphs, BlockStylesAndAlignment)
{
    struct Case
    {
        const char *label;
        QString body;
        const char *expected;
    };
    // Inside the quote the alignment marker follows the quote sign. The callout is ordinary text
    // and gets its asterisks escaped, whereas code is kept literally and loses its bold; its fence
    // needs four backticks because the text contains three. A divider's own characters are
    // discarded. Word's value both means justify, and an alignment that is not recognised leaves
    // the paragraph unmarked. The text box adds its words to the paragraph around it and opens no
    // block.
    const Case cases[] = {
        {"quote with its alignment",
         paragraph(run(QStringLiteral("Said.")), QStringLiteral("<w:pStyle w:val=\"Quote\"/><w:jc w:val=\"right\"/>")),
         "> <!-- zembra-align:right -->Said."},
        {"important callout", styledParagraph(QStringLiteral("Important"), QStringLiteral("Mind *this*")),
         "> [!IMPORTANT]\n> Mind \\*this\\*"},
        {"code keeps its text and outgrows backtick runs inside it",
         paragraph(run(QStringLiteral("a ``` b"), QStringLiteral("<w:b/>")), QStringLiteral("<w:pStyle w:val=\"Code\"/>")),
         "````\na ``` b\n````"},
        {"divider", styledParagraph(QStringLiteral("Divider"), QStringLiteral("* * *")), "---"},
        {"centred and justified body paragraphs",
         paragraph(run(QStringLiteral("Centre")), QStringLiteral("<w:jc w:val=\"center\"/>"))
             + paragraph(run(QStringLiteral("Both")), QStringLiteral("<w:jc w:val=\"both\"/>"))
             + paragraph(run(QStringLiteral("Odd")), QStringLiteral("<w:jc w:val=\"mystery\"/>")),
         "<!-- zembra-align:center -->Centre\n\n<!-- zembra-align:justify -->Both\n\nOdd"},
        {"paragraphs inside content controls are blocks; text boxes stay inside their paragraph",
         QStringLiteral("<w:sdt><w:sdtContent>") + textParagraph(QStringLiteral("In a control"))
             + QStringLiteral("</w:sdtContent></w:sdt>")
             + paragraph(run(QStringLiteral("Outer ")) + QStringLiteral("<w:r><w:pict><w:txbxContent>")
                         + textParagraph(QStringLiteral("boxed")) + QStringLiteral("</w:txbxContent></w:pict></w:r>")),
         "In a control\n\nOuter boxed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sections(c.body), std::string("1 'Book' | ") + c.expected + "\n");
    }
}

// List items are recognised in three ways: through Word's numbering definitions, through the
// ZembraBullet and ZembraNumber styles, and through a bullet character typed at the start of a
// paragraph.
TEST(DocxParagraphs, ListsFromWordNumberingTheWritersStylesAndBulletCharacters)
{
    // Instance 1 points to a list numbered from 3 whose second level is bulleted, and instance 2
    // to one with three bulleted levels. Instance 9, used below, is left undefined on purpose by
    // the case on unknown numbering.
    const QString numbering = QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl><w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>");
    struct Case
    {
        const char *label;
        QString body;
        const char *expected;
    };
    // The nested bullet does not reset its parent, so the numbers run 3, then 4, and a paragraph
    // in between does not reset them either. An item with no parent above it is written without
    // indent, since four leading spaces would read as a code block: levels 1, 2 and 0 come out as
    // 0, 1 and 0 indents. A number typed in the text wins in the ZembraNumber styles, with 1 as
    // the default. Level 4000000000 exceeds a signed 32-bit integer and ends up just one step
    // below its predecessor.
    const Case cases[] = {
        {"a numbered list starting at 3 with a bulleted second level",
         numbered(QStringLiteral("three"), 1, 0) + numbered(QStringLiteral("sub"), 1, 1) + numbered(QStringLiteral("four"), 1, 0),
         "3. three\n\n    - sub\n\n4. four"},
        {"counters carry on after other text",
         numbered(QStringLiteral("a"), 1, 0) + textParagraph(QStringLiteral("between")) + numbered(QStringLiteral("b"), 1, 0),
         "3. a\n\nbetween\n\n4. b"},
        {"a list that starts one level down is not turned into code",
         textParagraph(QStringLiteral("Intro")) + numbered(QStringLiteral("deep"), 2, 1) + numbered(QStringLiteral("deeper"), 2, 2)
             + numbered(QStringLiteral("top"), 2, 0),
         "Intro\n\n- deep\n\n    - deeper\n\n- top"},
        {"an unknown numbering instance is an ordinary paragraph", numbered(QStringLiteral("plain"), 9, 0), "plain"},
        {"the writer's own list styles",
         styledParagraph(QStringLiteral("ZembraBullet0"), QStringLiteral("\u2022 dot"))
             + styledParagraph(QStringLiteral("ZembraBullet1"), QStringLiteral("inner"))
             + styledParagraph(QStringLiteral("ZembraNumber0"), QStringLiteral("7) seventh"))
             + styledParagraph(QStringLiteral("ZembraNumber0"), QStringLiteral("no number"))
             + styledParagraph(QStringLiteral("ZembraNumber1"), QStringLiteral("12. twelfth")),
         "- dot\n\n    - inner\n\n7. seventh\n\n1. no number\n\n    12. twelfth"},
        {"a huge level in the writer's style is capped",
         styledParagraph(QStringLiteral("ZembraBullet0"), QStringLiteral("a"))
             + styledParagraph(QStringLiteral("ZembraBullet4000000000"), QStringLiteral("b")),
         "- a\n\n    - b"},
        {"a paragraph beginning with a bullet character", textParagraph(QStringLiteral("\u2022 typed bullet")),
         "- typed bullet"},
        {"a number that is text, not a list, is escaped", textParagraph(QStringLiteral("2024. A year")), "2024\\. A year"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sections(c.body, {}, numbering), std::string("1 'Book' | ") + c.expected + "\n");
    }
}

// Pipe tables need a header and one line per row, so the first Word row becomes the header and
// everything inside a cell has to be flattened to a single line.
TEST(DocxParagraphs, TablesBecomePipeTables)
{
    struct Case
    {
        const char *label;
        QString body;
        const char *expected;
    };
    // The separator row takes its colons from the cells of the first row, and plain dashes mean no
    // alignment was given. The row with one cell is padded with two empty ones to match the three
    // columns. In the crowded cell, the paragraphs, the line break and the nested table each turn
    // into a break tag, and the empty paragraph adds none. A table without cells leaves no blank
    // gap behind.
    const Case cases[] = {
        {"one row gives a header and a separator",
         table(row(textCell(QStringLiteral("a")) + textCell(QStringLiteral("b")))), "| a | b |\n| --- | --- |"},
        {"alignments come from the first row; short rows are padded",
         table(row(cell(QStringLiteral("L"), QStringLiteral("left")) + cell(QStringLiteral("C"), QStringLiteral("center"))
                   + cell(QStringLiteral("R"), QStringLiteral("right")))
               + row(textCell(QStringLiteral("only")))),
         "| L | C | R |\n| :--- | :---: | ---: |\n| only |  |  |"},
        {"pipes are escaped; paragraphs and line breaks become <br>; nested tables count",
         table(row(cell(textParagraph(QStringLiteral("x|y")) + emptyParagraph()
                        + paragraph(QStringLiteral("<w:r><w:t>one</w:t><w:br/><w:t>two</w:t></w:r>"))
                        + table(row(textCell(QStringLiteral("inner")))))
                   + textCell(QStringLiteral("*b*")))),
         "| x\\|y<br>one<br>two<br>inner | \\*b\\* |\n| --- | --- |"},
        {"a table whose rows have no cells adds nothing",
         textParagraph(QStringLiteral("before")) + table(QStringLiteral("<w:tr/><w:tr></w:tr>")), "before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sections(c.body), std::string("1 'Book' | ") + c.expected + "\n");
    }
}

// Having XML in the body is not the same as having content: empty paragraphs, a lone page break,
// rows without cells and runs of white space must all be refused like an empty body.
TEST(DocxParagraphs, ADocumentWithoutTextIsRefused)
{
    for (const QString &body : {QString(), emptyParagraph() + paragraph(pageBreakRun()),
                                table(QStringLiteral("<w:tr/>")), paragraph(run(QStringLiteral(" \t ")))}) {
        SCOPED_TRACE(body.toStdString());
        // A manual try is used because the message is checked as well as the type. ADD_FAILURE
        // does not end the test, so the remaining bodies are still tried.
        try {
            importDocx(buildDocx({body, {}, {}, {}}));
            ADD_FAILURE() << "no error";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message().toStdString(), "The imported document has no sections.");
        }
    }
    // A heading alone is a section, even without text.
    EXPECT_EQ(sections(heading(1, QStringLiteral("Only a heading"))), "1 'Only a heading' title | \n");
}

// Eighty tables are nested, each in the first cell of the next, to show that depth neither loses
// text nor repeats it. Were a level to collect its nested text twice, the repetition would double
// at every step outwards.
TEST(DocxParagraphs, DeeplyNestedTablesGiveTheirTextOnce)
{
    QString nested = textParagraph(QStringLiteral("deep"));
    // Every round wraps the result so far and puts its own number in the second cell, so the
    // outermost table carries 79.
    for (int depth = 0; depth < 80; ++depth)
        nested = table(row(cell(nested) + textCell(QString::number(depth))));
    QStringList inner{QStringLiteral("deep")};
    // Stops at 78, because 79 sits in the second column of the outermost table. The first cell
    // therefore holds deep followed by 0 to 78 in document order, which is 80 pieces.
    for (int depth = 0; depth < 79; ++depth)
        inner << QString::number(depth);
    EXPECT_EQ(sections(nested),
              "1 'Book' | | " + inner.join(QStringLiteral("<br>")).toStdString() + " | 79 |\n| --- | --- |\n");
}
