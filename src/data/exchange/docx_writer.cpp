// The Word document writer: a WordprocessingML package (transitional
// namespaces) with one document part, one style sheet per template and the
// images. Elements are written in the order the WordprocessingML schema
// requires, since strict readers refuse anything else.
#include "data/exchange/manuscript_exchange.h"

#include "data/exchange/export_image.h"
#include "data/exchange/export_text.h"
#include "data/exchange/xml_builder.h"
#include "data/exchange/zip_archive_writer.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zembra {

namespace {

// Turns a manuscript into the bytes of a Word package: a body part, a style sheet, relationship
// parts and the image files, zipped together. exportDocx drives it: the body writer walks cover,
// sections and parsed blocks in one pass, and the results then go into the archive together with
// the generated parts. The body has to be finished before the document's relationships are built,
// because link ids are handed out while runs are written. The parts agree only through matching
// strings: style ids in the body must exist in the style sheet, and image ids recur in the body,
// the relationships and the media file names. The chosen template feeds both sides, giving the
// body its margins and the style sheet its text size and line spacing.
const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kDrawingNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString kDrawingMainNamespace = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kPictureNamespace = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString kPackageRelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Common front of the relationship types. documentRelationshipsXml appends "styles", "image" or
// "hyperlink", so the closing slash has to stay.
const QString kRelationshipTypeBase =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Colours here carry no "#", the form the w:val and w:fill attributes take and hexColor produces.
// The link colour goes directly onto each linked run, as the style sheet declares no style for
// links.
const QString kLinkColor = QStringLiteral("176B73");
const QString kHeaderFill = QStringLiteral("E7EAEB");
// Shared by code runs in the body and by the Code paragraph style, so inline code and code blocks
// keep the same face.
const QString kCodeFont = QStringLiteral("Courier New");

// Per template, by enumeration order.
struct WordTemplateSettings
{
    // Word measures font size in half points: 24 stands for 12 pt and 19 for 9.5 pt.
    int bodyHalfPoints;   // size of body text
    // Read together with the line rule "auto" that writeStyle sets: 240 is single spacing, 300 is
    // 1.25 lines, 480 is double.
    int lineTwips;        // line spacing in 240ths of a line
    // A twip is 1/1440 inch, about 567 to the centimetre, so 1701, 1417 and 1134 are roughly 3,
    // 2.5 and 2 cm. The margin also decides how much width writeTable can share out among its
    // columns.
    int marginTwips;      // all four page margins
};
// The rows must stay in the order of the ManuscriptTemplate values, because wordSettings indexes
// the array with the enumerator's number.
constexpr WordTemplateSettings kWordTemplates[] = {
    {24, 480, 1701},
    {22, 300, 1417},
    {19, 240, 1134},
};
// Clamps the index, so a value outside the table yields its first or last row instead of reading
// past the array. A new row also needs the upper bound 2 raised. The result refers to static data,
// which lets the writer keep it as a reference.
const WordTemplateSettings &wordSettings(ManuscriptTemplate manuscriptTemplate)
{
    return kWordTemplates[std::clamp(int(manuscriptTemplate), 0, 2)];
}

// A4 in twips; header and footer distances as word processors default them.
constexpr int kPageWidthTwips = 11906;
// The width exists as a number too because writeTable computes with it; the height is needed only
// as attribute text.
const QString kPageWidth = QString::number(kPageWidthTwips);
const QString kPageHeight = QStringLiteral("16838");
const QString kHeaderFooterDistance = QStringLiteral("708");

// Largest picture box, 5.8 x 8.2 in, expressed in 96-dpi pixels.
constexpr double kPictureMaxWidth = 556.8;
// In pixels at 96 to the inch this is 787.2, the counterpart of the 556.8 (5.8 x 96) above.
constexpr double kPictureMaxHeight = 8.2 * 96;
// DrawingML sizes are in English Metric Units. At 96 dpi one pixel is 914400 / 96 = 9525 of them.
constexpr double kEmuPerInch = 914400;

// WordprocessingML calls justified text "both". The return after the switch covers a value that
// matches no enumerator, which then falls back to left.
QString alignmentValue(ManuscriptTextAlignment alignment)
{
    switch (alignment) {
    case ManuscriptTextAlignment::left: return QStringLiteral("left");
    case ManuscriptTextAlignment::center: return QStringLiteral("center");
    case ManuscriptTextAlignment::right: return QStringLiteral("right");
    case ManuscriptTextAlignment::justify: return QStringLiteral("both");
    }
    return QStringLiteral("left");
}

// Drops the first character, taken to be the "#", and upper-cases the rest: "#1a2b3c" becomes
// "1A2B3C". The input is not checked, so callers must pass a colour in that form.
QString hexColor(const QString &color)
{
    return color.mid(1).toUpper();
}

// Word discards blanks at the edges of a w:t element unless it is marked xml:space="preserve".
// Without the mark, a run ending in a space would stick to the next run's first word. Line feeds
// need no test, since writePlainRun has already split the text at them.
bool needsPreserve(const QString &piece)
{
    // front() and back() must not be called on an empty string.
    if (piece.isEmpty())
        return false;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    return blank(piece.front()) || blank(piece.back());
}

// Relationship ids of the hyperlinks, in the order of first use. The id is the
// FNV-1a hash of the address; a second address with the same hash gets a
// suffix, so two links never share a relationship.
class LinkRelationships
{
public:
    // Gives an address its id, making one on first use and returning the same one afterwards. The
    // reference points into the hash, so it may be used only until the next new address is
    // inserted; writeRun consumes it at once.
    const QString &idFor(const QString &address)
    {
        const auto found = m_ids.constFind(address);
        if (found != m_ids.constEnd())
            return *found;
        const QString base = QStringLiteral("rIdLink") + QString::number(exporttext::fnv1a32(address.toUtf8()), 16);
        QString id = base;
        // Numbering starts at 2 because the plain base counts as the first. If the base
        // "rIdLink1f" is taken, the next candidates are "rIdLink1fx2" and "rIdLink1fx3".
        for (int suffix = 2; m_used.contains(id); ++suffix)
            id = base + u'x' + QString::number(suffix);
        m_used.insert(id);
        // A QHash iterates in no dependable order, so first use is recorded separately. This gives
        // the relationship part a stable sequence.
        m_order.push_back(address);
        return *m_ids.insert(address, id);
    }
    const std::vector<QString> &addresses() const { return m_order; }
    // The address must already have gone through idFor, because the lookup result is dereferenced
    // without a check. Taking addresses from addresses() meets this.
    const QString &id(const QString &address) const { return *m_ids.constFind(address); }

private:
    // Address to relationship id.
    QHash<QString, QString> m_ids;
    // Ids already handed out, searched to detect two addresses with the same hash.
    QSet<QString> m_used;
    std::vector<QString> m_order;
};

// What a paragraph sets for itself. A member left unset writes no element, so whatever the
// paragraph's style says stays in force.
struct ParagraphOptions
{
    // A style id, not the display name. It has to be one that stylesXml declares.
    std::optional<QString> style;
    bool pageBreakBefore = false;
    std::optional<ManuscriptTextAlignment> alignment;
    std::optional<int> leftIndent; // twips, with a hanging indent of 360
    // Literal text put in front of the runs, used for bullets and item numbers.
    std::optional<QString> prefix;
};

// Writes "word/document.xml" in one pass and collects the hyperlinks on the way.
class WordDocumentWriter
{
public:
    // The progress's stop is looked at before each section.
    WordDocumentWriter(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate,
                       const ExportImageSet &images, QByteArray *out, const WorkProgress &progress)
        : m_document(document)
        , m_settings(wordSettings(manuscriptTemplate))
        , m_images(images)
        , m_xml(out)
        , m_progress(progress)
    {
    }

