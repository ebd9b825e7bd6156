// The EPUB 3 writer: one content document holding the whole book, a
// navigation document, a style sheet per template and the images, in a ZIP
// archive whose first entry is the stored "mimetype".
#include "data/exchange/manuscript_exchange.h"

#include "data/exchange/export_image.h"
#include "data/exchange/export_text.h"
#include "data/exchange/xml_builder.h"
#include "data/exchange/zip_archive_writer.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"

#include <QDateTime>


#include <algorithm>
#include <vector>

namespace zembra {

namespace {

// XML readers compare namespace names character by character, so these strings have to stay
// exactly as the standards spell them, scheme included. They are identifiers and nothing is
// fetched from them.
const QString kXhtmlNamespace = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString kOpsNamespace = QStringLiteral("http://www.idpf.org/2007/ops");
const QString kOpfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");
const QString kDublinCoreNamespace = QStringLiteral("http://purl.org/dc/elements/1.1/");

// Every export carries the same modification date, so equal books give equal
// packages.
// A publication needs a title; a book whose title is blank gets this one.
const QString kUntitled = QStringLiteral("Untitled");

// A reader opens this entry first to learn where the package document is. full-path has to equal
// the name under which exportEpub adds content.opf, or the reader finds no book.
const QByteArray kContainerXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// The style sheets by template (manuscript, classic, compact).
const char *const kStyleSheets[] = {
    "body { font-family: sans-serif; line-height: 2; margin: 8%; }\n"
    "h1, h2, h3, h4, h5, h6 { page-break-after: avoid; }\n"
    ".start-on-new-page { break-before: page; page-break-before: always; }\n"
    "p { margin: 0 0 1em; text-indent: 1.5em; }\n"
    "blockquote { border-left: .2em solid #777; margin: 1em 0; padding-left: 1em; }\n"
    ".important { background: #f0f1f1; border: 1px solid #d5d9da; margin: 1em 0; padding: .8em 1em; }\n"
    "blockquote p, li p { text-indent: 0; }\n"
    "img { display: block; max-width: 100%; max-height: 90vh; margin: 0 auto; }\n"
    ".cover { break-after: page; page-break-after: always; text-align: center; }\n"
    "figure { margin: 1.5em 0; text-align: center; }\n"
    "figcaption { font-style: italic; margin-top: .5em; }\n"
    "pre { background: #f1f1f1; padding: .8em; white-space: pre-wrap; }\n"
    "code { font-family: monospace; background: #f1f1f1; }\n"
    "ul, ol { margin-bottom: 1em; }\n"
    "table { border-collapse: collapse; margin: 1em 0; width: 100%; }\n"
    "th, td { border: 1px solid #aeb5b7; padding: .5em .6em; text-align: left; vertical-align: top; }\n"
    "th { background: #e7eaeb; font-weight: bold; }\n"
    ".list-depth-1 { margin-left: 1.5em; }\n"
    ".list-depth-2 { margin-left: 3em; }\n",

    "body { font-family: serif; line-height: 1.5; margin: 6%; }\n"
    "h1 { text-align: center; margin: 2em 0 1.5em; }\n"
    "h2, h3, h4, h5, h6 { page-break-after: avoid; }\n"
    ".start-on-new-page { break-before: page; page-break-before: always; }\n"
    "p { margin: 0 0 .65em; text-indent: 1.5em; }\n"
    "blockquote { border-left: .2em solid #777; margin: 1em 0; padding-left: 1em; }\n"
    ".important { background: #f0f1f1; border: 1px solid #d5d9da; margin: 1em 0; padding: .8em 1em; }\n"
    "blockquote p, li p { text-indent: 0; }\n"
    "img { display: block; max-width: 100%; max-height: 90vh; margin: 0 auto; }\n"
    ".cover { break-after: page; page-break-after: always; text-align: center; }\n"
    "figure { margin: 1.5em 0; text-align: center; }\n"
    "figcaption { font-style: italic; margin-top: .5em; }\n"
    "pre { background: #f1f1f1; padding: .8em; white-space: pre-wrap; }\n"
    "code { font-family: monospace; background: #f1f1f1; }\n"
    "ul, ol { margin-bottom: .8em; }\n"
    "table { border-collapse: collapse; margin: 1em 0; width: 100%; }\n"
    "th, td { border: 1px solid #aeb5b7; padding: .5em .6em; text-align: left; vertical-align: top; }\n"
    "th { background: #e7eaeb; font-weight: bold; }\n"
    ".list-depth-1 { margin-left: 1.5em; }\n"
    ".list-depth-2 { margin-left: 3em; }\n",

    "body { font-family: sans-serif; font-size: .9em; line-height: 1.25; margin: 4%; }\n"
    "h1, h2, h3, h4, h5, h6 { page-break-after: avoid; margin-bottom: .5em; }\n"
    ".start-on-new-page { break-before: page; page-break-before: always; }\n"
    "p { margin: 0 0 .4em; }\n"
    "blockquote { border-left: .2em solid #777; margin: .7em 0; padding-left: .8em; }\n"
    ".important { background: #f0f1f1; border: 1px solid #d5d9da; margin: .7em 0; padding: .6em .8em; }\n"
    "img { display: block; max-width: 100%; max-height: 90vh; margin: 0 auto; }\n"
    ".cover { break-after: page; page-break-after: always; text-align: center; }\n"
    "figure { margin: 1em 0; text-align: center; }\n"
    "figcaption { font-style: italic; margin-top: .35em; }\n"
    "pre { background: #f1f1f1; padding: .6em; white-space: pre-wrap; }\n"
    "code { font-family: monospace; background: #f1f1f1; }\n"
    "ul, ol { margin: 0 0 .5em; }\n"
    "table { border-collapse: collapse; margin: .8em 0; width: 100%; }\n"
    "th, td { border: 1px solid #aeb5b7; padding: .45em .55em; text-align: left; vertical-align: top; }\n"
    "th { background: #e7eaeb; font-weight: bold; }\n"
    ".list-depth-1 { margin-left: 1.2em; }\n"
    ".list-depth-2 { margin-left: 2.4em; }\n",
};

// The text from enumName goes straight into the CSS, so each alignment's name has to be a valid
// text-align keyword.
QString alignmentStyle(ManuscriptTextAlignment alignment)
{
    return QStringLiteral("text-align: ") + enumName(alignment) + u';';
}

// The publication's title and language: never empty, the language a
// well-formed tag.
QString publicationTitle(const ManuscriptDocument &document)
{
    // The blank test runs on the xmlSafe form, while a title that passes is returned as stored. A
    // title of spaces alone therefore becomes "Untitled".
    return ecma::isBlank(exporttext::xmlSafe(document.title)) ? kUntitled : document.title;
}

// The manifest, the book's img elements and the archive entries all take the name from here, so
// they cannot drift apart. Image 3 with extension "png" gives "images/image-3.png"; the path is
// relative to OEBPS, and the extension has to come without its dot.
QString imageHref(const ExportImage &image)
{
    return QStringLiteral("images/image-%1.").arg(image.id) + image.extension;
}

// Shapes a 32-bit hash of the title as a UUID: eight hex digits, padded with zeros, then a fixed
// tail. A hash of 0x1a2b gives "00001a2b-0000-4000-8000-000000000000". Nothing random enters, so
// the same title gives the same identifier on every export, and changing the title changes it.
QString stableIdentifier(const QString &title)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000")
        .arg(exporttext::fnv1a32(title.toUtf8()), 8, 16, QLatin1Char('0'));
}

// Builds the package document in the order the format asks for: metadata, manifest, spine. The
// manifest has to list each file that exportEpub adds under OEBPS, apart from this document
// itself, so a new archive entry there needs an item here too.
QByteArray packageXml(const ManuscriptDocument &document, const ExportImageSet &images, const QString &modified)
{
    QByteArray out;
    XmlBuilder xml(&out);
    xml.declaration();
    xml.start(QStringLiteral("package"));
    xml.attribute(QStringLiteral("xmlns"), kOpfNamespace);
    xml.attribute(QStringLiteral("version"), QStringLiteral("3.0"));
    // Names the id of the dc:identifier element below; the two strings have to stay equal.
    xml.attribute(QStringLiteral("unique-identifier"), QStringLiteral("book-id"));

    xml.start(QStringLiteral("metadata"));
    xml.attribute(QStringLiteral("xmlns:dc"), kDublinCoreNamespace);
    xml.start(QStringLiteral("dc:identifier"));
    xml.attribute(QStringLiteral("id"), QStringLiteral("book-id"));
    xml.text(QStringLiteral("urn:uuid:") + stableIdentifier(document.title));
    xml.end();
    xml.textElement(QStringLiteral("dc:title"), publicationTitle(document));
    xml.textElement(QStringLiteral("dc:language"), exporttext::languageTag(document.languageCode));
    xml.start(QStringLiteral("meta"));
    xml.attribute(QStringLiteral("property"), QStringLiteral("dcterms:modified"));
    // Expects UTC to the second with a closing Z, as dcterms:modified requires; exportEpub does
    // the formatting.
    xml.text(modified);
    xml.end();
    xml.end(); // metadata

    xml.start(QStringLiteral("manifest"));
    // The item is the last thing written when this returns, so a caller can still add an attribute
    // to it. Both "properties" attributes below rely on that and have to follow their item
    // directly.
    const auto item = [&xml](const QString &id, const QString &href, const QString &mediaType) {
        xml.empty(QStringLiteral("item"));
        xml.attribute(QStringLiteral("id"), id);
        xml.attribute(QStringLiteral("href"), href);
        xml.attribute(QStringLiteral("media-type"), mediaType);
    };
    item(QStringLiteral("nav"), QStringLiteral("nav.xhtml"), QStringLiteral("application/xhtml+xml"));
    // Marks the navigation document, which is how a reader finds the table of contents.
    xml.attribute(QStringLiteral("properties"), QStringLiteral("nav"));
    item(QStringLiteral("book"), QStringLiteral("book.xhtml"), QStringLiteral("application/xhtml+xml"));
    item(QStringLiteral("styles"), QStringLiteral("styles.css"), QStringLiteral("text/css"));
    for (const ExportImage &entry : images.list()) {
        item(QStringLiteral("image-%1").arg(entry.id), imageHref(entry), entry.mimeType);
        // Tells a reader which image to show as the book's cover, for example on a shelf; the
        // cover page inside the text is written separately by BookWriter.
        if (entry.asset->isCover)
            xml.attribute(QStringLiteral("properties"), QStringLiteral("cover-image"));
    }
    xml.end(); // manifest

    // The reading order has a single entry because the whole book is one content document. The
    // idref has to match the manifest id "book".
    xml.start(QStringLiteral("spine"));
    xml.empty(QStringLiteral("itemref"));
    xml.attribute(QStringLiteral("idref"), QStringLiteral("book"));
    xml.end();
    xml.end(); // package
    xml.finish();
    return out;
}

// Leaves the html element open: the caller adds head and body and closes it. The ops namespace is
// needed only where an epub: attribute is used, as navigationXml does.
void startHtml(XmlBuilder &xml, const QString &lang, bool ops)
{
    xml.declaration();
    xml.start(QStringLiteral("html"));
    xml.attribute(QStringLiteral("xmlns"), kXhtmlNamespace);
    if (ops)
        xml.attribute(QStringLiteral("xmlns:epub"), kOpsNamespace);
    xml.attribute(QStringLiteral("lang"), lang);
}

// Writes the table of contents as a flat list of links. The targets are the section ids that
// BookWriter writes, so both have to number sections by their index in the document.
QByteArray navigationXml(const ManuscriptDocument &document)
{
    QByteArray out;
    XmlBuilder xml(&out);
    const QString title = publicationTitle(document);
    startHtml(xml, exporttext::languageTag(document.languageCode), true);
    xml.start(QStringLiteral("head"));
    xml.textElement(QStringLiteral("title"), title);
    xml.end();
    xml.start(QStringLiteral("body"));
    xml.start(QStringLiteral("nav"));
    xml.attribute(QStringLiteral("epub:type"), QStringLiteral("toc"));
    xml.textElement(QStringLiteral("h1"), QStringLiteral("Contents"));
    xml.start(QStringLiteral("ol"));
    const auto entry = [&xml](const QString &href, const QString &text) {
        xml.start(QStringLiteral("li"));
        xml.start(QStringLiteral("a"));
        xml.attribute(QStringLiteral("href"), href);
        xml.text(text);
        xml.end();
        xml.end();
    };
    bool listed = false;
    for (size_t index = 0; index < document.sections.size(); ++index) {
        const ManuscriptSection &section = document.sections[index];
        // Sections without a printed title are left out, but index still counts them, so the links
        // after them stay right.
        if (!section.includeTitle)
            continue;
        // A contents entry needs text to be followed.
        const bool blank = ecma::isBlank(exporttext::xmlSafe(section.title));
        // The link counts from 0 and the visible label from 1: a blank title at index 2 gives
        // "Section 3", linked to "#section-2".
        entry(QStringLiteral("book.xhtml#section-%1").arg(index),
              blank ? QStringLiteral("Section %1").arg(index + 1) : section.title);
        listed = true;
    }
    // A navigation list may not be empty: without printed titles it points at
    // the start of the book.
    if (!listed)
        entry(QStringLiteral("book.xhtml"), title);
    xml.end(); // ol
    xml.end(); // nav
    xml.end(); // body
    xml.end(); // html
    xml.finish();
    return out;
}

// Writes the content document in one pass over the sections.
class BookWriter
{
public:
    // The progress's stop is looked at before each section.
    BookWriter(const ManuscriptDocument &document, const ExportImageSet &images, QByteArray *out,
               const WorkProgress &progress)
        : m_document(document), m_images(images), m_xml(out), m_progress(progress)
    {
    }

