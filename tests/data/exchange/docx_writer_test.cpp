/*
 * Exports small manuscripts to Word packages and checks the XML that comes out. Each test builds a
 * ManuscriptDocument, most of them through documentWith, and unpacks the exported bytes into
 * entries and parsed XML trees. The checks then walk those trees by element name, often comparing
 * whole lists of child names, because order matters in this format as much as presence. Expected
 * sizes are in the units of the format: twips, half-points and EMU.
 */
#include "data/exchange/export_text.h"
#include "data/exchange/manuscript_exchange.h"
#include "export_test_support.h"

#include <QHash>
#include <QSet>

namespace zembra::testing {
namespace {

// An unpacked export. paragraphs() and body() hand out pointers and references into the document
// tree, so the package must outlive them and must not be reassigned while they are in use.
struct DocxPackage
{
    std::vector<ZipEntry> entries;
    XmlElement document; // pseudo root of word/document.xml
    XmlElement relationships;

    // The parsed tree has a pseudo root, so its first child is w:document and the body sits one
    // level below that.
    const XmlElement &body() const { return *document.children.at(0).child(QStringLiteral("w:body")); }
    std::vector<const XmlElement *> paragraphs() const { return body().all(QStringLiteral("w:p")); }
};

// Exports, unzips and parses in one step. Each .xml and .rels entry goes through parseXml, even
// those whose tree is thrown away, so each test using this helper also covers the parts it does
// not look at.
DocxPackage exportDocx(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate = ManuscriptTemplate::manuscript)
{
    DocxPackage package;
    package.entries = readZip(ManuscriptExchange::exportDocx(document, manuscriptTemplate));
    for (const ZipEntry &entry : package.entries) {
        if (entry.name.endsWith(QLatin1String(".xml")) || entry.name.endsWith(QLatin1String(".rels")))
            parseXml(entry.data); // every XML part is well-formed
    }
    package.document = parseXml(entryData(package.entries, QStringLiteral("word/document.xml")));
    package.relationships = parseXml(entryData(package.entries, QStringLiteral("word/_rels/document.xml.rels")));
    return package;
}

// The title is fixed and there are no images or cover; tests that need them set the fields
// afterwards.
ManuscriptDocument documentWith(std::vector<ManuscriptSection> sections)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Book");
    document.sections = std::move(sections);
    return document;
}

// Returns an empty string both when w:pPr is missing and when it names no style, which is how the
// tests recognise plain body text.
QString paragraphStyle(const XmlElement &paragraph)
{
    const XmlElement *properties = paragraph.child(QStringLiteral("w:pPr"));
    const XmlElement *style = properties ? properties->child(QStringLiteral("w:pStyle")) : nullptr;
    return style ? style->attribute(QStringLiteral("w:val")) : QString();
}

// Looks only at whether the element is present; a w:val on it would be ignored.
bool breaksPage(const XmlElement &paragraph)
{
    const XmlElement *properties = paragraph.child(QStringLiteral("w:pPr"));
    return properties && properties->child(QStringLiteral("w:pageBreakBefore"));
}

TEST(DocxWriterTest, PackagePartsAndContentTypes)
{
    ManuscriptDocument document = documentWith({section(QStringLiteral("One"), QStringLiteral("Text."))});
    DocxPackage plain = exportDocx(document);
    EXPECT_EQ(entryNames(plain.entries),
              (QStringList{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                           "word/document.xml", "word/styles.xml"}));
    // XML parts are expected to be compressed, in contrast to the picture entry checked further
    // down.
    for (const ZipEntry &entry : plain.entries)
        EXPECT_EQ(entry.compression, ZIP_CM_DEFLATE) << entry.name.toStdString();
    const QByteArray types = entryData(plain.entries, QStringLiteral("[Content_Types].xml"));
    // Without images, no picture type may be declared.
    EXPECT_FALSE(types.contains("Extension=\"png\"") || types.contains("Extension=\"jpg\""));
    EXPECT_EQ(entryData(plain.entries, QStringLiteral("_rels/.rels")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
              "  <Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/>\n"
              "</Relationships>\n");
    // Here the root element follows the XML declaration directly, while the relationships part
    // above has a line break between them.
    EXPECT_TRUE(entryData(plain.entries, QStringLiteral("word/document.xml"))
                    .startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "));

    // Images are named and declared after what their bytes are: a GIF stays a
    // GIF whatever MIME type was stored with it, and a WebP becomes a PNG.
    document.images = {{7, imageAsset(7, imageBytes("PNG"), QStringLiteral("image/png"))},
                       {3, imageAsset(3, imageBytes("JPEG"), QStringLiteral("image/jpeg"))},
                       {9, imageAsset(9, gifBytes(), QStringLiteral("image/png"), 1, 1)},
                       {4, imageAsset(4, imageBytes("WEBP"), QStringLiteral("image/webp"))},
                       {5, imageAsset(5, QByteArray("not an image"), QStringLiteral("image/png"))}};
    const DocxPackage withImages = exportDocx(document);
    // Skips the five fixed parts checked above. Five images went in but four come out: the bytes
    // of image 5 are no picture, so it gets no entry. The order is that of document.images (7, 3,
    // 9, 4), not that of the ids.
    EXPECT_EQ(entryNames(withImages.entries).mid(5),
              (QStringList{"word/media/image-7.png", "word/media/image-3.jpg", "word/media/image-9.gif",
                           "word/media/image-4.png"}));
    EXPECT_EQ(entryData(withImages.entries, QStringLiteral("word/media/image-7.png")), document.images[0].second.data);
    EXPECT_EQ(withImages.entries[5].compression, ZIP_CM_STORE); // image data is compressed already
    // The eight-byte PNG signature starts with 0x89 and "PNG", so this shows that the WebP bytes
    // were really converted and not just renamed.
    EXPECT_TRUE(entryData(withImages.entries, QStringLiteral("word/media/image-4.png")).startsWith("\x89PNG"));
    const XmlElement typesXml = parseXml(entryData(withImages.entries, QStringLiteral("[Content_Types].xml")));
    QStringList defaults;
    for (const XmlElement *element : typesXml.all(QStringLiteral("Default")))
        defaults << element->attribute(QStringLiteral("Extension")) + u'=' + element->attribute(QStringLiteral("ContentType"));
    // Each type is declared once, although images 7 and 4 are both PNG. The order does not follow
    // the images either: the PNG came first in the document, yet jpg is listed before it.
    EXPECT_EQ(defaults, (QStringList{"rels=application/vnd.openxmlformats-package.relationships+xml",
                                     "xml=application/xml", "jpg=image/jpeg", "png=image/png", "gif=image/gif"}));
    QStringList relationships;
    for (const XmlElement *element : withImages.relationships.all(QStringLiteral("Relationship")))
        relationships << element->attribute(QStringLiteral("Id")) + u'>' + element->attribute(QStringLiteral("Target"));
    // Ids are built from the image id and so match the media names. Image 5 has no relationship,
    // just as it has no entry.
    EXPECT_EQ(relationships, (QStringList{"rId1>styles.xml", "rIdImage7>media/image-7.png", "rIdImage3>media/image-3.jpg",
                                          "rIdImage9>media/image-9.gif", "rIdImage4>media/image-4.png"}));
}

TEST(DocxWriterTest, StylesFollowTheTemplateInSchemaOrder)
{
    // Sizes are in half-points, so "24" is 12 pt and "19" is 9.5 pt. With the line rule "auto",
    // line counts 240ths of a line: 480 is double spacing, 300 is 1.25 lines and 240 is single.
    struct Case
    {
        ManuscriptTemplate manuscriptTemplate;
        QString normalSize, line, captionSize;
    };
    for (const Case &c : {Case{ManuscriptTemplate::manuscript, "24", "480", "22"},
                          Case{ManuscriptTemplate::classic, "22", "300", "20"},
                          Case{ManuscriptTemplate::compact, "19", "240", "17"}}) {
        // Names the template in failure messages, since the same checks run three times.
        SCOPED_TRACE(enumName(c.manuscriptTemplate).toStdString());
        const auto entries = readZip(ManuscriptExchange::exportDocx(documentWith({}), c.manuscriptTemplate));
        const XmlElement styles = parseXml(entryData(entries, QStringLiteral("word/styles.xml")));
        // Points into the styles tree, which therefore has to stay alive for the rest of the loop
        // body.
        QHash<QString, const XmlElement *> byId;
        QStringList ids;
        for (const XmlElement *style : styles.all(QStringLiteral("w:style"))) {
            EXPECT_EQ(style->attributeNames(), (QStringList{"w:type", "w:styleId"}));
            // All three children are expected in each style, even where one has nothing in it, as
            // the check on Quote at the end shows.
            EXPECT_EQ(style->childNames(), (QStringList{"w:name", "w:pPr", "w:rPr"}));
            ids << style->attribute(QStringLiteral("w:styleId"));
            byId.insert(ids.back(), style);
        }
        EXPECT_EQ(ids.mid(0, 12), (QStringList{"Normal", "Title", "Heading1", "Heading2", "Heading3", "Heading4",
                                               "Heading5", "Heading6", "Quote", "Important", "Code", "Divider"}));
        EXPECT_EQ(ids.mid(12, 4), (QStringList{"ImageCaption", "ZembraBullet0", "ZembraNumber0", "ZembraBullet1"}));
        // 13 named styles, from Normal to ImageCaption, plus a bullet and a number style for each
        // of nine list levels: 13 + 2 × 9 = 31.
        EXPECT_EQ(ids.size(), 31);
        // Looking up an id that is not in the hash gives a null pointer, which is followed at
        // once, so only defined style ids may be passed.
        const auto size = [&](const QString &id) {
            return byId[id]->child(QStringLiteral("w:rPr"))->child(QStringLiteral("w:sz"))->attribute(QStringLiteral("w:val"));
        };
        EXPECT_EQ(size(QStringLiteral("Normal")), c.normalSize);
        EXPECT_EQ(size(QStringLiteral("ZembraNumber8")), c.normalSize);
        EXPECT_EQ(size(QStringLiteral("ImageCaption")), c.captionSize);
        // Heading sizes stay put while the body size changes: 13 pt in all three templates.
        EXPECT_EQ(size(QStringLiteral("Heading3")), "26");
        // Body text and list items share the line spacing, so that the
        // paragraph after a list has the space above it that paragraphs have.
        for (const QString id : {"Normal", "ZembraBullet0", "ZembraNumber0", "ZembraBullet8", "ZembraNumber8"}) {
            SCOPED_TRACE(id.toStdString());
            const XmlElement *spacing = byId[id]->child(QStringLiteral("w:pPr"))->child(QStringLiteral("w:spacing"));
            ASSERT_NE(spacing, nullptr);
            EXPECT_EQ(spacing->attribute(QStringLiteral("w:line")), c.line);
            EXPECT_EQ(spacing->attribute(QStringLiteral("w:lineRule")), "auto");
        }
        // Style ids count levels from 0 but the display names count from 1, so level 8 reads as 9.
        EXPECT_EQ(byId["ZembraBullet8"]->child(QStringLiteral("w:name"))->attribute(QStringLiteral("w:val")),
                  "Zembra bullet level 9");
        // Children in the order the schema requires.
        EXPECT_EQ(byId["Important"]->child(QStringLiteral("w:pPr"))->childNames(), (QStringList{"w:shd", "w:ind"}));
        EXPECT_EQ(byId["Code"]->child(QStringLiteral("w:rPr"))->childNames(), (QStringList{"w:rFonts", "w:sz"}));
        EXPECT_EQ(byId["ImageCaption"]->child(QStringLiteral("w:rPr"))->childNames(), (QStringList{"w:i", "w:sz"}));
        EXPECT_EQ(byId["Title"]->child(QStringLiteral("w:pPr"))->childNames(), (QStringList{"w:jc"}));
        // The w:pPr element is there but holds nothing.
        EXPECT_TRUE(byId["Quote"]->child(QStringLiteral("w:pPr"))->children.empty());
    }
}

TEST(DocxWriterTest, SectionsTitlesAndPageBreaks)
{
    // The last three arguments are the level, whether the title is printed and whether the section
    // starts a new page. The sections give 2 + 2 + 1 + 1 = 6 paragraphs: title and text, break and
    // text, title alone, text alone.
    const DocxPackage package = exportDocx(documentWith({
        section(QStringLiteral("Zero"), QStringLiteral("A."), 0, true, true),
        section(QStringLiteral("Untitled"), QStringLiteral("B."), 2, false, true),
        section(QStringLiteral("Follows"), QStringLiteral("  \n "), 9, true, false),
        section(QStringLiteral("Hidden"), QStringLiteral("C."), 1, false, false),
    }));
    const auto paragraphs = package.paragraphs();
    ASSERT_EQ(paragraphs.size(), 6u);
    // Level 0 has no heading style of its own and is raised to level 1, the counterpart of level 9
    // being lowered to 6 below.
    EXPECT_EQ(paragraphStyle(*paragraphs[0]), "Heading1");
    EXPECT_TRUE(breaksPage(*paragraphs[0]));
    EXPECT_EQ(paragraphs[0]->allText(), "Zero");
    EXPECT_EQ(paragraphs[1]->allText(), "A.");
    // No title but a new page: one empty paragraph carrying the break.
    EXPECT_TRUE(breaksPage(*paragraphs[2]));
    EXPECT_EQ(paragraphStyle(*paragraphs[2]), "");
    // The break paragraph still carries a run after its properties.
    EXPECT_EQ(paragraphs[2]->childNames(), (QStringList{"w:pPr", "w:r"}));
    EXPECT_EQ(paragraphs[3]->allText(), "B.");
    // A blank text adds only the title; level 9 prints as level 6.
    EXPECT_EQ(paragraphStyle(*paragraphs[4]), "Heading6");
    EXPECT_FALSE(breaksPage(*paragraphs[4]));
    EXPECT_EQ(paragraphs[5]->allText(), "C.");

    const XmlElement *sectionProperties = package.body().child(QStringLiteral("w:sectPr"));
    ASSERT_NE(sectionProperties, nullptr);
    // The schema wants the section properties as the last child of the body.
    EXPECT_EQ(package.body().children.back().name, "w:sectPr");
    const XmlElement *margins = sectionProperties->child(QStringLiteral("w:pgMar"));
    EXPECT_EQ(margins->attributeNames(),
              (QStringList{"w:top", "w:right", "w:bottom", "w:left", "w:header", "w:footer", "w:gutter"}));
    // 1701 twips are 3 cm, at about 567 twips per centimetre. The page height of 16838 is that of
    // A4, and the 1134 of the compact template is 2 cm.
    EXPECT_EQ(margins->attribute(QStringLiteral("w:left")), "1701");
    EXPECT_EQ(sectionProperties->child(QStringLiteral("w:pgSz"))->attribute(QStringLiteral("w:h")), "16838");
    const DocxPackage compact = exportDocx(documentWith({}), ManuscriptTemplate::compact);
    EXPECT_EQ(compact.body().child(QStringLiteral("w:sectPr"))->child(QStringLiteral("w:pgMar"))->attribute(QStringLiteral("w:top")),
              "1134");
}

// Compares the headings as printed with the outline the fixture expects. Section titles and
// headings inside the text both use Heading styles, so one pass in document order collects the two
// kinds, and repeated titles stay separate entries.
TEST(DocxWriterTest, TextHeadingsRankBelowTheirSectionTitle)
{
    const HeadingLevelsFixture fixture = headingLevelsFixture();
    const DocxPackage package = exportDocx(fixture.document);
    const XmlElement styles = parseXml(entryData(package.entries, QStringLiteral("word/styles.xml")));
    QSet<QString> defined;
    for (const XmlElement *style : styles.all(QStringLiteral("w:style")))
        defined.insert(style->attribute(QStringLiteral("w:styleId")));

    std::vector<std::pair<QString, int>> printed;
    for (const XmlElement *paragraph : package.paragraphs()) {
        const QString style = paragraphStyle(*paragraph);
        if (!style.startsWith(QLatin1String("Heading")))
            continue;
        // A paragraph that names a style missing from styles.xml would lose its heading look in
        // the word processor, so each name used must be defined.
        EXPECT_TRUE(defined.contains(style)) << style.toStdString();
        // "Heading" has seven letters, so mid(7) of "Heading3" leaves "3", the level.
        printed.emplace_back(paragraph->allText(), style.mid(7).toInt());
    }
    EXPECT_EQ(printed, fixture.outline);
}

// Covers both ways of leaving the cover page. A section that does not start a page needs a
// separate break paragraph after the cover; one that does must not get a second break, which would
// leave a blank page between them.
TEST(DocxWriterTest, CoverTakesThePageWithoutAnEmptyOneAfterIt)
{
    ManuscriptDocument document = documentWith({section(QStringLiteral("One"), QStringLiteral("![](zembra-image:2)"), 1, true, false)});
    BookImageAsset cover = imageAsset(5, imageBytes("PNG", 400, 300), QStringLiteral("image/png"), 400, 300);
    cover.isCover = true;
    document.cover = cover;
    // The cover is also listed among the images, as in a document that keeps all its pictures
    // together.
    document.images = {{5, cover}, {2, imageAsset(2, imageBytes("PNG"), QStringLiteral("image/png"))}};

    DocxPackage package = exportDocx(document);
    auto paragraphs = package.paragraphs();
    // Cover picture, page break, section title and the picture in the text.
    ASSERT_EQ(paragraphs.size(), 4u);
    // The cover picture (drawing id 1), then the page break, then the title;
    // the first block of the section takes the counter value 2.
    EXPECT_EQ(paragraphs[0]->all(QStringLiteral("wp:docPr")).at(0)->attribute(QStringLiteral("id")), "1");
    EXPECT_TRUE(breaksPage(*paragraphs[1]));
    EXPECT_FALSE(breaksPage(*paragraphs[2]));
    EXPECT_EQ(paragraphs[3]->all(QStringLiteral("wp:docPr")).at(0)->attribute(QStringLiteral("id")), "2");

    // When the first section turns the page itself, its break is the only one.
    document.sections[0].startsOnNewPage = true;
    package = exportDocx(document);
    // The old pointers led into the package that was just replaced, so they have to be fetched
    // again.
    paragraphs = package.paragraphs();
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphStyle(*paragraphs[1]), "Heading1");
    EXPECT_TRUE(breaksPage(*paragraphs[1]));
    // Counts the breaks over all paragraphs, so that an extra one anywhere fails the test and not
    // only one next to the cover.
    int breaks = 0;
    for (const XmlElement *paragraph : paragraphs)
        breaks += breaksPage(*paragraph) ? 1 : 0;
    EXPECT_EQ(breaks, 1);
}

TEST(DocxWriterTest, BlocksListsAndParagraphProperties)
{
    const DocxPackage package = exportDocx(documentWith({section(
        QStringLiteral("T"),
        QStringLiteral("<!-- zembra-align:justify -->Justified\n\n"
                       "####### not a heading\n\n"
                       "## <!-- zembra-align:center -->Sub\n\n"
                       "> Quoted\n\n"
                       "- top\n    - nested\n\n"
                       "3. third\n\n"
                       "```\ncode\n```\n\n"
                       "---\n\n"
                       "> [!IMPORTANT]\n> Note"),
        1, false, false)}));
    const auto paragraphs = package.paragraphs();
    QStringList styles;
    for (const XmlElement *paragraph : paragraphs)
        styles << paragraphStyle(*paragraph);
    // Seven hashes are one too many for a heading, so that line becomes body text. The two-hash
    // heading prints as Heading3 because it sits in a level 1 section (1 + 2 = 3), even though
    // that section's title is hidden. The marker line of the important block yields no paragraph
    // of its own.
    EXPECT_EQ(styles, (QStringList{"", "", "Heading3", "Quote", "ZembraBullet0", "ZembraBullet1", "ZembraNumber0",
                                   "Code", "Divider", "Important"}));
    // Word's name for justified text is "both".
    EXPECT_EQ(paragraphs[0]->child(QStringLiteral("w:pPr"))->child(QStringLiteral("w:jc"))->attribute(QStringLiteral("w:val")),
              "both");
    // The style name must come first among the paragraph properties.
    EXPECT_EQ(paragraphs[2]->child(QStringLiteral("w:pPr"))->childNames(), (QStringList{"w:pStyle", "w:jc"}));
    // List items: literal marker, hanging indent, ind before jc.
    const XmlElement &nested = *paragraphs[5];
    // The bullet is ordinary text in the paragraph. The property list checked next has no w:numPr,
    // so Word does not number or mark the item itself.
    EXPECT_EQ(nested.allText(), QStringLiteral("\u2022 nested"));
    EXPECT_EQ(nested.child(QStringLiteral("w:pPr"))->childNames(), (QStringList{"w:pStyle", "w:ind"}));
    EXPECT_EQ(nested.child(QStringLiteral("w:pPr"))->child(QStringLiteral("w:ind"))->attribute(QStringLiteral("w:left")), "720");
    // The hanging indent is taken off the first line: the marker starts at 720 - 360 = 360 twips
    // and the wrapped lines at 720.
    EXPECT_EQ(nested.child(QStringLiteral("w:pPr"))->child(QStringLiteral("w:ind"))->attribute(QStringLiteral("w:hanging")), "360");
    // The number comes from the source, so a list that starts at 3 keeps its 3.
    EXPECT_EQ(paragraphs[6]->allText(), "3. third");
    EXPECT_EQ(paragraphs[8]->allText(), "* * *");
}

TEST(DocxWriterTest, RunsCarryOneColourAndSchemaOrderedProperties)
{
    const DocxPackage package = exportDocx(documentWith({section(
        QStringLiteral("T"),
        QStringLiteral("***~~`all`~~***\n\n"
                       "[<!-- zembra-color:#a1b2c3 -->coloured link<!-- /zembra-color -->](https://example.com)\n\n"
                       "<!-- zembra-background:#ffee00 -->marked<!-- /zembra-background -->\n\n"
                       "a  \nb \n\n"
                       "[relative](chapter2.html) and [script](javascript:alert(1))"),
        1, false, false)}));
    const auto runs = package.body().all(QStringLiteral("w:r"));
    // Guards the indexes below; the paragraphs before the last one give a single run each, in
    // source order.
    ASSERT_GE(runs.size(), 5u);
    // The font entry comes from the code mark. The nesting order in the source (bold, italic,
    // strike, code) does not decide the order of the elements.
    EXPECT_EQ(runs[0]->child(QStringLiteral("w:rPr"))->childNames(),
              (QStringList{"w:rFonts", "w:b", "w:i", "w:strike"}));
    const XmlElement &link = *runs[1];
    // The whole list is compared, so a second w:color next to the chosen one, such as a default
    // link colour, would fail here. The hex digits are expected in upper case.
    EXPECT_EQ(link.child(QStringLiteral("w:rPr"))->childNames(), (QStringList{"w:color", "w:u"}));
    EXPECT_EQ(link.child(QStringLiteral("w:rPr"))->child(QStringLiteral("w:color"))->attribute(QStringLiteral("w:val")),
              "A1B2C3");
    const XmlElement *shading = runs[2]->child(QStringLiteral("w:rPr"))->child(QStringLiteral("w:shd"));
    EXPECT_EQ(shading->attribute(QStringLiteral("w:fill")), "FFEE00");
    // "clear" means no pattern over the cell of text, so that only the fill colour shows.
    EXPECT_EQ(shading->attribute(QStringLiteral("w:val")), "clear");

    // A hard line break splits the text: a, a break, b; no blank at the ends
    // means no preserve mark.
    const XmlElement &lines = *runs[3];
    EXPECT_EQ(lines.childNames(), (QStringList{"w:t", "w:br", "w:t"}));
    EXPECT_FALSE(lines.children[0].hasAttribute(QStringLiteral("xml:space")));

    // Links that are not web or mail addresses stay plain text.
    const auto paragraphs = package.paragraphs();
    const XmlElement &plain = *paragraphs.back();
    EXPECT_TRUE(plain.all(QStringLiteral("w:hyperlink")).empty());
    // Neither the hyperlink element nor the underline of a link may remain, while the words
    // themselves do.
    EXPECT_TRUE(plain.all(QStringLiteral("w:u")).empty());
    EXPECT_EQ(plain.allText(), "relative and script");
}

TEST(DocxWriterTest, LinkRelationshipsAreSharedAndNeverCollide)
{
    // Two different addresses with the same FNV-1a hash.
    const QString first = QStringLiteral("https://example.com/1479599");
    const QString second = QStringLiteral("https://example.com/1662382");
    // The test rests on this clash. If the two hashes differed, the uniqueness check below would
    // pass without showing how equal hashes are handled, so it stops here.
    ASSERT_EQ(exporttext::fnv1a32(first.toUtf8()), exporttext::fnv1a32(second.toUtf8()));
    // The first section holds %20, which arg() would read as a place marker, so arg() is applied
    // to the second text only. The last link there has a blank text and a blank address.
    const DocxPackage package = exportDocx(documentWith({
        section(QStringLiteral("T"), QStringLiteral("[a](<https://a.example/x y>) [b](https://a.example/x%20y) "
                                                    "[e](https://a.example/ж) [f](https://a.example/%D0%B6)\n\n"
                                                    "| h |\n|---|\n| [in cell](mailto:me@example.com) |"),
                1, false, false),
        section(QStringLiteral("U"), QStringLiteral("[c](%1) [d](%2) [ ](   )").arg(first, second), 1, false, false),
    }));
    QStringList ids, targets;
    for (const XmlElement *relationship : package.relationships.all(QStringLiteral("Relationship"))) {
        if (!relationship->attribute(QStringLiteral("Id")).startsWith(QLatin1String("rIdLink")))
            continue;
        EXPECT_EQ(relationship->attribute(QStringLiteral("TargetMode")), "External");
        EXPECT_EQ(relationship->attributeNames(), (QStringList{"Id", "Type", "Target", "TargetMode"}));
        ids << relationship->attribute(QStringLiteral("Id"));
        targets << relationship->attribute(QStringLiteral("Target"));
    }
    // An address typed with its letters and the same address escaped share one.
    EXPECT_EQ(targets, (QStringList{"https://a.example/x%20y", "https://a.example/%D0%B6", "mailto:me@example.com",
                                    first, second}));
    // The id is the prefix plus the hash, in hex, of the escaped target and not of the address as
    // typed.
    EXPECT_EQ(ids[0], QStringLiteral("rIdLink") + QString::number(exporttext::fnv1a32("https://a.example/x%20y"), 16));
    // The last two targets have the same hash, so an id made of the hash alone would appear twice
    // and the set would be smaller than the list.
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size());
    QStringList used;
    for (const XmlElement *hyperlink : package.body().all(QStringLiteral("w:hyperlink")))
        used << hyperlink->attribute(QStringLiteral("r:id"));
    // Seven links use five relationships: a and b share the first, e and f the second, then come
    // the one in the table cell, c and d. The blank link leaves neither a hyperlink nor a
    // relationship.
    EXPECT_EQ(used, (QStringList{ids[0], ids[0], ids[1], ids[1], ids[2], ids[3], ids[4]}));
}

TEST(DocxWriterTest, TablesHaveAGridAndFillShortRows)
{
    const DocxPackage package = exportDocx(documentWith({section(
        QStringLiteral("T"), QStringLiteral("| A | B | C |\n|:--|:-:|--:|\n| 1 |\n| x | y | z |"), 1, false, false)}));
    const auto tables = package.body().all(QStringLiteral("w:tbl"));
    ASSERT_EQ(tables.size(), 1u);
    const XmlElement &table = *tables[0];
    // The dashed line sets the alignment and is not a row, which leaves the header and two data
    // rows. The rows therefore start at child 2.
    EXPECT_EQ(table.childNames(), (QStringList{"w:tblPr", "w:tblGrid", "w:tr", "w:tr", "w:tr"}));
    EXPECT_EQ(table.child(QStringLiteral("w:tblGrid"))->children.size(), 3u);
    EXPECT_EQ(table.child(QStringLiteral("w:tblPr"))->child(QStringLiteral("w:tblBorders"))->childNames(),
              (QStringList{"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}));
    const XmlElement &header = table.children[2];
    EXPECT_EQ(header.children.at(0).child(QStringLiteral("w:tcPr"))->child(QStringLiteral("w:shd"))->attribute(QStringLiteral("w:fill")),
              "E7EAEB");
    // One bold mark for each header cell, and none in the data rows.
    EXPECT_EQ(header.all(QStringLiteral("w:b")).size(), 3u);
    const XmlElement &shortRow = table.children[3];
    // The row has one cell in the source; the other two are added, so that each row matches the
    // three grid columns.
    ASSERT_EQ(shortRow.children.size(), 3u);
    EXPECT_EQ(shortRow.children[2].child(QStringLiteral("w:p"))->children.size(), 1u); // alignment only, no runs
    // The added cell still takes the alignment of its column, here the "--:" of the third.
    EXPECT_EQ(shortRow.children[2].child(QStringLiteral("w:p"))->all(QStringLiteral("w:jc")).at(0)->attribute(QStringLiteral("w:val")),
              "right");
}

TEST(DocxWriterTest, WideTablesNarrowTheirEqualColumnsToTheTextWidth)
{
    // One template and column count with the expected column width in twips.
    struct Case
    {
        ManuscriptTemplate manuscriptTemplate;
        int columns;
        int columnWidth;
    };
    // Text widths: 8,504 twips (manuscript), 9,072 and 9,638.
    const Case cases[] = {
        {ManuscriptTemplate::manuscript, 3, 2400},
        {ManuscriptTemplate::manuscript, 4, 2126},
        {ManuscriptTemplate::manuscript, 5, 1700},
        {ManuscriptTemplate(1), 4, 2268},
        {ManuscriptTemplate(2), 4, 2400},
    };
    // Columns are 2400 twips wide unless together they exceed the text width, which is then
    // divided and rounded down. Three manuscript columns need 7200 of 8504 and stay at 2400; four
    // would need 9600, so they get 8504 / 4 = 2126; five get 1700.8, cut to 1700. In the widest
    // template, 9638 / 4 is 2409, so the limit of 2400 applies.
    for (const Case &c : cases) {
        QStringList header;
        QStringList rule;
        for (int column = 0; column < c.columns; ++column) {
            header << QStringLiteral("H") + QString::number(column);
            rule << QStringLiteral("--");
        }
        // For two columns this gives "| H0 | H1 |" over "| -- | -- |", a table with a header and
        // no data rows.
        const QString markdown = QStringLiteral("| ") + header.join(QStringLiteral(" | ")) + QStringLiteral(" |\n| ")
                                 + rule.join(QStringLiteral(" | ")) + QStringLiteral(" |");
        const DocxPackage package =
            exportDocx(documentWith({section(QStringLiteral("T"), markdown, 1, false, false)}), c.manuscriptTemplate);
        const XmlElement &table = *package.body().all(QStringLiteral("w:tbl")).at(0);
        const auto grid = table.child(QStringLiteral("w:tblGrid"))->children;
        ASSERT_EQ(int(grid.size()), c.columns);
        for (const XmlElement &column : grid)
            EXPECT_EQ(column.attribute(QStringLiteral("w:w")).toInt(), c.columnWidth) << c.columns;
        // Each cell repeats the width of its grid column, and the two must agree.
        for (const XmlElement *cell : table.all(QStringLiteral("w:tcW")))
            EXPECT_EQ(cell->attribute(QStringLiteral("w:w")).toInt(), c.columnWidth) << c.columns;
    }
}

TEST(DocxWriterTest, TablesInARowStaySeparateTables)
{
    // Word and LibreOffice join adjacent tables into one; only tables that
    // touch get an empty paragraph between them.
    const QString first = QStringLiteral("| A | B |\n|--|--|\n| 1 | 2 |");
    const QString second = QStringLiteral("| C | D | E |\n|--|--|--|\n| 3 | 4 | 5 |");
    const std::pair<QString, QStringList> cases[] = {
        {first + QStringLiteral("\n\n") + second, {"w:tbl", "w:p", "w:tbl", "w:sectPr"}},
        {first + QStringLiteral("\n\nBetween\n\n") + second, {"w:tbl", "w:p", "w:tbl", "w:sectPr"}},
        {QStringLiteral("Before\n\n") + first + QStringLiteral("\n\nAfter"), {"w:p", "w:tbl", "w:p", "w:sectPr"}},
    };
    // Only direct children of the body are listed, so paragraphs inside the cells do not show.
    // Touching tables get one separating paragraph; with "Between" in the source, that text is
    // itself the separator and nothing is added. A single table between two texts gets no extra
    // paragraph either.
    for (const auto &[markdown, expected] : cases) {
        const DocxPackage package = exportDocx(documentWith({section(QStringLiteral("T"), markdown, 1, false, false)}));
        EXPECT_EQ(package.body().childNames(), expected) << markdown.toStdString();
    }
    // What keeps touching tables apart is empty.
    const DocxPackage touching =
        exportDocx(documentWith({section(QStringLiteral("T"), first + QStringLiteral("\n\n") + second, 1, false, false)}));
    // Child 1 is the separator between the two tables. A separator without any text element passes
    // as well.
    for (const XmlElement *text : touching.body().children.at(1).all(QStringLiteral("w:t")))
        EXPECT_TRUE(text->text.isEmpty());
}

TEST(DocxWriterTest, PicturesScaleIntoTheFrameAndKeepTheCounter)
{
    ManuscriptDocument document = documentWith({section(
        QStringLiteral("T"),
        QStringLiteral("![](zembra-image:1)\n\n![](zembra-image:404)\n\n![alt](zembra-image:2 \"Given\")\n\nEnd"),
        1, false, false)});
    BookImageAsset small = imageAsset(1, imageBytes("PNG"), QStringLiteral("image/png"), 400, 300);
    // The blanks around the caption are there to be trimmed, as the expected list at the end
    // shows.
    small.caption = QStringLiteral("  Stored caption ");
    BookImageAsset tall = imageAsset(2, imageBytes("JPEG"), QStringLiteral("image/jpeg"), 1000, 2000);
    document.images = {{1, small}, {2, tall}};
    const DocxPackage package = exportDocx(document);

    const auto extents = package.body().all(QStringLiteral("wp:extent"));
    // Three pictures are named in the text, but image 404 is not in the document and draws
    // nothing.
    ASSERT_EQ(extents.size(), 2u);
    // At 96 pixels per inch one pixel is 9525 EMU, so 400 × 300 becomes 3810000 × 2857500 and fits
    // unscaled.
    EXPECT_EQ(extents[0]->attribute(QStringLiteral("cx")), "3810000");
    EXPECT_EQ(extents[0]->attribute(QStringLiteral("cy")), "2857500");
    // Unscaled, 1000 × 2000 pixels would be 19050000 EMU high. The height is cut to 7498080 and
    // the width follows at half of it, which keeps the proportions of 1 to 2.
    EXPECT_EQ(extents[1]->attribute(QStringLiteral("cx")), "3749040");
    EXPECT_EQ(extents[1]->attribute(QStringLiteral("cy")), "7498080");
    // The missing image took counter value 2, so the second picture has id 3.
    const auto ids = package.body().all(QStringLiteral("wp:docPr"));
    EXPECT_EQ(ids[0]->attribute(QStringLiteral("id")), "1");
    EXPECT_EQ(ids[1]->attribute(QStringLiteral("id")), "3");
    // The embed id follows the image id, 2, and not the drawing counter, which stands at 3 here.
    EXPECT_EQ(package.body().all(QStringLiteral("a:blip"))[1]->attribute(QStringLiteral("r:embed")), "rIdImage2");
    QStringList captions;
    for (const XmlElement *paragraph : package.paragraphs()) {
        if (paragraphStyle(*paragraph) == QLatin1String("ImageCaption"))
            captions << paragraph->allText();
    }
    // The first picture has no text in the source and falls back on its stored caption. For the
    // second, the quoted title is printed and not the alternative text.
    EXPECT_EQ(captions, (QStringList{"Stored caption", "Given"}));
}

TEST(DocxWriterTest, CharactersXmlCannotCarryAreDropped)
{
    const QString text = QStringLiteral("A\u0001BC\uFFFE\U0001F600");
    // Half a surrogate pair cannot be written as a character escape in a literal, so it is
    // appended as a QChar. On its own it must be dropped, while the complete pair in the text
    // stays.
    ManuscriptDocument document = documentWith({section(QStringLiteral("Ti\u000Btle") + QChar(0xDC00),
                                                        text + QStringLiteral("\n\n![](zembra-image:1)"))});
    document.images = {{1, imageAsset(1, imageBytes("PNG"), QStringLiteral("image/png"))}};
    document.images[0].second.name = QStringLiteral("bad\u0002name");
    const DocxPackage package = exportDocx(document); // parses every part
    const auto paragraphs = package.paragraphs();
    EXPECT_EQ(paragraphs[0]->allText(), "Title");
    EXPECT_EQ(paragraphs[1]->allText(), QStringLiteral("ABC\U0001F600"));
    // The image name ends up in an XML attribute, which needs the same filtering as the text.
    EXPECT_EQ(package.body().all(QStringLiteral("wp:docPr")).at(0)->attribute(QStringLiteral("name")), "badname");
}

} // namespace
} // namespace zembra::testing