    // Writes the cover, then the sections, then the page setup. Call it once per writer: it
    // finishes the XML, and the counter and link ids are not reset.
    void write()
    {
        m_xml.declaration(true);
        m_xml.start(QStringLiteral("w:document"));
        m_xml.attribute(QStringLiteral("xmlns:w"), kWordNamespace);
        m_xml.attribute(QStringLiteral("xmlns:r"), kRelationshipsNamespace);
        m_xml.attribute(QStringLiteral("xmlns:wp"), kDrawingNamespace);
        m_xml.attribute(QStringLiteral("xmlns:a"), kDrawingMainNamespace);
        m_xml.attribute(QStringLiteral("xmlns:pic"), kPictureNamespace);
        m_xml.start(QStringLiteral("w:body"));

        const auto &sections = m_document.sections;
        // The cover uses up number 1 whether or not its image is found, so the blocks after it are
        // numbered from 2 either way. Without a cover they start at 1.
        if (m_document.cover) {
            if (const ExportImage *cover = m_images.find(m_document.cover->id))
                writePicture(*cover, *cover->asset, m_counter++, std::nullopt);
            else
                ++m_counter;
            // The page after the cover: when the first section begins with a
            // page break of its own, that break alone turns the page.
            const bool firstBreaks = !sections.empty() && sections.front().startsOnNewPage;
            if (!sections.empty() && !firstBreaks)
                writeParagraph(QString(), {.pageBreakBefore = true});
        }

        for (size_t index = 0; index < sections.size(); ++index) {
            m_progress.step(qint64(index), qint64(sections.size()));
            const ManuscriptSection &section = sections[index];
            if (section.includeTitle) {
                writeParagraph(section.title, {.style = headingStyle(section.titleLevel()),
                                               .pageBreakBefore = section.startsOnNewPage});
            } else if (section.startsOnNewPage) {
                // With no title to carry the break, an empty paragraph does, and the section's
                // text follows on the line below it.
                writeParagraph(QString(), {.pageBreakBefore = true});
            }
            // Tested after the title is written, so a section with a title and no text still gets
            // its heading.
            if (ecma::isBlank(section.text))
                continue;
            // The counter moves on for each block, not just for images. Picture ids may therefore
            // have gaps but never repeat: after a cover (1) and a paragraph (2), an image gets 3.
            for (const ManuscriptBlock &block : ManuscriptFormatting::parse(section.text))
                writeBlock(section, block, m_counter++);
        }

        // The section properties must be the last child of w:body, where they apply to the whole
        // document. They therefore follow the last block.
        m_xml.start(QStringLiteral("w:sectPr"));
        m_xml.empty(QStringLiteral("w:pgSz"));
        m_xml.attribute(QStringLiteral("w:w"), kPageWidth);
        m_xml.attribute(QStringLiteral("w:h"), kPageHeight);
        const QString margin = QString::number(m_settings.marginTwips);
        m_xml.empty(QStringLiteral("w:pgMar"));
        for (const char *side : {"w:top", "w:right", "w:bottom", "w:left"})
            m_xml.attribute(QLatin1String(side), margin);
        m_xml.attribute(QStringLiteral("w:header"), kHeaderFooterDistance);
        m_xml.attribute(QStringLiteral("w:footer"), kHeaderFooterDistance);
        m_xml.attribute(QStringLiteral("w:gutter"), QStringLiteral("0"));
        m_xml.end(); // sectPr
        m_xml.end(); // body
        m_xml.end(); // document
        m_xml.finish();
    }