    // Writes head, cover and sections straight to the output, so elements have to be opened and
    // closed in reading order. It is meant to run once per object, since it ends by finishing the
    // XML.
    void write()
    {
        const QString title = publicationTitle(m_document);
        startHtml(m_xml, exporttext::languageTag(m_document.languageCode), false);
        m_xml.start(QStringLiteral("head"));
        m_xml.textElement(QStringLiteral("title"), title);
        m_xml.empty(QStringLiteral("link"));
        m_xml.attribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
        m_xml.attribute(QStringLiteral("type"), QStringLiteral("text/css"));
        m_xml.attribute(QStringLiteral("href"), QStringLiteral("styles.css"));
        m_xml.end(); // head
        m_xml.start(QStringLiteral("body"));
        if (m_document.cover) {
            // The cover page is left out when the export set holds no image with the cover's id.
            if (const ExportImage *cover = m_images.find(m_document.cover->id)) {
                m_xml.start(QStringLiteral("div"));
                m_xml.attribute(QStringLiteral("class"), QStringLiteral("cover"));
                m_xml.empty(QStringLiteral("img"));
                m_xml.attribute(QStringLiteral("src"), imageHref(*cover));
                // Falls back to the book's title only when no alternative text is set; one that is
                // set but empty is kept as it is.
                m_xml.attribute(QStringLiteral("alt"), m_document.cover->altText.value_or(title));
                m_xml.end();
            }
        }
        for (size_t index = 0; index < m_document.sections.size(); ++index) {
            // Reported before the work is done: with 4 sections the steps are 0 to 3 of 4, and the
            // full count is not reached here.
            m_progress.step(qint64(index), qint64(m_document.sections.size()));
            const ManuscriptSection &section = m_document.sections[index];
            m_xml.start(QStringLiteral("section"));
            // The target of the navigation links. It is written for every section, including those
            // without a printed title.
            m_xml.attribute(QStringLiteral("id"), QStringLiteral("section-%1").arg(index));
            if (section.startsOnNewPage)
                m_xml.attribute(QStringLiteral("class"), QStringLiteral("start-on-new-page"));
            if (section.includeTitle)
                m_xml.textElement(headingName(section.titleLevel()), section.title);
            // Blank text is not parsed at all; the section element still appears, with its title
            // if that is printed.
            if (!ecma::isBlank(section.text))
                writeBlocks(section, ManuscriptFormatting::parse(section.text));
            m_xml.end();
        }
        m_xml.end(); // body
        m_xml.end(); // html
        m_xml.finish();
    }

private:
    // The level is used as given, so titleLevel and textHeadingLevel have to return 1 to 6 for the
    // element to exist in HTML.
    static QString headingName(int level) { return QStringLiteral("h%1").arg(level); }

