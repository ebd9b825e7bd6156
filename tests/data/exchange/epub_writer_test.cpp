/*
 * Exports small hand-built manuscripts to EPUB bytes and checks the result by reading it back, so
 * the assertions concern archive entries and parsed XML and not the writer's internals. Most tests
 * build a document with documentWith, pass it through exportEpub and query the package, navigation
 * and book trees held in the returned Epub. A part that is absent or not well-formed already fails
 * while exportEpub reads it, before the test's own assertions run. The style sheet test reads the
 * archive directly, because CSS is not an XML part. The tests share no mutable state and can run
 * in any order.
 */
#include "data/exchange/export_text.h"
#include "data/exchange/manuscript_exchange.h"
#include "export_test_support.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstdlib>

namespace zembra::testing {
namespace {

// Each parsed tree is the pseudo root that parseXml returns, so children.at(0) is the step to the
// document element (package or html). The accessors return references into these trees; on a
// temporary, as in exportEpub(document).metadata(), they are valid just until the end of the full
// expression, so a test that keeps such a reference must keep the Epub too.
struct Epub
{
    std::vector<ZipEntry> entries;
    XmlElement package;
    XmlElement navigation;
    XmlElement book;

    const XmlElement &body() const { return *book.children.at(0).child(QStringLiteral("body")); }
    const XmlElement &metadata() const { return *package.children.at(0).child(QStringLiteral("metadata")); }
};

// The modification time is in milliseconds since the epoch, UTC. Leaving it out makes the writer
// stamp the current time, so a test that compares the stamp exactly has to pass one.
Epub exportEpub(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate = ManuscriptTemplate::manuscript,
                std::optional<qint64> modifiedAt = std::nullopt)
{
    Epub epub;
    epub.entries = readZip(ManuscriptExchange::exportEpub(document, manuscriptTemplate, modifiedAt));
    epub.package = parseXml(entryData(epub.entries, QStringLiteral("OEBPS/content.opf")));
    epub.navigation = parseXml(entryData(epub.entries, QStringLiteral("OEBPS/nav.xhtml")));
    epub.book = parseXml(entryData(epub.entries, QStringLiteral("OEBPS/book.xhtml")));
    // The tree is dropped on purpose: parsing alone makes the test fail if the container part is
    // absent or malformed.
    parseXml(entryData(epub.entries, QStringLiteral("META-INF/container.xml")));
    return epub;
}

// The title is fixed because the package identifier is derived from it: documents built here with
// different sections still share one identifier, and the identifier test relies on that.
ManuscriptDocument documentWith(std::vector<ManuscriptSection> sections)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("The Book");
    document.languageCode = QStringLiteral("en");
    document.sections = std::move(sections);
    return document;
}

// The element names below an element, nested as a compact outline:
// "a(strong(em))".
QString outline(const XmlElement &element)
{
    // Names only: text and attributes do not show up, so an outline comparison pins structure and
    // element order while content needs its own assertions. A leaf gives its bare name, without
    // parentheses.
    QString result = element.name;
    if (!element.children.empty()) {
        QStringList inner;
        for (const XmlElement &child : element.children)
            inner << outline(child);
        result += u'(' + inner.join(u',') + u')';
    }
    return result;
}

TEST(EpubWriterTest, ArchiveAndPackageDocument)
{
    ManuscriptDocument document = documentWith({section(QStringLiteral("One"), QStringLiteral("![](zembra-image:4)"))});
    BookImageAsset cover = imageAsset(4, imageBytes("JPEG"), QStringLiteral("image/jpeg"));
    cover.isCover = true;
    // The ids are deliberately out of numeric order. The entry names and the manifest below expect
    // 4, 9, 2, the order given here, so sorting by id would break both.
    document.images = {{4, cover},
                       {9, imageAsset(9, gifBytes(), QStringLiteral("image/gif"), 1, 1)},
                       {2, imageAsset(2, imageBytes("WEBP"), QStringLiteral("image/webp"))}};
    // A subtree export: the stored image is still the cover-image item, but
    // the body shows no cover.
    const Epub epub = exportEpub(document);
    // The order matters as well as the names: the EPUB container format wants mimetype as the
    // first entry, stored uncompressed, so that readers can recognise the file from its leading
    // bytes.
    EXPECT_EQ(entryNames(epub.entries),
              (QStringList{"mimetype", "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
                           "OEBPS/book.xhtml", "OEBPS/styles.css", "OEBPS/images/image-4.jpg",
                           "OEBPS/images/image-9.gif", "OEBPS/images/image-2.png"}));
    const ZipEntry &mimetype = epub.entries.front();
    EXPECT_EQ(mimetype.data, "application/epub+zip");
    EXPECT_EQ(mimetype.compression, ZIP_CM_STORE);
    for (const ZipEntry &entry : epub.entries) {
        // The mask drops the file type bits that readZip leaves in the mode and keeps the
        // permissions: owner may write, everyone may read.
        EXPECT_EQ(entry.mode & 0777, 0644u) << entry.name.toStdString();
        // Text is deflated; image data is compressed already and stored.
        const bool stored = entry.name == QLatin1String("mimetype") || entry.name.contains(QLatin1String("/images/"));
        EXPECT_EQ(entry.compression, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << entry.name.toStdString();
    }
    // The WebP is carried as a PNG, under a name and type that say so.
    EXPECT_TRUE(entryData(epub.entries, QStringLiteral("OEBPS/images/image-2.png")).startsWith("\x89PNG"));
    EXPECT_EQ(entryData(epub.entries, QStringLiteral("META-INF/container.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
              "  <rootfiles>\n"
              "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
              "  </rootfiles>\n"
              "</container>\n");

    const XmlElement &package = epub.package.children.at(0);
    // parseXml lists namespace declarations ahead of ordinary attributes, so xmlns comes first
    // here wherever the writer puts it in the tag.
    EXPECT_EQ(package.attributeNames(), (QStringList{"xmlns", "version", "unique-identifier"}));
    EXPECT_EQ(outline(package.children[0]), "metadata(dc:identifier,dc:title,dc:language,meta)");
    // The first group of the UUID is the 32-bit FNV-1a hash of the title, as eight hexadecimal
    // digits padded with zeros; the other groups are constant. The identifier therefore changes
    // with the title and not with the contents.
    EXPECT_EQ(epub.metadata().child(QStringLiteral("dc:identifier"))->text,
              QStringLiteral("urn:uuid:%1-0000-4000-8000-000000000000")
                  .arg(exporttext::fnv1a32("The Book"), 8, 16, QLatin1Char('0')));
    // The package was modified when it was exported (UTC, to the second).
    const QDateTime modified = QDateTime::fromString(epub.metadata().child(QStringLiteral("meta"))->text, Qt::ISODate);
    // Twenty characters is exactly the form 2026-03-21T14:05:09Z: ten for the date, the T, eight
    // for the time and the Z. Milliseconds or a numeric offset would make it longer.
    EXPECT_EQ(epub.metadata().child(QStringLiteral("meta"))->text.size(), 20);
    EXPECT_EQ(modified.timeSpec(), Qt::UTC);
    // The stamp is taken during the export and compared afterwards, so a minute of difference is
    // allowed in either direction.
    EXPECT_LE(std::abs(modified.secsTo(QDateTime::currentDateTimeUtc())), 60);
    // A fixed time is written as given.
    const qint64 fixed = QDateTime(QDate(2026, 3, 21), QTime(14, 5, 9, 750), Qt::UTC).toMSecsSinceEpoch();
    // The 750 milliseconds in the input are cut off, not rounded: 14:05:09.750 is written as
    // 14:05:09.
    EXPECT_EQ(exportEpub(document, ManuscriptTemplate::manuscript, fixed).metadata().child(QStringLiteral("meta"))->text,
              "2026-03-21T14:05:09Z");
    QStringList items;
    for (const XmlElement *item : package.all(QStringLiteral("item")))
        items << item->attribute(QStringLiteral("id")) + u' ' + item->attribute(QStringLiteral("href")) + u' '
                     + item->attribute(QStringLiteral("media-type")) + u' ' + item->attribute(QStringLiteral("properties"));
    // An attribute that is not there reads as an empty string, which is why items without
    // properties end in a blank. Just the cover image carries cover-image, and the nav item must
    // carry nav for readers to find the contents.
    EXPECT_EQ(items, (QStringList{"nav nav.xhtml application/xhtml+xml nav", "book book.xhtml application/xhtml+xml ",
                                  "styles styles.css text/css ", "image-4 images/image-4.jpg image/jpeg cover-image",
                                  "image-9 images/image-9.gif image/gif ", "image-2 images/image-2.png image/png "}));
    EXPECT_EQ(outline(*package.child(QStringLiteral("spine"))), "spine(itemref)");
    // child looks at direct children only, so this rules out a cover div at the top of the body
    // without saying anything about markup inside the sections.
    EXPECT_EQ(epub.body().child(QStringLiteral("div")), nullptr);

    // A document with the cover shows it first, its alt text falling back to
    // the title.
    document.cover = cover;
    const Epub withCover = exportEpub(document);
    const XmlElement &coverDiv = withCover.body().children.at(0);
    EXPECT_EQ(coverDiv.attribute(QStringLiteral("class")), "cover");
    EXPECT_EQ(coverDiv.children.at(0).attribute(QStringLiteral("src")), "images/image-4.jpg");
    // imageAsset leaves altText unset, which is what triggers the fallback to the document title.
    EXPECT_EQ(coverDiv.children.at(0).attribute(QStringLiteral("alt")), "The Book");
}

TEST(EpubWriterTest, TitleLanguageAndContentsAreNeverEmpty)
{
    // The section's title is not printed, so it gives the navigation nothing to list. The writer
    // must then add one link to the book as a whole, since a contents list without entries is not
    // valid.
    ManuscriptDocument document = documentWith({section(QStringLiteral("Hidden"), QStringLiteral("Text."), 1, false)});
    document.title = QStringLiteral("  ");
    document.languageCode = QString();
    const Epub epub = exportEpub(document);
    // The title is two blanks, so a title of nothing but whitespace counts as empty.
    EXPECT_EQ(epub.metadata().child(QStringLiteral("dc:title"))->text, "Untitled");
    // The language tag for an undetermined language; the package must name some language.
    EXPECT_EQ(epub.metadata().child(QStringLiteral("dc:language"))->text, "und");
    const auto links = epub.navigation.all(QStringLiteral("a"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->attribute(QStringLiteral("href")), "book.xhtml");
    EXPECT_EQ(links[0]->text, "Untitled");

    // Language codes written with an underscore become tags.
    document.languageCode = QStringLiteral("pt_BR");
    EXPECT_EQ(exportEpub(document).metadata().child(QStringLiteral("dc:language"))->text, "pt-BR");
    // Equal titles give equal identifiers.
    EXPECT_EQ(exportEpub(documentWith({})).metadata().child(QStringLiteral("dc:identifier"))->text,
              exportEpub(documentWith({section(QStringLiteral("x"), QStringLiteral("y"))}))
                  .metadata().child(QStringLiteral("dc:identifier"))->text);
}

TEST(EpubWriterTest, SectionsAndNavigation)
{
    // The levels 0 and 9 lie outside the heading range and must be clamped to h1 and h6. The last
    // two arguments are includeTitle and startsOnNewPage.
    const Epub epub = exportEpub(documentWith({
        section(QStringLiteral("Zero"), QStringLiteral("A."), 0, true, true),
        section(QStringLiteral("Untitled"), QStringLiteral("B."), 2, false, false),
        section(QStringLiteral("Deep"), QString(), 9, true, false),
    }));
    const auto sections = epub.body().all(QStringLiteral("section"));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0]->attribute(QStringLiteral("id")), "section-0");
    EXPECT_EQ(sections[0]->attribute(QStringLiteral("class")), "start-on-new-page");
    EXPECT_EQ(outline(*sections[0]), "section(h1,p)");
    EXPECT_EQ(outline(*sections[1]), "section(p)");
    EXPECT_EQ(outline(*sections[2]), "section(h6)");
    QStringList entries;
    for (const XmlElement *link : epub.navigation.all(QStringLiteral("a")))
        entries << link->attribute(QStringLiteral("href")) + u' ' + link->text;
    // Ids count positions in the document, including sections whose titles are not printed. The
    // second section is left out of the contents, yet the third keeps section-2, so the links
    // still match the ids in the body.
    EXPECT_EQ(entries, (QStringList{"book.xhtml#section-0 Zero", "book.xhtml#section-2 Deep"}));
    const XmlElement &nav = *epub.navigation.children.at(0).child(QStringLiteral("body"))->child(QStringLiteral("nav"));
    EXPECT_EQ(nav.attribute(QStringLiteral("epub:type")), "toc");
    EXPECT_EQ(nav.child(QStringLiteral("h1"))->text, "Contents");
}

TEST(EpubWriterTest, TextHeadingsRankBelowTheirSectionTitle)
{
    const HeadingLevelsFixture fixture = headingLevelsFixture();
    const Epub epub = exportEpub(fixture.document);
    static const QRegularExpression headingName(QStringLiteral("^h([1-6])$"));
    std::vector<std::pair<QString, int>> printed;
    // A std::function, so that the lambda can call itself. A heading is recorded before its
    // children are visited, which gives document order, the order of the fixture's outline.
    std::function<void(const XmlElement &)> walk = [&](const XmlElement &element) {
        for (const XmlElement &inner : element.children) {
            if (const QRegularExpressionMatch match = headingName.match(inner.name); match.hasMatch())
                printed.emplace_back(inner.allText(), match.captured(1).toInt());
            walk(inner);
        }
    };
    walk(epub.body());
    // A text heading's level is the section's level plus its own, at most 6: "# Scene heading" in
    // a level 3 section gives 3 + 1 = 4, while "### Deeper" in a level 5 section would give 8 and
    // becomes 6.
    EXPECT_EQ(printed, fixture.outline);

    // The navigation still lists the printed section titles only.
    QStringList entries;
    for (const XmlElement *link : epub.navigation.all(QStringLiteral("a")))
        entries << link->text;
    EXPECT_EQ(entries, (QStringList{"Chapter", "Part", "Chapter in part", "Scene", "Deep"}));
}

TEST(EpubWriterTest, BlocksListsAndRuns)
{
    // One section runs through the block kinds, with its title not printed so that the child
    // indexes below start at the first list. Adding a block to the text shifts the indexes of
    // those after it.
    const Epub epub = exportEpub(documentWith({section(
        QStringLiteral("T"),
        QStringLiteral("- a\n    - b\n- c\n\n1. one\n\n"
                       "[***both***](<https://example.com/x y>) "
                       "<!-- zembra-color:#112233 --><!-- zembra-background:#445566 -->tint<!-- /zembra-background --><!-- /zembra-color -->"
                       " [local](notes.html) [wiki](https://ru.wikipedia.org/wiki/Тверь)\n\n"
                       "line one  \nline two\n\n"
                       "<!-- zembra-align:center -->Centred\n\n> Quote\n\n```\ncode\n```\n\n---\n\n"
                       "> [!IMPORTANT]\n> Note\n\n| H | I |\n|---|:-:|\n| x |"),
        1, false, false)}));
    const XmlElement &section = *epub.body().all(QStringLiteral("section")).at(0);
    QStringList names;
    for (const XmlElement &child : section.children)
        names << child.name;
    EXPECT_EQ(names, (QStringList{"ul", "ol", "p", "p", "p", "blockquote", "pre", "hr", "aside", "table"}));
    // Depths 0, 1, 0: one list whose first item holds the nested one.
    EXPECT_EQ(outline(section.children[0]), "ul(li(ul(li)),li)");
    // The path goes from the outer list to its first item to the list nested in it. The depth in
    // the class counts from 0 at the outer list.
    EXPECT_EQ(section.children[0].children[0].children[0].attribute(QStringLiteral("class")), "list-depth-1");
    EXPECT_EQ(section.children[1].children[0].attribute(QStringLiteral("value")), "1");

    const XmlElement &runs = section.children[2];
    // The link encloses the bold and italic elements, and the text colour and background share one
    // span instead of nesting two.
    EXPECT_EQ(outline(runs), "p(a(strong(em)),span,a)");
    EXPECT_EQ(runs.children[0].attribute(QStringLiteral("href")), "https://example.com/x%20y");
    // The stored address keeps its letters; the book carries it as a URI.
    EXPECT_EQ(runs.children[2].attribute(QStringLiteral("href")), "https://ru.wikipedia.org/wiki/%D0%A2%D0%B2%D0%B5%D1%80%D1%8C");
    EXPECT_EQ(runs.children[1].attribute(QStringLiteral("style")), "color: #112233; background-color: #445566;");
    EXPECT_EQ(runs.all(QStringLiteral("a")).size(), 2u); // the relative link stays text
    // An element's text holds just its own characters, not those of its children: the blank after
    // the first link, then " local " between the span and the last link, hence two blanks in
    // front.
    EXPECT_EQ(runs.text, "  local ");
    EXPECT_EQ(outline(section.children[3]), "p(br)");
    EXPECT_EQ(section.children[4].attribute(QStringLiteral("style")), "text-align: center;");
    EXPECT_EQ(outline(section.children[5]), "blockquote(p)");
    EXPECT_EQ(outline(section.children[6]), "pre(code(code))"); // the block and its code run
    EXPECT_EQ(section.children[8].attribute(QStringLiteral("class")), "important");
    // The last row of the source has one cell under a header of two, so it is filled up with an
    // empty cell.
    EXPECT_EQ(outline(section.children[9]), "table(tr(th,th),tr(td,td))");
    // The second header cell, whose column is marked :-: in the source.
    EXPECT_EQ(section.children[9].children[0].children[1].attribute(QStringLiteral("style")), "text-align: center;");
}

TEST(EpubWriterTest, ImagesAndCaptions)
{
    // Three references: one with neither alt text nor caption, one that gives both, and one to an
    // id the document does not hold.
    ManuscriptDocument document = documentWith({section(
        QStringLiteral("T"),
        QStringLiteral("![](zembra-image:1)\n\n![Given alt](zembra-image:1 \"  Given caption \")\n\n![](zembra-image:77)"),
        1, false, false)});
    BookImageAsset image = imageAsset(1, imageBytes("PNG"), QStringLiteral("image/png"));
    image.altText = QStringLiteral("Stored alt");
    image.caption = QStringLiteral("Stored caption");
    document.images = {{1, image}};
    const Epub epub = exportEpub(document);
    const auto figures = epub.body().all(QStringLiteral("figure"));
    ASSERT_EQ(figures.size(), 2u); // the missing image writes nothing
    // An empty alt text in the reference is kept as it is.
    EXPECT_EQ(figures[0]->child(QStringLiteral("img"))->attribute(QStringLiteral("alt")), "");
    // Unlike the alt text, a caption left out of the reference falls back to the stored one.
    EXPECT_EQ(figures[0]->child(QStringLiteral("figcaption"))->text, "Stored caption");
    EXPECT_EQ(figures[1]->child(QStringLiteral("img"))->attribute(QStringLiteral("alt")), "Given alt");
    // The blanks around the caption in the reference are trimmed.
    EXPECT_EQ(figures[1]->child(QStringLiteral("figcaption"))->text, "Given caption");
}

TEST(EpubWriterTest, StyleSheetsPerTemplate)
{
    struct Case
    {
        ManuscriptTemplate manuscriptTemplate;
        const char *first;
        int rules;
    };
    for (const Case &c : {Case{ManuscriptTemplate::manuscript, "body { font-family: sans-serif; line-height: 2; margin: 8%; }", 19},
                          Case{ManuscriptTemplate::classic, "body { font-family: serif; line-height: 1.5; margin: 6%; }", 20},
                          Case{ManuscriptTemplate::compact,
                               "body { font-family: sans-serif; font-size: .9em; line-height: 1.25; margin: 4%; }", 18}}) {
        const auto entries = readZip(ManuscriptExchange::exportEpub(documentWith({}), c.manuscriptTemplate));
        const QString css = QString::fromUtf8(entryData(entries, QStringLiteral("OEBPS/styles.css")));
        // The style sheet has one rule per line, so without the empty piece after the final
        // newline the line count equals the rule count.
        const QStringList lines = css.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(0), QLatin1String(c.first));
        EXPECT_EQ(lines.size(), c.rules);
        // The count 18 serves here as the mark of the compact template, the one case with a
        // narrower indent. If a template's number of rules changes, this condition has to be
        // checked along with the table above.
        EXPECT_TRUE(css.endsWith(QLatin1String(".list-depth-2 { margin-left: ") + (c.rules == 18 ? "2.4em; }\n" : "3em; }\n")));
    }
}

} // namespace
} // namespace zembra::testing