    // Complete only after write() has returned, since ids are added as linked runs are met.
    const LinkRelationships &links() const { return m_links; }

private:
    // The style sheet declares Heading1 to Heading6, so the level has to lie between 1 and 6.
    static QString headingStyle(int level) { return QStringLiteral("Heading%1").arg(level); }

    // Maps a block to a paragraph, table or picture. The counter matters only to images, where it
    // becomes the drawing id; the other types ignore it.
    void writeBlock(const ManuscriptSection &section, const ManuscriptBlock &block, int counter)
    {
        // Nine depths, matching the ZembraBullet0 to 8 and ZembraNumber0 to 8 styles. Deeper items
        // are drawn at depth 8, so no undeclared style is named.
        const int depth = std::clamp(block.indent, 0, 8);
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            writeFormattedParagraph(block.runs, {.alignment = block.alignment});
            break;
        case ManuscriptBlockType::heading:
            writeFormattedParagraph(block.runs, {.style = headingStyle(section.textHeadingLevel(block.level)),
                                                 .alignment = block.alignment});
            break;
        case ManuscriptBlockType::quote:
            writeFormattedParagraph(block.runs, {.style = QStringLiteral("Quote"), .alignment = block.alignment});
            break;
        case ManuscriptBlockType::unorderedListItem:
            // The bullet is ordinary text, not Word numbering, so the package needs no numbering
            // part. At depth 2 the text is indented 360 * 2 + 360 = 1080 twips, and the hanging
            // 360 sets the bullet back at 720.
            writeFormattedParagraph(block.runs, {.style = QStringLiteral("ZembraBullet%1").arg(depth),
                                                 .alignment = block.alignment,
                                                 .leftIndent = 360 * depth + 360,
                                                 .prefix = QStringLiteral("\u2022 ")});
            break;
        case ManuscriptBlockType::orderedListItem:
            // The number is written as the block gives it, or 1 when it has none, and Word does
            // not count on from it. Inserting an item later in Word leaves the following numbers
            // as they are.
            writeFormattedParagraph(block.runs, {.style = QStringLiteral("ZembraNumber%1").arg(depth),
                                                 .alignment = block.alignment,
                                                 .leftIndent = 360 * depth + 360,
                                                 .prefix = QString::number(block.number.value_or(1)) + QStringLiteral(". ")});
            break;
        case ManuscriptBlockType::code:
            writeFormattedParagraph(block.runs, {.style = QStringLiteral("Code"), .alignment = block.alignment});
            break;
        case ManuscriptBlockType::divider:
            writeParagraph(QStringLiteral("* * *"), {.style = QStringLiteral("Divider")});
            break;
        case ManuscriptBlockType::image: {
            const ExportImage *image = block.imageId ? m_images.find(*block.imageId) : nullptr;
            // An image that is not in the export set is left out without a placeholder or an
            // error.
            if (!image)
                break;
            const BookImageAsset &asset = *image->asset;
            // A caption on the block wins over the asset's, even when it is empty. Since
            // writePicture drops blank captions, an empty one on the block hides the asset's
            // caption.
            writePicture(*image, asset, counter, block.caption ? block.caption : asset.caption);
            break;
        }
        case ManuscriptBlockType::important:
            writeFormattedParagraph(block.runs, {.style = QStringLiteral("Important"), .alignment = block.alignment});
            break;
        case ManuscriptBlockType::table:
            if (block.table)
                writeTable(*block.table);
            break;
        }
    }

    // Wraps the text in one unformatted run. Empty text still yields a full paragraph, which the
    // page breaks and the gap between tables rely on.
    void writeParagraph(const QString &text, const ParagraphOptions &options)
    {
        writeFormattedParagraph({ManuscriptTextRun{.text = text}}, options);
    }