    // Has to be called right after the block's start, before any text or child element, because
    // attributes belong to the start tag. A block without an alignment gets no style and follows
    // the style sheet.
    void alignmentAttribute(const ManuscriptBlock &block)
    {
        if (block.alignment)
            m_xml.attribute(QStringLiteral("style"), alignmentStyle(*block.alignment));
    }

    static bool isListItem(const ManuscriptBlock &block)
    {
        return block.type == ManuscriptBlockType::unorderedListItem
               || block.type == ManuscriptBlockType::orderedListItem;
    }

    // Walks the flat block list and hands each run of list items to writeList, which builds the
    // nesting from their indents. Everything else is one block, one call.
    void writeBlocks(const ManuscriptSection &section, const QList<ManuscriptBlock> &blocks)
    {
        qsizetype position = 0;
        while (position < blocks.size()) {
            const ManuscriptBlock &block = blocks[position];
            if (isListItem(block)) {
                // position is passed by reference and comes back at the first block the list did
                // not take, so it must not be advanced again here. The first item matches its own
                // indent and type, so each call takes at least one block and the loop moves on.
                writeList(blocks, position, block.indent, block.type);
                continue;
            }
            writeBlock(section, block);
            ++position;
        }
    }

    // One list of items of the same depth and type, with deeper items nested
    // inside the item before them; stops at anything else.
    void writeList(const QList<ManuscriptBlock> &blocks, qsizetype &position, int depth, ManuscriptBlockType type)
    {
        m_xml.start(type == ManuscriptBlockType::orderedListItem ? QStringLiteral("ol") : QStringLiteral("ul"));
        m_xml.attribute(QStringLiteral("class"), QStringLiteral("list-depth-%1").arg(depth));
        // An item of the other type at the same depth, or a shallower one, ends this list. The
        // caller then opens a new list for it, or closes its own item first.
        while (position < blocks.size() && isListItem(blocks[position]) && blocks[position].indent == depth
               && blocks[position].type == type) {
            const ManuscriptBlock &item = blocks[position];
            m_xml.start(QStringLiteral("li"));
            alignmentAttribute(item);
            // Carries the stored number into the output. When a paragraph splits a numbered list,
            // the second part is a new ol, which would otherwise count from 1 again.
            if (type == ManuscriptBlockType::orderedListItem && item.number)
                m_xml.attribute(QStringLiteral("value"), QString::number(*item.number));
            writeRuns(item.runs);
            ++position;
            // Deeper items are written before this li is closed, since HTML wants a nested list
            // inside an item. Indents 0, 1, 1, 0 give two outer items, the first holding a list of
            // two. With 0, 2, 1 the first item gets two lists, one for depth 2 and then one for
            // depth 1.
            while (position < blocks.size() && isListItem(blocks[position]) && blocks[position].indent > depth)
                writeList(blocks, position, blocks[position].indent, blocks[position].type);
            m_xml.end(); // li
        }
        m_xml.end();
    }

    // Writes one block that is not a list item. Alignment goes on the outer element, and the runs
    // go into the innermost one.
    void writeBlock(const ManuscriptSection &section, const ManuscriptBlock &block)
    {
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            m_xml.start(QStringLiteral("p"));
            alignmentAttribute(block);
            writeRuns(block.runs);
            m_xml.end();
            break;
        case ManuscriptBlockType::heading:
            // The section maps the level found in its text to the one printed, so the h number can
            // differ from block.level.
            m_xml.start(headingName(section.textHeadingLevel(block.level)));
            alignmentAttribute(block);
            writeRuns(block.runs);
            m_xml.end();
            break;
        case ManuscriptBlockType::quote:
            m_xml.start(QStringLiteral("blockquote"));
            alignmentAttribute(block);
            // The inner p is what the style sheets' "blockquote p" rule applies to.
            m_xml.start(QStringLiteral("p"));
            writeRuns(block.runs);
            m_xml.end();
            m_xml.end();
            break;
        case ManuscriptBlockType::code:
            m_xml.start(QStringLiteral("pre"));
            alignmentAttribute(block);
            m_xml.start(QStringLiteral("code"));
            writeRuns(block.runs);
            m_xml.end();
            m_xml.end();
            break;
        case ManuscriptBlockType::divider:
            m_xml.empty(QStringLiteral("hr"));
            break;
        case ManuscriptBlockType::image:
            writeImage(block);
            break;
        case ManuscriptBlockType::important:
            m_xml.start(QStringLiteral("aside"));
            m_xml.attribute(QStringLiteral("class"), QStringLiteral("important"));
            alignmentAttribute(block);
            writeRuns(block.runs);
            m_xml.end();
            break;
        case ManuscriptBlockType::table:
            if (block.table)
                writeTable(*block.table);
            break;
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem:
            break; // written by writeList
        }
    }