    // The one place where text paragraphs are written, table cells and captions included. The
    // properties must stay in schema order: style, page break, indent, alignment. boldRuns makes
    // header cells bold whatever their runs say.
    void writeFormattedParagraph(const QList<ManuscriptTextRun> &runs, const ParagraphOptions &options,
                                 bool boldRuns = false)
    {
        // Cell paragraphs clear this flag as well, which is why writeTable sets it only after
        // closing the table.
        m_tableLast = false;
        m_xml.start(QStringLiteral("w:p"));
        if (options.style || options.pageBreakBefore || options.alignment || options.leftIndent) {
            m_xml.start(QStringLiteral("w:pPr"));
            if (options.style) {
                m_xml.empty(QStringLiteral("w:pStyle"));
                m_xml.attribute(QStringLiteral("w:val"), *options.style);
            }
            if (options.pageBreakBefore)
                m_xml.empty(QStringLiteral("w:pageBreakBefore"));
            if (options.leftIndent) {
                m_xml.empty(QStringLiteral("w:ind"));
                m_xml.attribute(QStringLiteral("w:left"), QString::number(*options.leftIndent));
                m_xml.attribute(QStringLiteral("w:hanging"), QStringLiteral("360"));
            }
            if (options.alignment) {
                m_xml.empty(QStringLiteral("w:jc"));
                m_xml.attribute(QStringLiteral("w:val"), alignmentValue(*options.alignment));
            }
            m_xml.end();
        }
        // Goes around writeRun, so the bullet or number takes no bold, colour or link from the
        // item's own text.
        if (options.prefix)
            writePlainRun(ManuscriptTextRun{.text = *options.prefix}, std::nullopt);
        for (const ManuscriptTextRun &run : runs) {
            if (boldRuns) {
                // The runs belong to the document and are const, so the bold flag is set on a
                // copy.
                ManuscriptTextRun bold = run;
                bold.bold = true;
                writeRun(bold);
            } else {
                writeRun(run);
            }
        }
        m_xml.end();
    }

    // exportLink decides whether the link is written. When it returns no address, the run keeps
    // its text and formatting but becomes plain. Otherwise the id taken here is what later puts
    // the address into the relationship part.
    void writeRun(const ManuscriptTextRun &run)
    {
        const std::optional<QString> address = exporttext::exportLink(run.link);
        if (!address) {
            writePlainRun(run, std::nullopt);
            return;
        }
        m_xml.start(QStringLiteral("w:hyperlink"));
        m_xml.attribute(QStringLiteral("r:id"), m_links.idFor(*address));
        writePlainRun(run, address);
        m_xml.end();
    }