    void writeImage(const ManuscriptBlock &block)
    {
        // A block without an image id, or with one the export set does not hold, writes nothing,
        // so no broken reference gets into the book.
        const ExportImage *entry = block.imageId ? m_images.find(*block.imageId) : nullptr;
        if (!entry)
            return;
        const BookImageAsset &asset = *entry->asset;
        m_xml.start(QStringLiteral("figure"));
        m_xml.empty(QStringLiteral("img"));
        m_xml.attribute(QStringLiteral("src"), imageHref(*entry));
        // The first value that is set wins: the block's alternative text, the asset's, the asset's
        // caption, then its name. Being set is what counts, so an empty text on the block gives an
        // empty alt and stops the search.
        m_xml.attribute(QStringLiteral("alt"), block.altText    ? *block.altText
                                               : asset.altText  ? *asset.altText
                                               : asset.caption  ? *asset.caption
                                                                : asset.name);
        // A caption on the block replaces the asset's even when it is empty, so one picture can be
        // shown without a caption in one place. Whitespace alone counts as no caption.
        const QString caption = ecma::trim(block.caption ? *block.caption : asset.caption.value_or(QString()));
        if (!caption.isEmpty())
            m_xml.textElement(QStringLiteral("figcaption"), caption);
        m_xml.end();
    }