    // Writes one w:r, with the address serving only to choose link colour and underline. The
    // properties follow the schema's order: fonts, bold, italic, strike, colour, underline,
    // shading. A new one has to go in its proper slot, not at the end.
    void writePlainRun(const ManuscriptTextRun &run, const std::optional<QString> &address)
    {
        m_xml.start(QStringLiteral("w:r"));
        if (run.bold || run.italic || run.code || run.strikethrough || address || run.color || run.background) {
            m_xml.start(QStringLiteral("w:rPr"));
            if (run.code) {
                m_xml.empty(QStringLiteral("w:rFonts"));
                for (const char *slot : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
                    m_xml.attribute(QLatin1String(slot), kCodeFont);
            }
            if (run.bold)
                m_xml.empty(QStringLiteral("w:b"));
            if (run.italic)
                m_xml.empty(QStringLiteral("w:i"));
            if (run.strikethrough)
                m_xml.empty(QStringLiteral("w:strike"));
            // One colour: the run's own wins over the link colour.
            if (run.color || address) {
                m_xml.empty(QStringLiteral("w:color"));
                m_xml.attribute(QStringLiteral("w:val"), run.color ? hexColor(*run.color) : kLinkColor);
            }
            if (address) {
                m_xml.empty(QStringLiteral("w:u"));
                m_xml.attribute(QStringLiteral("w:val"), QStringLiteral("single"));
            }
            if (run.background) {
                // Shading takes a free hex fill, while Word's w:highlight accepts only a fixed set
                // of named colours. The value "clear" means no pattern over the fill.
                m_xml.empty(QStringLiteral("w:shd"));
                m_xml.attribute(QStringLiteral("w:val"), QStringLiteral("clear"));
                m_xml.attribute(QStringLiteral("w:color"), QStringLiteral("auto"));
                m_xml.attribute(QStringLiteral("w:fill"), hexColor(*run.background));
            }
            m_xml.end();
        }
        const QString &text = run.text;
        qsizetype from = 0;
        // Splits the text at line feeds, as a raw one inside w:t would show as a space. "a\nb"
        // becomes a text, a break and a text; "a\n" ends in a break and an empty text. Empty input
        // passes through once and writes one empty w:t.
        while (true) {
            const qsizetype lineEnd = text.indexOf(u'\n', from);
            const QString piece = text.mid(from, lineEnd < 0 ? -1 : lineEnd - from);
            // The start is above 0 from the second piece on, so breaks stand between pieces and
            // not before the first. A leading line feed works too: it gives an empty first piece,
            // then the break.
            if (from > 0)
                m_xml.empty(QStringLiteral("w:br"));
            m_xml.start(QStringLiteral("w:t"));
            if (needsPreserve(piece))
                m_xml.attribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            m_xml.text(piece);
            m_xml.end();
            if (lineEnd < 0)
                break;
            from = lineEnd + 1;
        }
        m_xml.end();
    }

    // Writes a full grid: each row gets the same number of cells, with empty ones where the source
    // row is shorter.
    void writeTable(const ManuscriptTable &table)
    {
        const int columns = table.columnCount();
        // Also protects the division by the column count below. Leaving before the separating
        // paragraph means a skipped table adds no blank line.
        if (table.rows.isEmpty() || columns == 0)
            return;
        // Word and LibreOffice join two tables with nothing between them into
        // one, on the first one's grid: an empty paragraph keeps them apart.
        if (m_tableLast)
            writeParagraph(QString(), {});
        m_xml.start(QStringLiteral("w:tbl"));
        m_xml.start(QStringLiteral("w:tblPr"));
        m_xml.start(QStringLiteral("w:tblBorders"));
        for (const char *border : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
            m_xml.empty(QLatin1String(border));
            m_xml.attribute(QStringLiteral("w:val"), QStringLiteral("single"));
            // Border widths are in eighths of a point, so 4 is a half-point line.
            m_xml.attribute(QStringLiteral("w:sz"), QStringLiteral("4"));
        }
        m_xml.end(); // tblBorders
        m_xml.end(); // tblPr
        // Equal columns of 2,400 twips, narrowed so that the table stays
        // inside the text width of the page.
        constexpr int widestColumn = 2400;
        // With margins of 1701 the text width is 11906 - 3402 = 8504 twips. Three columns could
        // have 2834 each and are held to 2400; four get 8504 / 4 = 2126.
        const int textWidth = kPageWidthTwips - 2 * m_settings.marginTwips;
        const QString cellWidth = QString::number(std::min(widestColumn, textWidth / columns));
        // The grid must precede the rows and uses the same width as the cells, so that the two do
        // not contradict each other.
        m_xml.start(QStringLiteral("w:tblGrid"));
        for (int column = 0; column < columns; ++column) {
            m_xml.empty(QStringLiteral("w:gridCol"));
            m_xml.attribute(QStringLiteral("w:w"), cellWidth);
        }
        m_xml.end();
        for (qsizetype row = 0; row < table.rows.size(); ++row) {
            const QList<ManuscriptTableCell> &cells = table.rows[row];
            // The first row is treated as the header, shaded and bold.
            const bool header = row == 0;
            m_xml.start(QStringLiteral("w:tr"));
            for (int column = 0; column < columns; ++column) {
                m_xml.start(QStringLiteral("w:tc"));
                m_xml.start(QStringLiteral("w:tcPr"));
                m_xml.empty(QStringLiteral("w:tcW"));
                m_xml.attribute(QStringLiteral("w:w"), cellWidth);
                m_xml.attribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
                if (header) {
                    m_xml.empty(QStringLiteral("w:shd"));
                    m_xml.attribute(QStringLiteral("w:val"), QStringLiteral("clear"));
                    m_xml.attribute(QStringLiteral("w:color"), QStringLiteral("auto"));
                    m_xml.attribute(QStringLiteral("w:fill"), kHeaderFill);
                }
                m_xml.end(); // tcPr
                // The alignment list may be shorter than the table is wide; columns beyond it stay
                // unaligned.
                const std::optional<ManuscriptTextAlignment> alignment =
                    column < table.columnAlignments.size() ? table.columnAlignments[column] : std::nullopt;
                // A lasting empty list gives the reference something to bind to for missing cells,
                // without copying the runs of the others.
                static const QList<ManuscriptTextRun> kNoRuns;
                const QList<ManuscriptTextRun> &runs = column < cells.size() ? cells[column].runs : kNoRuns;
                // Called for empty cells too: a w:tc must contain at least one paragraph, and Word
                // reports a file without it as damaged.
                writeFormattedParagraph(runs, {.alignment = alignment}, header);
                m_xml.end(); // tc
            }
            m_xml.end(); // tr
        }
        m_xml.end(); // tbl
        m_tableLast = true;
    }

    // Writes a centred paragraph holding the inline picture, then an optional caption paragraph.
    // The counter serves as the drawing's id, which should be unique in the document, while
    // image.id names the file and its relationship. The two are not interchangeable.
    void writePicture(const ExportImage &image, const BookImageAsset &asset, int counter,
                      const std::optional<QString> &caption)
    {
        const double width = double(image.width);
        const double height = double(image.height);
        // The 1.0 keeps small pictures at their own size, and the smaller ratio preserves the
        // proportions. For 1920 x 1080 the ratios are 556.8 / 1920 = 0.29 and about 0.73, so 0.29
        // applies.
        const double scale = std::min({1.0, kPictureMaxWidth / width, kPictureMaxHeight / height});
        // Pixels to inches at 96 dpi, then to EMU. A width of 1920 scaled by 0.29 gives 20 *
        // 914400 * 0.29 = 5303520.
        const QString cx = QString::number(qint64(std::round(width / 96 * kEmuPerInch * scale)));
        const QString cy = QString::number(qint64(std::round(height / 96 * kEmuPerInch * scale)));
        const QString id = QString::number(counter);

        // A picture paragraph also separates two tables, so no empty one is needed after it.
        m_tableLast = false;
        m_xml.start(QStringLiteral("w:p"));
        m_xml.start(QStringLiteral("w:pPr"));
        m_xml.empty(QStringLiteral("w:jc"));
        m_xml.attribute(QStringLiteral("w:val"), QStringLiteral("center"));
        m_xml.end();
        m_xml.start(QStringLiteral("w:r"));
        m_xml.start(QStringLiteral("w:drawing"));
        m_xml.start(QStringLiteral("wp:inline"));
        // The space reserved in the line. It uses the same cx and cy as a:ext further down, and
        // the two should change together.
        m_xml.empty(QStringLiteral("wp:extent"));
        m_xml.attribute(QStringLiteral("cx"), cx);
        m_xml.attribute(QStringLiteral("cy"), cy);
        m_xml.empty(QStringLiteral("wp:docPr"));
        m_xml.attribute(QStringLiteral("id"), id);
        m_xml.attribute(QStringLiteral("name"), asset.name);
        // The description read out by screen readers: the alternative text, else the asset's
        // caption, else its name. It ignores a caption set on the block.
        m_xml.attribute(QStringLiteral("descr"), asset.altText ? *asset.altText : asset.caption ? *asset.caption : asset.name);
        m_xml.start(QStringLiteral("a:graphic"));
        m_xml.start(QStringLiteral("a:graphicData"));
        m_xml.attribute(QStringLiteral("uri"), kPictureNamespace);
        m_xml.start(QStringLiteral("pic:pic"));
        m_xml.start(QStringLiteral("pic:nvPicPr"));
        m_xml.empty(QStringLiteral("pic:cNvPr"));
        m_xml.attribute(QStringLiteral("id"), id);
        m_xml.attribute(QStringLiteral("name"), asset.name);
        m_xml.empty(QStringLiteral("pic:cNvPicPr"));
        m_xml.end(); // nvPicPr
        m_xml.start(QStringLiteral("pic:blipFill"));
        m_xml.empty(QStringLiteral("a:blip"));
        // Must match the id that documentRelationshipsXml builds from the same image.id, or the
        // picture has no data behind it.
        m_xml.attribute(QStringLiteral("r:embed"), QStringLiteral("rIdImage") + QString::number(image.id));
        m_xml.start(QStringLiteral("a:stretch"));
        m_xml.empty(QStringLiteral("a:fillRect"));
        m_xml.end(); // stretch
        m_xml.end(); // blipFill
        m_xml.start(QStringLiteral("pic:spPr"));
        m_xml.start(QStringLiteral("a:xfrm"));
        m_xml.empty(QStringLiteral("a:off"));
        m_xml.attribute(QStringLiteral("x"), QStringLiteral("0"));
        m_xml.attribute(QStringLiteral("y"), QStringLiteral("0"));
        m_xml.empty(QStringLiteral("a:ext"));
        m_xml.attribute(QStringLiteral("cx"), cx);
        m_xml.attribute(QStringLiteral("cy"), cy);
        m_xml.end(); // xfrm
        m_xml.start(QStringLiteral("a:prstGeom"));
        m_xml.attribute(QStringLiteral("prst"), QStringLiteral("rect"));
        m_xml.empty(QStringLiteral("a:avLst"));
        m_xml.end(); // prstGeom
        m_xml.end(); // spPr
        m_xml.end(); // pic
        m_xml.end(); // graphicData
        m_xml.end(); // graphic
        m_xml.end(); // inline
        m_xml.end(); // drawing
        m_xml.end(); // r
        m_xml.end(); // p

        // Trimmed first, so a caption of nothing but white space adds no paragraph.
        if (caption) {
            const QString trimmed = ecma::trim(*caption);
            if (!trimmed.isEmpty())
                writeFormattedParagraph({ManuscriptTextRun{.text = trimmed, .italic = true}},
                                        {.style = QStringLiteral("ImageCaption")});
        }
    }

    // Held by reference, like the images below, so both must outlive the writer.
    const ManuscriptDocument &m_document;
    const WordTemplateSettings &m_settings;
    const ExportImageSet &m_images;
    // Appends to the caller's buffer, which therefore has to stay alive until write() has
    // finished.
    XmlBuilder m_xml;
    WorkProgress m_progress;
    LinkRelationships m_links;
    // The next drawing id. It is advanced by the cover and by each block in write().
    int m_counter = 1;
    // The body's last element so far is a table.
    bool m_tableLast = false;
};

// Tells readers the type of each part, by extension or by exact name. Image extensions are listed
// only when the set has such images. The document and style parts need an override, since the
// default for "xml" says no more than generic XML.
QByteArray contentTypesXml(const ExportImageSet &images)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
                     "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
                     "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n";
    for (const char *extension : {"jpg", "png", "gif"}) {
        if (images.hasExtension(QLatin1String(extension))) {
            // The extension and the media type differ for one format only: "jpg" files are
            // declared as image/jpeg.
            const QByteArray type = qstrcmp(extension, "jpg") == 0 ? "jpeg" : extension;
            xml += "  <Default Extension=\"" + QByteArray(extension) + "\" ContentType=\"image/" + type + "\"/>\n";
        }
    }
    xml += "  <Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
           "  <Override PartName=\"/word/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
           "</Types>\n";
    return xml;
}

// The package's entry point, which leads a reader to the main document part. Its rId1 is separate
// from the rId1 in the document's own relationships, as ids are scoped to their file.
const QByteArray kPackageRelationshipsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "  <Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>\n"
    "</Relationships>\n";

// Declares what the body refers to by id. The links must come from a writer whose write() has run.
// Targets are relative to the word folder: "media/image-3.png" is the archive entry
// "word/media/image-3.png".
QByteArray documentRelationshipsXml(const ExportImageSet &images, const LinkRelationships &links)
{
    QByteArray out;
    XmlBuilder xml(&out);
    xml.declaration(true);
    xml.start(QStringLiteral("Relationships"));
    xml.attribute(QStringLiteral("xmlns"), kPackageRelationshipsNamespace);
    const auto relationship = [&xml](const QString &id, const QString &type, const QString &target) {
        xml.empty(QStringLiteral("Relationship"));
        xml.attribute(QStringLiteral("Id"), id);
        xml.attribute(QStringLiteral("Type"), kRelationshipTypeBase + type);
        xml.attribute(QStringLiteral("Target"), target);
    };
    // Cannot clash with the others, whose ids begin with rIdImage or rIdLink.
    relationship(QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml"));
    for (const ExportImage &image : images.list()) {
        const QString id = QString::number(image.id);
        relationship(QStringLiteral("rIdImage") + id, QStringLiteral("image"),
                     QStringLiteral("media/image-") + id + u'.' + image.extension);
    }
    for (const QString &address : links.addresses()) {
        relationship(links.id(address), QStringLiteral("hyperlink"), address);
        // Added to the Relationship element the lambda has just written, so it must directly
        // follow that call. Without "External" a reader would look for the address as a part
        // inside the package.
        xml.attribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
    }
    xml.end();
    xml.finish();
    return out;
}

// One paragraph style for writeStyle. Flags left false write nothing. The size has no default, so
// each style must name its own.
struct WordStyle
{
    QString id;
    QString name;
    int halfPoints;
    bool bold = false;
    bool italic = false;
    bool centred = false;
    bool shaded = false;
    bool code = false;
    // Unset means no w:spacing element. The styles are written without a parent, so such a style
    // does not take over the line spacing of Normal.
    std::optional<int> lineTwips;
};

// Writes the style's name, paragraph properties and run properties, in that order.
void writeStyle(XmlBuilder &xml, const WordStyle &style)
{
    xml.start(QStringLiteral("w:style"));
    xml.attribute(QStringLiteral("w:type"), QStringLiteral("paragraph"));
    xml.attribute(QStringLiteral("w:styleId"), style.id);
    xml.empty(QStringLiteral("w:name"));
    xml.attribute(QStringLiteral("w:val"), style.name);
    xml.start(QStringLiteral("w:pPr"));
    if (style.shaded) {
        xml.empty(QStringLiteral("w:shd"));
        xml.attribute(QStringLiteral("w:val"), QStringLiteral("clear"));
        xml.attribute(QStringLiteral("w:color"), QStringLiteral("auto"));
        xml.attribute(QStringLiteral("w:fill"), QStringLiteral("F0F1F1"));
    }
    if (style.lineTwips) {
        xml.empty(QStringLiteral("w:spacing"));
        xml.attribute(QStringLiteral("w:line"), QString::number(*style.lineTwips));
        xml.attribute(QStringLiteral("w:lineRule"), QStringLiteral("auto"));
    }
    // Tested a second time because the schema puts spacing between shading and indents; joining
    // the two blocks would break the order. The indent of 240 twips is 12 pt on each side.
    if (style.shaded) {
        xml.empty(QStringLiteral("w:ind"));
        xml.attribute(QStringLiteral("w:left"), QStringLiteral("240"));
        xml.attribute(QStringLiteral("w:right"), QStringLiteral("240"));
    }
    if (style.centred) {
        xml.empty(QStringLiteral("w:jc"));
        xml.attribute(QStringLiteral("w:val"), QStringLiteral("center"));
    }
    xml.end(); // pPr
    xml.start(QStringLiteral("w:rPr"));
    if (style.code) {
        xml.empty(QStringLiteral("w:rFonts"));
        for (const char *slot : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
            xml.attribute(QLatin1String(slot), kCodeFont);
    }
    if (style.bold)
        xml.empty(QStringLiteral("w:b"));
    if (style.italic)
        xml.empty(QStringLiteral("w:i"));
    xml.empty(QStringLiteral("w:sz"));
    xml.attribute(QStringLiteral("w:val"), QString::number(style.halfPoints));
    xml.end(); // rPr
    xml.end(); // style
}

// Lists the styles, then writes them out. The ids are the contract with WordDocumentWriter:
// renaming one here without changing it there leaves paragraphs pointing at a style that does not
// exist.
QByteArray stylesXml(ManuscriptTemplate manuscriptTemplate)
{
    const WordTemplateSettings &settings = wordSettings(manuscriptTemplate);
    const int body = settings.bodyHalfPoints;
    std::vector<WordStyle> styles;
    styles.push_back({.id = QStringLiteral("Normal"), .name = QStringLiteral("Normal"), .halfPoints = body,
                      .lineTwips = settings.lineTwips});
    styles.push_back({.id = QStringLiteral("Title"), .name = QStringLiteral("Title"), .halfPoints = 40, .bold = true,
                      .centred = true});
    // Half points again, 16 pt down to 10 pt, and the same for each template. With a 12 pt body,
    // level 4 equals the text size and levels 5 and 6 are smaller, so bold is what sets them
    // apart.
    constexpr int kHeadingSizes[] = {32, 28, 26, 24, 22, 20};
    for (int level = 1; level <= 6; ++level)
        styles.push_back({.id = QStringLiteral("Heading%1").arg(level), .name = QStringLiteral("heading %1").arg(level),
                          .halfPoints = kHeadingSizes[level - 1], .bold = true});
    styles.push_back({.id = QStringLiteral("Quote"), .name = QStringLiteral("Quote"), .halfPoints = body, .italic = true});
    styles.push_back({.id = QStringLiteral("Important"), .name = QStringLiteral("Important"), .halfPoints = body,
                      .shaded = true});
    styles.push_back({.id = QStringLiteral("Code"), .name = QStringLiteral("Code"), .halfPoints = body, .code = true});
    styles.push_back({.id = QStringLiteral("Divider"), .name = QStringLiteral("Divider"), .halfPoints = body,
                      .centred = true});
    // Two half points less, so captions are one point smaller than the body: 11 pt beside 12 pt.
    styles.push_back({.id = QStringLiteral("ImageCaption"), .name = QStringLiteral("Image caption"),
                      .halfPoints = body - 2, .italic = true, .centred = true});
    // List items are body text and are spaced as its lines are: with a
    // single-spaced list, the paragraph after it would lose the space that
    // the body's line spacing leaves between paragraphs.
    for (int level = 0; level <= 8; ++level) {
        // Ids count from 0, as the clamped depth in writeBlock does, while the names shown to the
        // user count from 1: ZembraBullet0 appears as "Zembra bullet level 1".
        styles.push_back({.id = QStringLiteral("ZembraBullet%1").arg(level),
                          .name = QStringLiteral("Zembra bullet level %1").arg(level + 1), .halfPoints = body,
                          .lineTwips = settings.lineTwips});
        styles.push_back({.id = QStringLiteral("ZembraNumber%1").arg(level),
                          .name = QStringLiteral("Zembra number level %1").arg(level + 1), .halfPoints = body,
                          .lineTwips = settings.lineTwips});
    }

    QByteArray out;
    XmlBuilder xml(&out);
    xml.declaration(true);
    xml.start(QStringLiteral("w:styles"));
    xml.attribute(QStringLiteral("xmlns:w"), kWordNamespace);
    for (const WordStyle &style : styles)
        writeStyle(xml, style);
    xml.end();
    xml.finish();
    return out;
}

} // namespace

// Builds the body, then the archive, and returns the finished package. The image set is created
// once and used for the body, content types, relationships and media entries, so the four agree on
// ids and extensions.
QByteArray ManuscriptExchange::exportDocx(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate,
                                          const WorkProgress &progress)
{
    const ExportImageSet images(document);

    // The document part is written first, since it finds the hyperlinks the
    // relationship part (which precedes it in the archive) has to declare.
    // The parts are built in buffers reserved for about their final size, so
    // that a long book's megabytes are not copied again and again as they grow.
    qsizetype textSize = 0;
    for (const ManuscriptSection &section : document.sections)
        textSize += section.text.size() + section.title.size();
    qsizetype imageSize = 0;
    for (const ExportImage &image : images.list())
        imageSize += image.data.size();

    QByteArray body;
    // An estimate, not a limit: 500,000 characters reserve 1,504,096 bytes, and a body with
    // heavier markup simply makes the buffer grow.
    body.reserve(textSize * 3 + 4096);
    // The sections take most of the time, the compression of the archive the rest.
    constexpr double written = 0.8;
    // The writer reports into the first 80 percent of the progress; finish() below gets the
    // remaining 20.
    WordDocumentWriter writer(document, manuscriptTemplate, images, &body, progress.part(0, written));
    writer.write();

    // Images count at full size because they are stored as they are. The body is assumed to shrink
    // to about half, and 64 KiB is added for the small parts and the archive's own records.
    ZipArchiveWriter archive(imageSize + body.size() / 2 + 65536);
    archive.add(QStringLiteral("[Content_Types].xml"), contentTypesXml(images));
    archive.add(QStringLiteral("_rels/.rels"), kPackageRelationshipsXml);
    archive.add(QStringLiteral("word/_rels/document.xml.rels"), documentRelationshipsXml(images, writer.links()));
    archive.add(QStringLiteral("word/document.xml"), body);
    archive.add(QStringLiteral("word/styles.xml"), stylesXml(manuscriptTemplate));
    // The entry name has to match the target in documentRelationshipsXml. JPEG, PNG and GIF data
    // is already compressed, so deflating it again would cost time for almost no gain.
    for (const ExportImage &image : images.list())
        archive.add(QStringLiteral("word/media/image-%1.").arg(image.id) + image.extension, image.data,
                    ZipArchiveWriter::Compression::stored);
    return archive.finish(progress.part(written, 1));
}

} // namespace zembra