    // The first row becomes the header cells. Every row is written with the same number of cells,
    // so the columns stay lined up.
    void writeTable(const ManuscriptTable &table)
    {
        const int columns = table.columnCount();
        if (table.rows.isEmpty())
            return;
        m_xml.start(QStringLiteral("table"));
        for (qsizetype row = 0; row < table.rows.size(); ++row) {
            const QList<ManuscriptTableCell> &cells = table.rows[row];
            m_xml.start(QStringLiteral("tr"));
            // Runs to the table's column count, not the row's: in a table of 3 columns, a row with
            // one cell gets two empty cells after it.
            for (int column = 0; column < columns; ++column) {
                m_xml.start(row == 0 ? QStringLiteral("th") : QStringLiteral("td"));
                // The list of alignments may be shorter than the row, and a column may have none
                // set; both leave the cell to the style sheet.
                if (column < table.columnAlignments.size() && table.columnAlignments[column])
                    m_xml.attribute(QStringLiteral("style"), alignmentStyle(*table.columnAlignments[column]));
                if (column < cells.size())
                    writeRuns(cells[column].runs);
                m_xml.end();
            }
            m_xml.end();
        }
        m_xml.end();
    }

    void writeRuns(const QList<ManuscriptTextRun> &runs)
    {
        for (const ManuscriptTextRun &run : runs)
            writeRun(run);
    }

    // Wraps the text in one element per property, in a fixed order from link on the outside to
    // code on the inside, and counts them so that exactly as many are closed at the end.
    void writeRun(const ManuscriptTextRun &run)
    {
        int open = 0;
        const auto element = [&](const QString &name) {
            m_xml.start(name);
            ++open;
        };
        // When exportLink gives no address, the text is still written, only without the anchor.
        if (const std::optional<QString> address = exporttext::exportLink(run.link)) {
            element(QStringLiteral("a"));
            m_xml.attribute(QStringLiteral("href"), *address);
        }
        // Both colours share one style attribute, since an element cannot carry two. With both set
        // it reads "color: X; background-color: Y;".
        if (run.color || run.background) {
            QStringList parts;
            if (run.color)
                parts << QStringLiteral("color: ") + *run.color;
            if (run.background)
                parts << QStringLiteral("background-color: ") + *run.background;
            element(QStringLiteral("span"));
            m_xml.attribute(QStringLiteral("style"), parts.join(QStringLiteral("; ")) + u';');
        }
        if (run.strikethrough)
            element(QStringLiteral("del"));
        if (run.bold)
            element(QStringLiteral("strong"));
        if (run.italic)
            element(QStringLiteral("em"));
        if (run.code)
            element(QStringLiteral("code"));
        const QString &text = run.text;
        qsizetype from = 0;
        // Turns every line feed into one br. "a\nb\n" gives "a", br, "b", br and an empty text:
        // from is 0 in the first round, then 2, then 4. Since from is above 0 only after a line
        // feed has been passed, a run without one gets no br.
        while (true) {
            const qsizetype lineEnd = text.indexOf(u'\n', from);
            if (from > 0)
                m_xml.empty(QStringLiteral("br"));
            if (lineEnd < 0) {
                m_xml.text(from == 0 ? text : text.mid(from));
                break;
            }
            m_xml.text(text.mid(from, lineEnd - from));
            from = lineEnd + 1;
        }
        // The elements close in the reverse order of their opening; with two open, the body runs
        // twice.
        while (open-- > 0)
            m_xml.end();
    }

    // These are references, so the document and the image set have to outlive the writer, as does
    // the byte array that m_xml writes to.
    const ManuscriptDocument &m_document;
    const ExportImageSet &m_images;
    XmlBuilder m_xml;
    WorkProgress m_progress;
};

} // namespace

// Writes the book text first, because its size enters the estimate for the archive, then adds the
// entries and lets finish produce the bytes. The image set is built once and shared, so the
// package document, the book and the archive agree on ids and names.
QByteArray ManuscriptExchange::exportEpub(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate,
                                          std::optional<qint64> modifiedAt, const WorkProgress &progress)
{
    // Milliseconds since 1970 in UTC; without a value the current time is used, so two such
    // exports can differ in this date alone. A value of 0 counts as given and means
    // 1970-01-01T00:00:00Z.
    const QDateTime modified =
        modifiedAt ? QDateTime::fromMSecsSinceEpoch(*modifiedAt, Qt::UTC) : QDateTime::currentDateTimeUtc();
    const ExportImageSet images(document);
    // Buffers reserved for about their final size: a long book's megabytes are
    // not copied again and again as they grow.
    qsizetype textSize = 0;
    for (const ManuscriptSection &section : document.sections)
        textSize += section.text.size() + section.title.size();
    qsizetype imageSize = 0;
    for (const ExportImage &image : images.list())
        imageSize += image.data.size();

    QByteArray book;
    // Two bytes per character of text, plus room for the head: 100,000 characters reserve 204,096
    // bytes. This is only an estimate, and the array grows if markup needs more.
    book.reserve(textSize * 2 + 4096);
    // The sections take most of the time, the compression of the archive the rest.
    constexpr double written = 0.8;
    // The writer gets the first 80 percent of the progress range and finish gets the rest; sharing
    // the constant keeps the two parts joined without a gap or overlap.
    BookWriter(document, images, &book, progress.part(0, written)).write();

    // Images are stored uncompressed, so they count in full, while the compressed book counts as
    // half. 3,000,000 bytes of images and a 400,000 byte book give 3,265,536.
    ZipArchiveWriter archive(imageSize + book.size() / 2 + 65536);
    // Has to stay the first entry and uncompressed: the EPUB container format requires it, so that
    // the type can be recognised from the first bytes of the file.
    archive.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"),
                ZipArchiveWriter::Compression::stored);
    archive.add(QStringLiteral("META-INF/container.xml"), kContainerXml);
    // The quoted T and Z are literal characters in the pattern. Z is right because modified is in
    // UTC in both cases above.
    archive.add(QStringLiteral("OEBPS/content.opf"), packageXml(document, images, modified.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))));
    archive.add(QStringLiteral("OEBPS/nav.xhtml"), navigationXml(document));
    archive.add(QStringLiteral("OEBPS/book.xhtml"), book);
    // A template value outside the table takes the nearest end: -1 gives the first sheet, 5 the
    // third. The order of the sheets has to follow the enum's values.
    archive.add(QStringLiteral("OEBPS/styles.css"),
                QByteArray(kStyleSheets[std::clamp(int(manuscriptTemplate), 0, 2)]));
    // The prefix puts each image where the relative links in the package and the book expect it,
    // next to book.xhtml.
    for (const ExportImage &entry : images.list())
        archive.add(QStringLiteral("OEBPS/") + imageHref(entry), entry.data, ZipArchiveWriter::Compression::stored);
    return archive.finish(progress.part(written, 1));
}

} // namespace zembra
