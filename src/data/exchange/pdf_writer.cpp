// The PDF writer: an optional full-bleed cover page, then the sections flowing
// over numbered pages. Each block is laid out with QTextLayout in the four
// Noto Sans faces; the paging (breaks, boxes continued over pages, page
// numbers) and the file itself are done here.
//
// The book is cut into runs of sections that each start on a page of their
// own (the first section, and every one that starts on a new page). Runs are
// laid out and paged on worker threads at once: a run's pages do not depend
// on what comes before it, only their numbers do. A page is written as a
// content stream that names glyphs by their ids in the embedded faces (the
// book's five, and any face of the machine that the layout fell back on for
// a character those lack), so every thread writes into the same fonts; the
// thread that joins the runs numbers the pages, writes them in order and, at
// the end, one subset of each face holding the glyphs used. The cuts depend
// on the book alone, so the file is the same whatever the number of threads.
#include "data/exchange/manuscript_exchange.h"

#include "data/exchange/export_text.h"
#include "data/exchange/pdf_font_face.h"
#include "data/exchange/pdf_page_content.h"
#include "data/exchange/pdf_syntax.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/util/image_decoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QPageSize>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <sys/mman.h>

namespace zembra {

namespace {

// All lengths in PDF points; the writer's resolution is 72 dots per inch, so
// painter units are points.
struct PdfTemplateSettings
{
    double horizontalMargin;
    double verticalMargin;
    double bodyFontSize;
    double lineSpacing;
    double paragraphGap;
    double firstLevelHeadingGap;
    double headingGap;
    double headingBottomGap;
    bool centerFirstLevelHeading;
    std::array<double, 6> headingSizes;
};

constexpr PdfTemplateSettings kPdfTemplates[] = {
    {85, 70, 12, 6, 12, 24, 14, 12, false, {20, 17, 15, 14, 13, 12}},
    {70, 62, 11, 3, 7, 30, 16, 12, true, {20, 17, 15, 13, 12, 11}},
    {50, 45, 9.5, 1.5, 4, 16, 9, 7, false, {17, 15, 13, 12, 11, 10}},
};

const QColor kMutedText(0x61, 0x61, 0x61);    // page numbers, image captions
const QColor kQuoteBar(0x75, 0x75, 0x75);
const QColor kBoxBorder(0xBD, 0xBD, 0xBD);
const QColor kBoxFill(0xEE, 0xEE, 0xEE);      // boxes, code runs, table header rows
const QColor kRule(0x9E, 0x9E, 0x9E);         // dividers and table lines
const QColor kLinkText(0x00, 0x79, 0x6B);

constexpr double kPageNumberSize = 9;
constexpr double kMaxImageHeight = 500;
constexpr double kPointsPerPixel = 72.0 / 96.0; // a picture's own size
constexpr double kCaptionGap = 6;
constexpr double kListIndent = 16;
constexpr double kListMarkerWidth = 24;
constexpr double kDividerThickness = 0.75;
constexpr double kTableLine = 0.6;
constexpr double kCellPadding = 6;
constexpr double kTableFontScale = 0.9;

enum Face { regular, bold, italic, boldItalic };

QString bulletForDepth(int depth)
{
    switch (((depth % 3) + 3) % 3) {
    case 0: return QStringLiteral("\u2022");
    case 1: return QStringLiteral("\u25E6");
    default: return QStringLiteral("\u25AA");
    }
}

// Whether the text holds letters of a script whose letters join (Arabic,
// Syriac, N'Ko, Mongolian and the like): they need shaping to take their
// joined forms.
bool needsJoining(const QString &text)
{
    for (const QChar character : text) {
        switch (character.script()) {
        case QChar::Script_Arabic:
        case QChar::Script_Syriac:
        case QChar::Script_Nko:
        case QChar::Script_Mongolian:
        case QChar::Script_Mandaic:
            return true;
        default:
            break;
        }
    }
    return false;
}

Qt::Alignment qtAlignment(ManuscriptTextAlignment alignment)
{
    switch (alignment) {
    case ManuscriptTextAlignment::left: return Qt::AlignLeft;
    case ManuscriptTextAlignment::center: return Qt::AlignHCenter;
    case ManuscriptTextAlignment::right: return Qt::AlignRight;
    case ManuscriptTextAlignment::justify: return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

// The faces known to the application's font database, each set of bytes
// registered once for the whole run of the program under the family name its
// bytes declare. The database is changed only on the application's thread:
// a registration from a worker would race the interface's own use of the
// database, and could still be under way when the application, and the
// database with it, goes. Layouts on workers only look their families up
// here; their fonts are then found through the database, which Qt lets any
// thread read while the application exists.
class PdfFaceRegistry
{
public:
    static PdfFaceRegistry &instance()
    {
        static PdfFaceRegistry registry;
        return registry;
    }

    // The family of each face, in the order given, registering those not yet
    // known; throws when a face cannot be registered, or needs registering on
    // a thread other than the application's.
    QStringList familiesOf(std::span<const QByteArray *const> faces)
    {
        const std::lock_guard lock(m_mutex);
        QStringList families;
        for (const QByteArray *bytes : faces)
            families.push_back(familyOf(*bytes));
        return families;
    }

private:
    QString familyOf(const QByteArray &bytes)
    {
        for (const auto &[known, family] : m_known) {
            if (known == bytes)
                return family;
        }
        const QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() != application->thread())
            throw FormatError(QStringLiteral("The PDF fonts could not be loaded."));
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QString family = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
        if (family.isEmpty())
            throw FormatError(QStringLiteral("The PDF fonts could not be loaded."));
        m_known.emplace_back(bytes, family);
        return family;
    }

    std::mutex m_mutex;
    std::vector<std::pair<QByteArray, QString>> m_known;
};

// The families one layout sets its text in: the text family of the four text
// faces first, then the family of the symbol face that draws what they lack
// (the list bullets "◦" and "▪" among others), so that no character is left
// to whatever fonts the machine has.
QStringList layoutFamilies(const std::array<const QByteArray *, 5> &faces)
{
    QStringList families;
    for (const QString &family : PdfFaceRegistry::instance().familiesOf(faces)) {
        if (!families.contains(family))
            families.push_back(family);
    }
    return families;
}

// The writer's 72 dots per inch for measuring text, so that text can be laid
// out on other threads without touching the PDF writer.
class PointMetrics : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

// The faces at the sizes one piece of work lays text out in, each font and its
// character format made once rather than for every run. The fonts share
// cached state with every layout made from them, so a set is never used by two
// threads at once: each preparation has its own.
class FaceSet
{
public:
    explicit FaceSet(const QStringList &families) : m_families(families) {}
    FaceSet(const FaceSet &) = delete;
    FaceSet &operator=(const FaceSet &) = delete;

    // The font at 72 dots per inch; `shaped` for a text of a script that
    // needs shaping although the font's strategy would skip it.
    const QFont &font(Face face, double size, bool shaped = false) { return entry(face, size, shaped).font; }
    // A character format that sets every font property to the face's.
    const QTextCharFormat &format(Face face, double size, bool shaped = false)
    {
        return entry(face, size, shaped).format;
    }

private:
    struct Entry
    {
        Face face;
        double size;
        bool shaped;
        QFont font;
        QTextCharFormat format;
    };

    const Entry &entry(Face face, double size, bool shaped)
    {
        for (const Entry &known : m_entries) {
            if (known.face == face && known.size == size && known.shaped == shaped)
                return known;
        }
        QFont font;
        font.setFamilies(m_families);
        font.setPointSizeF(size);
        font.setBold(face == bold || face == boldItalic);
        font.setItalic(face == italic || face == boldItalic);
        font.setHintingPreference(QFont::PreferNoHinting);
        // No shaping for scripts that need none: ligature glyphs (fi, fl)
        // would otherwise come back as U+FB01 and the like when a reader
        // searches or copies the text, and unshaped layout is much faster.
        // Scripts that need shaping are still shaped, except the joining
        // ones Qt leaves out (Arabic among them): a text with those asks
        // for shaping itself.
        if (!shaped)
            font.setStyleStrategy(QFont::PreferNoShaping);
        QTextCharFormat format;
        format.setFont(font, QTextCharFormat::FontPropertiesAll);
        return m_entries.emplace_back(Entry{face, size, shaped, QFont(font, &m_metrics), format});
    }

    QStringList m_families;
    PointMetrics m_metrics;
    std::deque<Entry> m_entries;
};

// A box drawn around text: inner space, an optional fill, border and left bar.
struct BoxStyle
{
    double left = 0, top = 0, right = 0, bottom = 0;
    std::optional<QColor> fill;
    std::optional<QColor> border;
    double borderWidth = 0;
    std::optional<QColor> bar;
    double barWidth = 0;
};

// One laid-out piece of rich text: its layout and the lines' offsets from the
// top of the text, with the extra line spacing between lines.
struct LaidText
{
    std::unique_ptr<QTextLayout> layout;
    std::vector<double> lineTops;
    std::vector<double> lineHeights;
    double height = 0;
};

// The lengths of the page that stay the same through the whole book.
struct PageGeometry
{
    double pageWidth = 0, pageHeight = 0;
    double left = 0, width = 0, top = 0, bottom = 0;

    double textAreaHeight() const { return bottom - top; }
};

// Pictures are embedded with no more pixels than printing needs.
constexpr double kImageDotsPerInch = 300;

// The pixels an image printed at `printed` points needs: its own when it has
// no more than that, else its size scaled down to the print resolution.
QSize pixelsToEmbed(QSize original, QSizeF printed)
{
    const QSize needed(int(std::ceil(printed.width() * kImageDotsPerInch / 72)),
                       int(std::ceil(printed.height() * kImageDotsPerInch / 72)));
    if (needed.width() >= original.width() || needed.height() >= original.height() || needed.isEmpty())
        return original;
    return needed;
}

// A picture decoded at the resolution it is printed at; `printedSize` maps its
// original size in pixels to its printed size in points. Null when the bytes
// cannot be read.
QImage decodeForPrint(const QByteArray &bytes, QSize *original, const std::function<QSizeF(QSize)> &printedSize)
{
    QByteArray data = bytes; // QBuffer needs a non-const array; shares the bytes
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        QImage image = readLargeImage(reader);
        *original = image.size();
        return image;
    }
    *original = size;
    const QSize pixels = pixelsToEmbed(size, printedSize(size));
    if (pixels == size)
        return readLargeImage(reader);
    const QImage::Format format = reader.imageFormat();
    reader.setScaledSize(pixels);
    QImage image;
    if (!reader.read(&image))
        return {};
    // Scaling an opaque picture must not give it an alpha channel, which the
    // PDF would carry as a soft mask.
    if (format != QImage::Format_Invalid && QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::IgnoresAlpha
        && image.hasAlphaChannel())
        image.convertTo(QImage::Format_RGB32);
    return image;
}

// A JPEG file whose bytes can go into the PDF as they are: eight bits a
// sample, grey or three colour components, and complete. Empty bytes when it
// is not one.
struct PlainJpeg
{
    QByteArray bytes;
    QSize size;
    int components = 0;

    bool isNull() const { return bytes.isEmpty(); }
};

PlainJpeg plainJpeg(const QByteArray &bytes)
{
    const auto at = [&bytes](qsizetype index) { return index < bytes.size() ? int(quint8(bytes[index])) : -1; };
    if (at(0) != 0xFF || at(1) != 0xD8 || !bytes.endsWith("\xFF\xD9"))
        return {};
    for (qsizetype pos = 2; pos + 4 <= bytes.size();) {
        if (at(pos) != 0xFF)
            return {};
        const int marker = at(pos + 1);
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            pos += 2;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const int components = at(pos + 9);
            const QSize size(at(pos + 7) << 8 | at(pos + 8), at(pos + 5) << 8 | at(pos + 6));
            // Lossless and arithmetic-coded frames are left to the decoder.
            const bool common = marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
            if (!common || at(pos + 4) != 8 || (components != 1 && components != 3) || size.isEmpty())
                return {};
            return PlainJpeg{bytes, size, components};
        }
        pos += 2 + (at(pos + 2) << 8 | at(pos + 3));
    }
    return {};
}

// A block with everything that does not depend on where it lands: its texts
// laid out and its picture decoded.
struct PreparedBlock
{
    ManuscriptBlockType type = ManuscriptBlockType::paragraph;
    LaidText text;    // text blocks; a list item's text
    LaidText marker;  // a list item's marker
    int indent = 0;   // a list item's nesting depth
    // Image blocks: the picture (null when missing), its id and printed size.
    QImage image;
    PlainJpeg jpeg; // instead of the image, a JPEG embedded as it is
    qint64 imageId = 0;
    QSizeF imageSize;
    std::optional<LaidText> caption;
    // Table blocks: the rows' cells and each row's text height.
    std::vector<std::vector<LaidText>> rows;
    std::vector<double> rowHeights;
};

struct PreparedSection
{
    std::optional<LaidText> title;
    int level = 1;
    std::vector<PreparedBlock> blocks;
};

// Lays out the texts of one section and decodes its pictures; runs on the
// thread that pages the section's run, or on a worker ahead of it.
class SectionPreparer
{
public:
    SectionPreparer(const ManuscriptDocument &document, const QStringList &families, const PdfTemplateSettings &settings,
                    const PageGeometry &page)
        : m_document(document), m_faces(families), m_settings(settings), m_page(page)
    {
    }

    PreparedSection prepare(const ManuscriptSection &section)
    {
        PreparedSection prepared;
        prepared.level = section.titleLevel();
        if (section.includeTitle) {
            const bool centred = m_settings.centerFirstLevelHeading && prepared.level == 1;
            prepared.title = richText({ManuscriptTextRun{.text = section.title}},
                                      m_settings.headingSizes[size_t(prepared.level - 1)],
                                      centred ? Qt::AlignHCenter : Qt::AlignLeft, std::nullopt, m_page.width, false, bold);
        }
        if (ecma::isBlank(section.text))
            return prepared;
        const QList<ManuscriptBlock> blocks = ManuscriptFormatting::parse(section.text);
        prepared.blocks.reserve(size_t(blocks.size()));
        for (const ManuscriptBlock &block : blocks)
            prepared.blocks.push_back(prepareBlock(section, block));
        return prepared;
    }

    // The cover decoded at the resolution the full page needs.
    QImage cover(const BookImageAsset &asset, QSize *original)
    {
        return decodeForPrint(asset.data, original, [this](QSize pixels) {
            const double scale = std::max(m_page.pageWidth / pixels.width(), m_page.pageHeight / pixels.height());
            return QSizeF(pixels.width() * scale, pixels.height() * scale);
        });
    }

private:
    PreparedBlock prepareBlock(const ManuscriptSection &section, const ManuscriptBlock &block)
    {
        const double body = m_settings.bodyFontSize;
        const double width = m_page.width;
        PreparedBlock prepared;
        prepared.type = block.type;
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            prepared.text = richText(block.runs, body, Qt::AlignJustify, block.alignment, width);
            break;
        case ManuscriptBlockType::heading: {
            const int level = section.textHeadingLevel(block.level);
            prepared.text = richText(block.runs, m_settings.headingSizes[size_t(level - 1)], Qt::AlignLeft,
                                     block.alignment, width);
            break;
        }
        case ManuscriptBlockType::quote:
            prepared.text = richText(block.runs, body, Qt::AlignLeft, block.alignment, width - 12);
            break;
        case ManuscriptBlockType::important:
            prepared.text = richText(block.runs, body, Qt::AlignLeft, block.alignment, width - 24);
            break;
        case ManuscriptBlockType::code:
            prepared.text = richText(block.runs, body, Qt::AlignLeft, block.alignment, width - 16);
            break;
        case ManuscriptBlockType::divider:
            break;
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem: {
            const double indent = std::min(kListIndent * std::max(0, block.indent), width / 2);
            const double textWidth = width - indent - kListMarkerWidth;
            const QString markerText = block.type == ManuscriptBlockType::unorderedListItem
                                           ? bulletForDepth(block.indent)
                                           : QString::number(block.number.value_or(1)) + u'.';
            prepared.indent = block.indent;
            prepared.marker = richText({ManuscriptTextRun{.text = markerText}}, body, Qt::AlignLeft, std::nullopt,
                                       kListMarkerWidth);
            prepared.text = richText(block.runs, body, Qt::AlignLeft, block.alignment, textWidth);
            break;
        }
        case ManuscriptBlockType::image:
            prepareImage(block, prepared);
            break;
        case ManuscriptBlockType::table:
            if (block.table)
                prepareTable(*block.table, block.alignment, prepared);
            break;
        }
        return prepared;
    }

    void prepareImage(const ManuscriptBlock &block, PreparedBlock &prepared)
    {
        const BookImageAsset *asset = block.imageId ? m_document.findImage(*block.imageId) : nullptr;
        if (!asset)
            return;
        const double gap = m_settings.paragraphGap;
        const QString caption = ecma::trim(block.caption ? *block.caption : asset->caption.value_or(QString()));
        if (!caption.isEmpty()) {
            ManuscriptTextRun run{.text = caption, .italic = true};
            prepared.caption = richText({run}, m_settings.bodyFontSize - 1, Qt::AlignHCenter, std::nullopt, m_page.width);
        }
        const double captionHeight = prepared.caption ? kCaptionGap + prepared.caption->height : 0;
        // Within the text width, at most 500 pt high, never taller than a
        // page can hold together with its spaces and caption, and never
        // larger than its own size at 96 pixels an inch (as in the other
        // formats): a small picture is not blown up.
        const auto printedSize = [&](QSize pixels) {
            const double maxHeight =
                std::max(20.0, std::min(kMaxImageHeight, m_page.textAreaHeight() - 2 * gap - captionHeight));
            const double scale = std::min(
                {kPointsPerPixel, m_page.width / pixels.width(), maxHeight / pixels.height()});
            return QSizeF(pixels.width() * scale, pixels.height() * scale);
        };
        // A JPEG printed at no more than its own pixels is embedded as it is:
        // decoding and encoding it again would cost time and quality.
        if (PlainJpeg jpeg = plainJpeg(asset->data); !jpeg.isNull() && pixelsToEmbed(jpeg.size, printedSize(jpeg.size)) == jpeg.size) {
            prepared.imageId = *block.imageId;
            prepared.imageSize = printedSize(jpeg.size);
            prepared.jpeg = std::move(jpeg);
            return;
        }
        QSize original;
        prepared.image = decodeForPrint(asset->data, &original, printedSize);
        if (prepared.image.isNull()) {
            prepared.caption.reset();
            return;
        }
        prepared.imageId = *block.imageId;
        prepared.imageSize = printedSize(original);
    }

    void prepareTable(const ManuscriptTable &table, std::optional<ManuscriptTextAlignment> blockAlignment,
                      PreparedBlock &prepared)
    {
        const int columns = table.columnCount();
        if (table.rows.isEmpty() || columns == 0)
            return;
        const double columnWidth = m_page.width / columns;
        const double fontSize = m_settings.bodyFontSize * kTableFontScale;
        for (qsizetype row = 0; row < table.rows.size(); ++row) {
            const bool header = row == 0;
            std::vector<LaidText> cells;
            double height = 0;
            for (int column = 0; column < columns; ++column) {
                const std::optional<ManuscriptTextAlignment> columnAlignment =
                    column < table.columnAlignments.size() ? table.columnAlignments[column] : std::nullopt;
                const Qt::Alignment alignment =
                    columnAlignment && *columnAlignment != ManuscriptTextAlignment::left ? qtAlignment(*columnAlignment)
                                                                                       : Qt::AlignLeft;
                static const QList<ManuscriptTextRun> kNoRuns;
                const QList<ManuscriptTextRun> &runs =
                    column < table.rows[row].size() ? table.rows[row][column].runs : kNoRuns;
                cells.push_back(richText(runs, fontSize, alignment, blockAlignment, columnWidth - 2 * kCellPadding, header));
                height = std::max(height, cells.back().height);
            }
            prepared.rows.push_back(std::move(cells));
            prepared.rowHeights.push_back(height);
        }
    }

    LaidText layText(const QString &text, const QList<QTextLayout::FormatRange> &formats, const QFont &font,
                     Qt::Alignment alignment, double width) const
    {
        LaidText laid;
        laid.layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        laid.layout->setTextOption(option);
        laid.layout->setFormats(formats);
        laid.layout->setCacheEnabled(true);
        laid.layout->beginLayout();
        double y = 0;
        for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
            line.setLineWidth(std::max(1.0, width));
            if (!laid.lineTops.empty())
                y += m_settings.lineSpacing;
            line.setPosition(QPointF(0, 0));
            laid.lineTops.push_back(y);
            laid.lineHeights.push_back(line.height());
            y += line.height();
        }
        laid.layout->endLayout();
        laid.height = y;
        // Justified lines get their spacing when first measured or drawn;
        // doing it here keeps that work off the thread that pages the run.
        if (alignment & Qt::AlignJustify) {
            for (int index = 0; index < laid.layout->lineCount(); ++index) {
                const QTextLine line = laid.layout->lineAt(index);
                line.cursorToX(line.textStart());
            }
        }
        return laid;
    }

    // The runs as one text with a format per run. Line feeds become line
    // separators, which break the line inside the paragraph.
    LaidText richText(const QList<ManuscriptTextRun> &runs, double fontSize, Qt::Alignment alignment,
                      std::optional<ManuscriptTextAlignment> own, double width, bool allBold = false,
                      std::optional<Face> baseFace = std::nullopt)
    {
        if (own)
            alignment = qtAlignment(*own);
        const Face base = baseFace.value_or(regular);
        const bool shaped = std::any_of(runs.begin(), runs.end(),
                                        [](const ManuscriptTextRun &run) { return needsJoining(run.text); });
        QString text;
        QList<QTextLayout::FormatRange> formats;
        formats.reserve(runs.size());
        for (const ManuscriptTextRun &run : runs) {
            QString piece = exporttext::xmlSafe(run.text);
            piece.replace(u'\n', QChar::LineSeparator);
            if (piece.isEmpty())
                continue;
            const bool isBold = run.bold || allBold || baseFace == bold;
            const Face face = isBold ? (run.italic ? boldItalic : bold) : (run.italic ? italic : regular);
            // A run in the layout's own face leaves the font to the layout: Qt
            // then reuses the layout's font instead of building one for every
            // piece of the run it measures or draws.
            QTextCharFormat format = face == base ? QTextCharFormat() : m_faces.format(face, fontSize, shaped);
            const std::optional<QString> address = exporttext::exportLink(run.link);
            if (run.background)
                format.setBackground(QColor(*run.background));
            else if (run.code)
                format.setBackground(kBoxFill);
            if (run.strikethrough)
                format.setFontStrikeOut(true);
            else if (address)
                format.setFontUnderline(true);
            if (run.color)
                format.setForeground(QColor(*run.color));
            else if (address)
                format.setForeground(kLinkText);
            if (address) {
                format.setAnchor(true);
                format.setAnchorHref(*address);
            }
            formats.append({int(text.size()), int(piece.size()), format});
            text += piece;
        }
        return layText(text, formats, m_faces.font(base, fontSize, shaped), alignment, width);
    }

    const ManuscriptDocument &m_document;
    FaceSet m_faces;
    const PdfTemplateSettings &m_settings;
    const PageGeometry &m_page;
};

// ---- Output ------------------------------------------------------------------

// A link annotation: the area on the page (y down) and the address.
struct PageLink
{
    QRectF area;
    QString address;
};

// One page as it goes into the file: its content stream (packed), its links
// and the pictures it draws, by name.
struct PdfPage
{
    QByteArray content;
    std::vector<PageLink> links;
    std::vector<QByteArray> images;
};

// The pictures of a book, each embedded once: an image block's picture is
// known by its id and the pixels it is decoded at, so the same picture shown
// twice at the same size is one image in the file. Encoding happens on the
// thread that first draws a picture; the others wait for it.
class PdfImages
{
public:
    // The name the picture is drawn by, encoding it first when it is new.
    QByteArray add(const QByteArray &name, const QImage &image)
    {
        return addOnce(name, [&image] { return encodeImage(image); });
    }
    QByteArray add(const QByteArray &name, const PlainJpeg &jpeg)
    {
        return addOnce(name, [&jpeg] {
            return Encoded{.width = jpeg.size.width(), .height = jpeg.size.height(), .gray = jpeg.components == 1,
                           .jpeg = jpeg.bytes};
        });
    }

    // The objects of the picture from number `first` on: the image, then its
    // soft mask when it has one. Called once the pages that show it are drawn.
    std::vector<QByteArray> objects(const QByteArray &name, int first) const;

private:
    struct Encoded
    {
        int width = 0, height = 0;
        bool gray = false;
        QByteArray jpeg;
        QByteArray mask; // packed alpha, empty when the picture is opaque
    };
    struct Entry
    {
        Entry() : done(ready.get_future().share()) {}
        std::promise<void> ready;
        std::shared_future<void> done;
        Encoded encoded;
    };

    template<typename Encode>
    QByteArray addOnce(const QByteArray &name, Encode encode)
    {
        std::shared_ptr<Entry> entry;
        bool first = false;
        {
            const std::lock_guard lock(m_mutex);
            auto &slot = m_entries[name];
            if (!slot) {
                slot = std::make_shared<Entry>();
                first = true;
            }
            entry = slot;
        }
        if (first) {
            try {
                entry->encoded = encode();
                entry->ready.set_value();
            } catch (...) {
                entry->ready.set_exception(std::current_exception());
                throw;
            }
        } else {
            entry->done.get();
        }
        return name;
    }

    static Encoded encodeImage(const QImage &image);

    mutable std::mutex m_mutex;
    std::map<QByteArray, std::shared_ptr<Entry>> m_entries;
};

std::vector<QByteArray> PdfImages::objects(const QByteArray &name, int first) const
{
    // Runs still being paged may add pictures meanwhile.
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(m_mutex);
        entry = m_entries.at(name);
    }
    const Encoded &encoded = entry->encoded;
    QByteArray image = "<< /Type /XObject /Subtype /Image /Width ";
    pdfsyntax::appendInteger(image, encoded.width);
    image += " /Height ";
    pdfsyntax::appendInteger(image, encoded.height);
    image += encoded.gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    image += " /BitsPerComponent 8 /Filter /DCTDecode";
    if (!encoded.mask.isEmpty()) {
        image += " /SMask ";
        pdfsyntax::appendInteger(image, first + 1);
        image += " 0 R";
    }
    image += " /Length ";
    pdfsyntax::appendInteger(image, encoded.jpeg.size());
    image += " >>\nstream\n" + encoded.jpeg + "\nendstream";
    if (encoded.mask.isEmpty())
        return {image};
    // The mask is no picture of its own; its dictionary says so first.
    QByteArray mask = "<< /Type /XObject /ColorSpace /DeviceGray /Subtype /Image /Width ";
    pdfsyntax::appendInteger(mask, encoded.width);
    mask += " /Height ";
    pdfsyntax::appendInteger(mask, encoded.height);
    mask += " /BitsPerComponent 8 /Filter /FlateDecode /Length ";
    pdfsyntax::appendInteger(mask, encoded.mask.size());
    mask += " >>\nstream\n" + encoded.mask + "\nendstream";
    return {image, mask};
}

PdfImages::Encoded PdfImages::encodeImage(const QImage &image)
{
    Encoded encoded;
    encoded.width = image.width();
    encoded.height = image.height();
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    QBuffer buffer(&encoded.jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(94);
    if (!writer.write(opaque))
        throw StateError(QStringLiteral("The PDF could not be written."));
    if (image.hasAlphaChannel()) {
        const QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
        QByteArray mask(qsizetype(alpha.width()) * alpha.height(), Qt::Uninitialized);
        bool translucent = false;
        char *out = mask.data();
        for (int y = 0; y < alpha.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
            for (int x = 0; x < alpha.width(); ++x) {
                const int value = qAlpha(row[x]);
                translucent = translucent || value != 255;
                *out++ = char(value);
            }
        }
        if (translucent)
            encoded.mask = pdfsyntax::deflate(mask);
    }
    return encoded;
}

// The faces a book's PDF embeds: the five it brings (the four text faces and
// the symbol face) and, for characters none of those has, the machine's faces
// that the layout fell back on, each embedded like the book's own so that
// every character stays text a reader can search, copy and read aloud.
//
// Threads meet fallback faces in any order, so a face's number here depends
// on the threads; what goes into the file does not: pages name a fallback
// face by a name made from the face itself, and the faces are written in the
// order of those names.
class PdfFaces
{
public:
    explicit PdfFaces(std::vector<PdfFontFace> bookFaces) : m_bookFaces(std::move(bookFaces))
    {
        for (size_t face = 0; face < m_bookFaces.size(); ++face)
            m_bookNames.push_back("F" + QByteArray::number(qulonglong(face)));
    }
    PdfFaces(const PdfFaces &) = delete;
    PdfFaces &operator=(const PdfFaces &) = delete;

    struct Known
    {
        int index = -1; // -1: a face that cannot be embedded
        const PdfFontFace *face = nullptr;
        const QByteArray *name = nullptr;
    };

    // The face a layout's font is: one of the book's, told by its 'head'
    // table, else a fallback face, embedded the first time a thread meets it.
    Known find(const QRawFont &font)
    {
        const QByteArray head = font.fontTable("head");
        if (head.isEmpty())
            return {};
        for (size_t face = 0; face < m_bookFaces.size(); ++face) {
            if (head == m_bookFaces[face].headTable())
                return {int(face), &m_bookFaces[face], &m_bookNames[face]};
        }
        const QByteArray maxp = font.fontTable("maxp");
        const std::lock_guard lock(m_mutex);
        for (size_t fallback = 0; fallback < m_fallbacks.size(); ++fallback) {
            const Fallback &known = *m_fallbacks[fallback];
            if (known.head == head && known.maxp == maxp)
                return known.face ? Known{int(m_bookFaces.size() + fallback), &*known.face, &known.name} : Known{};
        }
        auto added = std::make_unique<Fallback>();
        added->head = head;
        added->maxp = maxp;
        const QByteArray program = PdfFontFace::trueTypeFromTables(
            [&font](QByteArrayView tag) { return font.fontTable(tag.toByteArray().constData()); });
        if (!program.isEmpty()) {
            try {
                added->face.emplace(program);
            } catch (const FormatError &) {
                // Left to be drawn as outlines.
            }
        }
        // FNV-1a over what tells one face from another.
        quint64 hash = 14695981039346656037ull;
        for (const QByteArray *bytes : {&head, &maxp}) {
            for (const char byte : *bytes)
                hash = (hash ^ quint8(byte)) * 1099511628211ull;
        }
        added->name = "FX" + QByteArray::number(hash, 16).rightJustified(16, '0');
        const Fallback &entry = *m_fallbacks.emplace_back(std::move(added));
        if (!entry.face)
            return {};
        return {int(m_bookFaces.size() + m_fallbacks.size() - 1), &*entry.face, &entry.name};
    }

    // The faces to embed, each with its name: the book's in their order, then
    // the fallback faces by name. Called once the pages are drawn.
    std::vector<std::pair<int, Known>> all() const
    {
        std::vector<std::pair<int, Known>> faces;
        for (size_t face = 0; face < m_bookFaces.size(); ++face)
            faces.emplace_back(int(face), Known{int(face), &m_bookFaces[face], &m_bookNames[face]});
        std::vector<std::pair<int, Known>> fallbacks;
        const std::lock_guard lock(m_mutex);
        for (size_t fallback = 0; fallback < m_fallbacks.size(); ++fallback) {
            const Fallback &entry = *m_fallbacks[fallback];
            if (entry.face) {
                const int index = int(m_bookFaces.size() + fallback);
                fallbacks.emplace_back(index, Known{index, &*entry.face, &entry.name});
            }
        }
        std::sort(fallbacks.begin(), fallbacks.end(),
                  [](const auto &a, const auto &b) { return *a.second.name < *b.second.name; });
        faces.insert(faces.end(), fallbacks.begin(), fallbacks.end());
        return faces;
    }

private:
    struct Fallback
    {
        QByteArray head, maxp;
        std::optional<PdfFontFace> face; // none when it cannot be embedded
        QByteArray name;
    };

    std::vector<PdfFontFace> m_bookFaces;
    std::vector<QByteArray> m_bookNames;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Fallback>> m_fallbacks;
};

// Glyphs used, one flag per glyph id, by face number.
using UsedGlyphs = std::vector<std::vector<bool>>;

void markUsed(UsedGlyphs &used, int face, const PdfFontFace &program, quint32 glyph)
{
    if (used.size() <= size_t(face))
        used.resize(size_t(face) + 1);
    std::vector<bool> &flags = used[size_t(face)];
    if (flags.empty())
        flags.assign(size_t(program.glyphCount()), false);
    if (glyph < flags.size())
        flags[glyph] = true;
}

// Writes laid-out lines into page content as glyphs of the embedded faces,
// noting the glyphs used. Each thread has its own: the fonts a layout hands
// out belong to the thread that made it.
class PdfTextPainter
{
public:
    explicit PdfTextPainter(PdfFaces &faces) : m_faces(faces) {}

    UsedGlyphs &used() { return m_used; }

    // Draws one line of a layout whose lines all sit at y 0, its top at
    // `origin`; the links it holds go to `links`.
    void drawLine(PdfPageContent &content, std::vector<PageLink> &links, const QTextLayout &layout, int index,
                  QPointF origin, const QColor &pen)
    {
        const QTextLine line = layout.lineAt(index);
        const int start = line.textStart();
        const int end = start + line.textLength();
        if (end <= start)
            return;
        m_formats = layout.formats();
        qsizetype next = 0;
        while (next < m_formats.size() && m_formats[next].start + m_formats[next].length <= start)
            ++next;
        for (int at = start; at < end;) {
            const QTextLayout::FormatRange *range =
                next < m_formats.size() && m_formats[next].start <= at ? &m_formats[next] : nullptr;
            const int stop = range ? std::min(end, range->start + range->length)
                                   : std::min(end, next < m_formats.size() ? m_formats[next].start : end);
            drawSegment(content, links, line, at, stop, range ? &range->format : nullptr, origin, pen);
            if (range && stop == range->start + range->length)
                ++next;
            at = stop;
        }
    }

private:
    void drawSegment(PdfPageContent &content, std::vector<PageLink> &links, const QTextLine &line, int from, int to,
                     const QTextCharFormat *format, QPointF origin, const QColor &pen)
    {
        double left = line.cursorToX(from);
        double right = line.cursorToX(to);
        if (left > right)
            std::swap(left, right);
        const QRectF area(origin.x() + left, origin.y() + line.y(), right - left, line.height());
        if (format && format->hasProperty(QTextFormat::BackgroundBrush))
            content.fillRect(area, format->background().color());
        const QColor color =
            format && format->hasProperty(QTextFormat::ForegroundBrush) ? format->foreground().color() : pen;
        bool decorated = false;
        const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
        for (const QGlyphRun &run : runs) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const PdfFaces::Known face = faceOf(font);
            if (face.face) {
                // A right-to-left run comes in the order it is seen; it is
                // written in the order it is read, each glyph at its place,
                // so that a reader that takes text in the order it is drawn
                // reads the words as written.
                const auto count = size_t(glyphs.size());
                m_positions.resize(count);
                m_glyphs.resize(count);
                for (size_t i = 0; i < count; ++i) {
                    const auto source = qsizetype(run.isRightToLeft() ? count - 1 - i : i);
                    m_positions[i] = positions[source] + origin;
                    m_glyphs[i] = glyphs[source];
                    markUsed(m_used, face.index, *face.face, m_glyphs[i]);
                }
                content.drawGlyphs(*face.name, *face.face, font.pixelSize(), color, m_glyphs, m_positions);
            } else {
                // A face that cannot be embedded (one without TrueType
                // outlines): drawn as outlines.
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    content.fillPath(font.pathForGlyph(glyphs[i]), positions[i] + origin, color);
            }
            if (!decorated && (run.underline() || run.strikeOut()) && !positions.isEmpty()) {
                decorated = true;
                const double baseline = origin.y() + positions.first().y();
                const double thickness = std::max(0.5, font.lineThickness());
                if (run.underline()) {
                    const double y = baseline + font.underlinePosition();
                    content.strokeLine({area.left(), y}, {area.right(), y}, color, thickness);
                }
                if (run.strikeOut()) {
                    const double y = baseline - font.ascent() / 3;
                    content.strokeLine({area.left(), y}, {area.right(), y}, color, thickness);
                }
            }
        }
        if (format && format->isAnchor() && !format->anchorHref().isEmpty())
            links.push_back({area, format->anchorHref()});
    }

    // Which embedded face a layout's font is, asked once per font.
    PdfFaces::Known faceOf(const QRawFont &font)
    {
        for (const auto &[known, face] : m_known) {
            if (known == font)
                return face;
        }
        return m_known.emplace_back(font, m_faces.find(font)).second;
    }

    PdfFaces &m_faces;
    UsedGlyphs m_used;
    std::vector<std::pair<QRawFont, PdfFaces::Known>> m_known;
    QList<QTextLayout::FormatRange> m_formats;
    std::vector<QPointF> m_positions;
    std::vector<quint32> m_glyphs;
};

// The pages of one run of sections that starts on a page of its own: the
// first section of the book, or one that starts on a new page. Runs are laid
// out and paged apart, each on one thread; numbering the pages is left to
// the one that joins them.
struct PagedRun
{
    std::vector<PdfPage> pages;
    // Whether the last page was left holding nothing: the next run's break
    // then moves onto it instead of a new page.
    bool endsOnEmptyPage = false;
    UsedGlyphs used;
};

// A section laid out once, by whichever thread comes to it first: a worker
// ahead of the pager of its run, or the pager itself. The layout is the same
// either way.
struct SectionSlot
{
    std::atomic<bool> claimed = false;
    std::promise<PreparedSection> promise;
    std::future<PreparedSection> result = promise.get_future();

    void prepare(const ManuscriptDocument &document, const QStringList &families, const PdfTemplateSettings &settings,
                 const PageGeometry &page, size_t index)
    {
        try {
            // A preparer per section: its fonts and their caches go with it.
            promise.set_value(SectionPreparer(document, families, settings, page).prepare(document.sections[index]));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
};

class RunPager
{
public:
    RunPager(const ManuscriptDocument &document, const QStringList &families, const PdfTemplateSettings &settings,
             const PageGeometry &page, PdfFaces &faces, PdfImages &images, QThreadPool &pool,
             const std::atomic<bool> &stop, const WorkProgress &progress)
        : m_document(document), m_families(families), m_settings(settings), m_page(page), m_text(faces),
          m_images(images), m_pool(pool), m_stop(stop), m_progress(progress)
    {
    }

    PagedRun page(size_t first, size_t end)
    {
        // The next sections of the run are handed to workers to lay out while
        // this one is paged: a book with few page breaks still lays out on
        // all threads. The work reaches the writer's lengths and flag, which
        // outlive every task, never this pager.
        constexpr size_t lookahead = 3;
        std::deque<std::shared_ptr<SectionSlot>> ahead;
        size_t handedOut = first;
        for (size_t index = first; index < end; ++index) {
            throwIfStopped();
            for (; handedOut < end && handedOut <= index + lookahead; ++handedOut) {
                auto slot = std::make_shared<SectionSlot>();
                ahead.push_back(slot);
                if (handedOut == index)
                    continue;
                m_pool.start(
                    [slot, index = handedOut, &document = m_document, &families = m_families, &settings = m_settings,
                     &page = m_page, &stop = m_stop] {
                        if (!stop.load(std::memory_order_relaxed) && !slot->claimed.exchange(true))
                            slot->prepare(document, families, settings, page, index);
                    },
                    1);
            }
            const std::shared_ptr<SectionSlot> slot = std::move(ahead.front());
            ahead.pop_front();
            if (!slot->claimed.exchange(true))
                slot->prepare(m_document, m_families, m_settings, m_page, index);
            PreparedSection section = slot->result.get();
            writeSection(m_document.sections[index], section);
        }
        finishPage();
        PagedRun run;
        run.pages = std::move(m_pages);
        run.endsOnEmptyPage = m_textPageStarted && !m_pageHasContent;
        run.used = std::move(m_text.used());
        return run;
    }

private:
    // A run may be the whole book: it ends early, between its sections and
    // its pages, when the writer was left or the work asked to stop.
    void throwIfStopped() const
    {
        if (m_stop.load(std::memory_order_relaxed))
            throw WorkStopped();
        m_progress.throwIfStopped();
    }

    // ---- Pages -----------------------------------------------------------

    void finishPage()
    {
        if (!m_content)
            return;
        m_current.content = pdfsyntax::deflate(m_content->take(), pdfsyntax::fastCompression);
        m_pages.push_back(std::move(m_current));
        m_current = PdfPage();
        m_content.reset();
    }

    void startTextPage()
    {
        throwIfStopped();
        finishPage();
        m_content.emplace(m_page.pageHeight);
        m_textPageStarted = true;
        m_y = m_page.top;
        m_pageHasContent = false;
    }

    void ensureTextPage()
    {
        if (!m_textPageStarted)
            startTextPage();
    }

    // A forced break; none is needed on a page that holds nothing yet.
    void pageBreak()
    {
        if (!m_textPageStarted || m_pageHasContent)
            startTextPage();
    }

    // Vertical space; dropped at the top of a page.
    void space(double height)
    {
        ensureTextPage();
        if (m_pageHasContent)
            m_y += height;
    }

    double remaining() const { return m_page.bottom - m_y; }
    double textAreaHeight() const { return m_page.textAreaHeight(); }

    // Moves to a new page unless the height fits on this one (or this page is
    // still empty, where moving would not help).
    void keepTogether(double height)
    {
        ensureTextPage();
        if (height > remaining() + 0.01 && m_pageHasContent)
            startTextPage();
    }

    // ---- Rich text ---------------------------------------------------------

    // Draws the text from the current position at x, continuing on new pages
    // as needed; a box is drawn behind each page's part of it. The marker, if
    // any, is drawn beside the first line.
    void placeText(const LaidText &laid, double x, double width, const BoxStyle &box = {},
                   const LaidText *marker = nullptr, double markerX = 0)
    {
        ensureTextPage();
        const QTextLayout &layout = *laid.layout;
        const int lineCount = layout.lineCount();
        int next = 0;
        bool first = true;
        while (true) {
            const double boxTop = m_y;
            const double textTop = boxTop + (first ? box.top : 0);
            // How many lines fit on this page (at least one on a page that
            // holds nothing yet, so an oversized line still makes progress).
            int last = next;
            double used = 0;
            while (last < lineCount) {
                const double offset = laid.lineTops[size_t(last)] - laid.lineTops[size_t(next)];
                const double lineBottom = textTop + offset + laid.lineHeights[size_t(last)];
                const bool isLast = last + 1 == lineCount;
                if (lineBottom + (isLast ? box.bottom : 0) > m_page.bottom + 0.01 && (last > next || m_pageHasContent))
                    break;
                used = offset + laid.lineHeights[size_t(last)];
                ++last;
            }
            if (last == next && lineCount > 0) {
                startTextPage(); // nothing fits here: the whole part moves on
                continue;
            }
            const bool done = last >= lineCount;
            const double boxBottom = textTop + used + (done ? box.bottom : 0);
            drawBox(box, x, boxTop, width, boxBottom - boxTop, first, done);
            if (marker && first)
                drawLayout(*marker, markerX, textTop, 0, marker->layout->lineCount());
            drawLayout(laid, x + box.left, textTop - (next < lineCount ? laid.lineTops[size_t(next)] : 0), next, last);
            m_y = boxBottom;
            m_pageHasContent = true;
            if (done)
                return;
            next = last;
            first = false;
            startTextPage();
        }
    }

    void drawLayout(const LaidText &laid, double x, double top, int from, int to, const QColor &pen = Qt::black)
    {
        for (int index = from; index < to; ++index)
            m_text.drawLine(*m_content, m_current.links, *laid.layout, index,
                            QPointF(x, top + laid.lineTops[size_t(index)]), pen);
    }

    void drawBox(const BoxStyle &box, double x, double y, double width, double height, bool first, bool last)
    {
        if (box.fill)
            m_content->fillRect(QRectF(x, y, width, height), *box.fill);
        if (box.border) {
            m_content->strokeLine(QPointF(x, y), QPointF(x, y + height), *box.border, box.borderWidth);
            m_content->strokeLine(QPointF(x + width, y), QPointF(x + width, y + height), *box.border, box.borderWidth);
            if (first)
                m_content->strokeLine(QPointF(x, y), QPointF(x + width, y), *box.border, box.borderWidth);
            if (last)
                m_content->strokeLine(QPointF(x, y + height), QPointF(x + width, y + height), *box.border,
                                      box.borderWidth);
        }
        if (box.bar)
            m_content->fillRect(QRectF(x, y, box.barWidth, height), *box.bar);
    }

    // ---- Sections and blocks -------------------------------------------------

    void writeSection(const ManuscriptSection &source, PreparedSection &section)
    {
        if (source.startsOnNewPage)
            pageBreak();
        if (section.title)
            writeHeading(*section.title, section.level == 1 ? m_settings.firstLevelHeadingGap : m_settings.headingGap);
        for (size_t index = 0; index < section.blocks.size(); ++index) {
            const bool listGoesOn = index + 1 < section.blocks.size() && isListItem(section.blocks[index + 1].type);
            writeBlock(section.blocks[index], listGoesOn);
        }
    }

    static bool isListItem(ManuscriptBlockType type)
    {
        return type == ManuscriptBlockType::unorderedListItem || type == ManuscriptBlockType::orderedListItem;
    }

    // A heading keeps its gap above and stays on the page of the line after it.
    void writeHeading(const LaidText &heading, double gapAbove)
    {
        ensureTextPage();
        const double bodyLine = m_settings.bodyFontSize * 1.4 + m_settings.lineSpacing;
        const double needed = (m_pageHasContent ? gapAbove : 0) + heading.height + m_settings.headingBottomGap + bodyLine;
        if (needed <= textAreaHeight())
            keepTogether(needed);
        space(gapAbove);
        placeText(heading, m_page.left, m_page.width);
        space(m_settings.headingBottomGap);
    }

    // `listGoesOn`: the next block of the section is a list item.
    void writeBlock(PreparedBlock &block, bool listGoesOn)
    {
        const double gap = m_settings.paragraphGap;
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            placeText(block.text, m_page.left, m_page.width);
            space(gap);
            break;
        case ManuscriptBlockType::heading:
            writeHeading(block.text, m_settings.headingGap);
            break;
        case ManuscriptBlockType::quote: {
            const BoxStyle box{.left = 12, .top = 4, .right = 0, .bottom = 4, .bar = kQuoteBar, .barWidth = 2};
            placeText(block.text, m_page.left, m_page.width, box);
            space(gap);
            break;
        }
        case ManuscriptBlockType::important: {
            const BoxStyle box{.left = 12, .top = 10, .right = 12, .bottom = 10, .fill = kBoxFill,
                               .border = kBoxBorder, .borderWidth = 0.7};
            placeText(block.text, m_page.left, m_page.width, box);
            space(gap);
            break;
        }
        case ManuscriptBlockType::code: {
            const BoxStyle box{.left = 8, .top = 8, .right = 8, .bottom = 8, .fill = kBoxFill};
            placeText(block.text, m_page.left, m_page.width, box);
            space(gap);
            break;
        }
        case ManuscriptBlockType::divider:
            keepTogether(kDividerThickness + gap);
            ensureTextPage();
            m_content->strokeLine(QPointF(m_page.left, m_y + gap / 2), QPointF(m_page.left + m_page.width, m_y + gap / 2),
                                  kRule, kDividerThickness);
            m_y += gap / 2 + kDividerThickness;
            m_pageHasContent = true;
            space(gap);
            break;
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem: {
            const double indent = std::min(kListIndent * std::max(0, block.indent), m_page.width / 2);
            const double textWidth = m_page.width - indent - kListMarkerWidth;
            placeText(block.text, m_page.left + indent + kListMarkerWidth, textWidth, {}, &block.marker, m_page.left + indent);
            // Items of a list keep half a paragraph's gap between them; the
            // block after the list gets a whole one, as after a paragraph.
            space(listGoesOn ? gap / 2 : gap);
            break;
        }
        case ManuscriptBlockType::image:
            writeImage(block);
            break;
        case ManuscriptBlockType::table:
            for (size_t row = 0; row < block.rows.size(); ++row) {
                const double columnWidth = m_page.width / double(block.rows[row].size());
                placeTableRow(block.rows[row], columnWidth, block.rowHeights[row] + 2 * kCellPadding, row == 0);
            }
            if (!block.rows.empty())
                space(m_settings.paragraphGap);
            break;
        }
    }

    void writeImage(PreparedBlock &block)
    {
        if (block.image.isNull() && block.jpeg.isNull())
            return;
        const double gap = m_settings.paragraphGap;
        const std::optional<LaidText> &captionText = block.caption;
        const double captionHeight = captionText ? kCaptionGap + captionText->height : 0;
        const QSizeF size = block.imageSize;

        keepTogether(gap + size.height() + captionHeight + gap);
        m_pageHasContent = true; // the space above the image belongs to it
        m_y += gap;
        // The same picture at the same pixels is one image of the file.
        QByteArray name = "Im";
        pdfsyntax::appendInteger(name, block.imageId < 0 ? -block.imageId : block.imageId);
        name += block.imageId < 0 ? "n" : "";
        name += '-';
        const QSize pixels = block.jpeg.isNull() ? block.image.size() : block.jpeg.size;
        pdfsyntax::appendInteger(name, pixels.width());
        name += 'x';
        pdfsyntax::appendInteger(name, pixels.height());
        if (block.jpeg.isNull())
            m_images.add(name, block.image);
        else
            m_images.add(name, block.jpeg);
        block.image = QImage(); // embedded: its pixels are no longer needed
        if (std::find(m_current.images.begin(), m_current.images.end(), name) == m_current.images.end())
            m_current.images.push_back(name);
        m_content->drawImage(QRectF(m_page.left + (m_page.width - size.width()) / 2, m_y, size.width(), size.height()),
                             name);
        m_y += size.height();
        if (captionText) {
            m_y += kCaptionGap;
            drawLayout(*captionText, m_page.left, m_y, 0, captionText->layout->lineCount(), kMutedText);
            m_y += captionText->height;
        }
        m_y += gap;
    }

    void placeTableRow(const std::vector<LaidText> &cells, double columnWidth, double height, bool header)
    {
        if (height <= textAreaHeight())
            keepTogether(height);
        ensureTextPage();
        // A row taller than a page continues cell by cell on the next pages.
        std::vector<int> next(cells.size(), 0);
        while (true) {
            const double top = m_y;
            const double available = m_page.bottom - top - 2 * kCellPadding;
            std::vector<int> last(cells.size());
            bool done = true;
            double used = 0;
            for (size_t cell = 0; cell < cells.size(); ++cell) {
                const LaidText &laid = cells[cell];
                const int count = laid.layout->lineCount();
                int end = next[cell];
                while (end < count) {
                    const double bottom = laid.lineTops[size_t(end)] - (next[cell] < count ? laid.lineTops[size_t(next[cell])] : 0)
                                          + laid.lineHeights[size_t(end)];
                    if (bottom > available + 0.01 && end > next[cell])
                        break;
                    used = std::max(used, bottom);
                    ++end;
                }
                last[cell] = end;
                done = done && end >= count;
            }
            const double rowHeight = done && next == std::vector<int>(cells.size(), 0) ? height : used + 2 * kCellPadding;
            if (header)
                m_content->fillRect(QRectF(m_page.left, top, columnWidth * double(cells.size()), rowHeight), kBoxFill);
            for (size_t cell = 0; cell < cells.size(); ++cell) {
                const LaidText &laid = cells[cell];
                if (next[cell] < laid.layout->lineCount())
                    drawLayout(laid, m_page.left + double(cell) * columnWidth + kCellPadding,
                               top + kCellPadding - laid.lineTops[size_t(next[cell])], next[cell], last[cell]);
            }
            for (size_t cell = 0; cell < cells.size(); ++cell)
                m_content->strokeRect(QRectF(m_page.left + double(cell) * columnWidth, top, columnWidth, rowHeight), kRule,
                                      kTableLine);
            m_y = top + rowHeight;
            m_pageHasContent = true;
            if (done)
                return;
            next = last;
            startTextPage();
        }
    }

    const ManuscriptDocument &m_document;
    const QStringList &m_families;
    const PdfTemplateSettings &m_settings;
    const PageGeometry &m_page;
    PdfTextPainter m_text;
    PdfImages &m_images;
    QThreadPool &m_pool;
    const std::atomic<bool> &m_stop;
    const WorkProgress &m_progress;
    std::vector<PdfPage> m_pages;
    PdfPage m_current;
    std::optional<PdfPageContent> m_content;
    double m_y = 0;
    bool m_textPageStarted = false;
    bool m_pageHasContent = false;
};

// The sections cut into runs, each starting on a page of its own: the cuts
// depend on the book alone, never on how many threads page it.
std::vector<std::pair<size_t, size_t>> pageRuns(const ManuscriptDocument &document)
{
    std::vector<std::pair<size_t, size_t>> runs;
    size_t start = 0;
    for (size_t index = 1; index < document.sections.size(); ++index) {
        if (document.sections[index].startsOnNewPage) {
            runs.emplace_back(start, index);
            start = index;
        }
    }
    if (start < document.sections.size())
        runs.emplace_back(start, document.sections.size());
    return runs;
}

// The file itself: objects written in order with their offsets, then the
// cross-reference table.
class PdfFile
{
public:
    explicit PdfFile(QByteArray &out) : m_out(out)
    {
        m_out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        m_offsets.resize(kFirstFree, -1);
    }

    // Object numbers for objects written later.
    int reserve(int count = 1)
    {
        const int first = int(m_offsets.size());
        m_offsets.resize(m_offsets.size() + size_t(count), -1);
        return first;
    }

    void write(int number, const QByteArray &body)
    {
        m_offsets[size_t(number)] = m_out.size();
        pdfsyntax::appendInteger(m_out, number);
        m_out += " 0 obj\n";
        m_out += body;
        m_out += "\nendobj\n";
    }

    void writeStream(int number, const QByteArray &packed)
    {
        m_offsets[size_t(number)] = m_out.size();
        pdfsyntax::appendInteger(m_out, number);
        m_out += " 0 obj\n<< /Length ";
        pdfsyntax::appendInteger(m_out, packed.size());
        m_out += " /Filter /FlateDecode >>\nstream\n";
        m_out += packed;
        m_out += "\nendstream\nendobj\n";
    }

    void finish()
    {
        const qsizetype xref = m_out.size();
        m_out += "xref\n0 ";
        pdfsyntax::appendInteger(m_out, qint64(m_offsets.size()));
        m_out += "\n0000000000 65535 f \n";
        for (size_t number = 1; number < m_offsets.size(); ++number) {
            char entry[21];
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_offsets[number]));
            m_out.append(entry, 20);
        }
        m_out += "trailer\n<< /Size ";
        pdfsyntax::appendInteger(m_out, qint64(m_offsets.size()));
        m_out += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
        pdfsyntax::appendInteger(m_out, xref);
        m_out += "\n%%EOF\n";
    }

    // Fixed numbers: the catalog, the page tree, the information and the
    // resources every page shares.
    static constexpr int kCatalog = 1, kPages = 2, kInfo = 3, kResources = 4, kFirstFree = 5;

private:
    QByteArray &m_out;
    std::vector<qsizetype> m_offsets;
};

class PdfBookWriter
{
public:
    PdfBookWriter(const ManuscriptDocument &document, const QStringList &families, PdfFaces &faces,
                  const PdfTemplateSettings &settings, ManuscriptPageSize pageSize, QThreadPool &pool,
                  const WorkProgress &progress)
        : m_document(document), m_families(families), m_faces(faces), m_settings(settings), m_pool(pool),
          m_progress(progress), m_text(faces), m_numberFaces(families)
    {
        const QPageSize size(pageSize == ManuscriptPageSize::a5 ? QPageSize::A5 : QPageSize::A4);
        const QSizeF points = size.size(QPageSize::Point);
        m_page.pageWidth = points.width();
        m_page.pageHeight = points.height();
        m_page.left = settings.horizontalMargin;
        m_page.width = m_page.pageWidth - 2 * settings.horizontalMargin;
        m_page.top = settings.verticalMargin;
        m_page.bottom = m_page.pageHeight - settings.verticalMargin;
    }

    // The workers read this writer's document and settings: a writer left
    // early (by an error) stops them and waits for the work it handed out.
    ~PdfBookWriter()
    {
        m_stop = true;
        m_pool.waitForDone();
    }
    PdfBookWriter(const PdfBookWriter &) = delete;
    PdfBookWriter &operator=(const PdfBookWriter &) = delete;

    void write(QByteArray &out)
    {
        if (m_document.cover) {
            m_cover = later([this] { return coverPage(); });
        }
        const std::vector<std::pair<size_t, size_t>> runs = pageRuns(m_document);
        for (const auto &[first, end] : runs) {
            m_runs.push_back(later([this, first = first, end = end] {
                return RunPager(m_document, m_families, m_settings, m_page, m_faces, m_images, m_pool, m_stop,
                                m_progress)
                    .page(first, end);
            }));
        }

        PdfFile file(out);
        if (m_cover.valid())
            writePage(file, m_cover.get(), false);
        const auto sectionCount = qint64(m_document.sections.size());
        std::optional<PdfPage> held; // a run's empty last page, taken over by the next run
        for (size_t index = 0; index < m_runs.size(); ++index) {
            PagedRun run = m_runs[index].get();
            UsedGlyphs &used = m_text.used();
            if (used.size() < run.used.size())
                used.resize(run.used.size());
            for (size_t face = 0; face < run.used.size(); ++face) {
                if (used[face].size() < run.used[face].size())
                    used[face].resize(run.used[face].size(), false);
                for (size_t glyph = 0; glyph < run.used[face].size(); ++glyph) {
                    if (run.used[face][glyph])
                        used[face][glyph] = true;
                }
            }
            if (!run.pages.empty())
                held.reset();
            for (size_t page = 0; page < run.pages.size(); ++page) {
                if (page + 1 == run.pages.size() && run.endsOnEmptyPage)
                    held = std::move(run.pages[page]);
                else
                    writePage(file, std::move(run.pages[page]), true);
            }
            m_progress.step(qint64(runs[index].second), sectionCount);
        }
        if (held)
            writePage(file, std::move(*held), true);
        if (m_pageKids.isEmpty())
            writePage(file, PdfPage{.content = pdfsyntax::deflate(PdfPageContent(m_page.pageHeight).take())}, true);
        writeShared(file);
        file.finish();
    }

private:
    template<typename Work>
    auto later(Work work) -> std::future<decltype(work())>
    {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        m_pool.start([task] { (*task)(); });
        return result;
    }

    // The cover: the picture over the whole page, keeping its proportions,
    // what overflows cut off.
    PdfPage coverPage()
    {
        QSize original;
        QImage image = SectionPreparer(m_document, m_families, m_settings, m_page).cover(*m_document.cover, &original);
        PdfPageContent content(m_page.pageHeight);
        PdfPage page;
        if (!image.isNull()) {
            const double scale = std::max(m_page.pageWidth / original.width(), m_page.pageHeight / original.height());
            const QSizeF shown(m_page.pageWidth / scale, m_page.pageHeight / scale);
            const QRectF source((original.width() - shown.width()) / 2, (original.height() - shown.height()) / 2,
                                shown.width(), shown.height());
            // A cover decoded smaller is cut at the same place.
            const double sx = double(image.width()) / original.width();
            const double sy = double(image.height()) / original.height();
            const QRect cut = QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy)
                                  .toAlignedRect()
                                  .intersected(image.rect());
            const QByteArray name = "Cover";
            m_images.add(name, image.copy(cut));
            content.drawImage(QRectF(0, 0, m_page.pageWidth, m_page.pageHeight), name);
            page.images.push_back(name);
        }
        page.content = pdfsyntax::deflate(content.take());
        return page;
    }

    // Writes a page with its links and, on text pages, its number; the
    // pictures it is the first to show are written after it.
    void writePage(PdfFile &file, PdfPage page, bool numbered)
    {
        ++m_pageNumber;
        const int pageObject = file.reserve();
        const int footerObject = numbered ? file.reserve() : 0;
        const int contentObject = file.reserve();
        m_pageKids += QByteArray::number(pageObject) + " 0 R ";

        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        pdfsyntax::appendNumber(dictionary, m_page.pageWidth);
        dictionary += ' ';
        pdfsyntax::appendNumber(dictionary, m_page.pageHeight);
        dictionary += "] /Resources 4 0 R /Contents [";
        // The number comes first: a reader that takes a page's text in the
        // order it is drawn begins with it.
        if (numbered)
            dictionary += QByteArray::number(footerObject) + " 0 R ";
        dictionary += QByteArray::number(contentObject) + " 0 R]";
        std::vector<int> linkObjects;
        if (!page.links.empty()) {
            dictionary += " /Annots [";
            for (size_t link = 0; link < page.links.size(); ++link) {
                linkObjects.push_back(file.reserve());
                dictionary += QByteArray::number(linkObjects.back()) + " 0 R ";
            }
            dictionary += ']';
        }
        dictionary += " >>";
        file.write(pageObject, dictionary);
        if (numbered)
            file.writeStream(footerObject, pdfsyntax::deflate(pageNumber()));
        file.writeStream(contentObject, page.content);
        for (size_t link = 0; link < page.links.size(); ++link) {
            const QRectF &area = page.links[link].area;
            QByteArray annotation = "<< /Type /Annot /Subtype /Link /Rect [";
            for (const double value : {area.left(), m_page.pageHeight - area.bottom(), area.right(),
                                       m_page.pageHeight - area.top()}) {
                pdfsyntax::appendNumber(annotation, value);
                annotation += ' ';
            }
            annotation += "] /Border [0 0 0] /A << /Type /Action /S /URI /URI "
                          + pdfsyntax::literalString(page.links[link].address.toUtf8()) + " >> >>";
            file.write(linkObjects[link], annotation);
        }
        for (const QByteArray &name : page.images) {
            if (m_imageObjects.contains(name))
                continue;
            const int first = file.reserve();
            const std::vector<QByteArray> objects = m_images.objects(name, first);
            if (objects.size() > 1)
                file.reserve(int(objects.size()) - 1);
            for (size_t object = 0; object < objects.size(); ++object)
                file.write(first + int(object), objects[object]);
            m_imageObjects.insert(name, first);
        }
    }

    // The page number, centred in the bottom margin, in the regular face.
    QByteArray pageNumber()
    {
        QTextLayout number(QString::number(m_pageNumber), m_numberFaces.font(regular, kPageNumberSize));
        number.beginLayout();
        QTextLine line = number.createLine();
        line.setLineWidth(m_page.pageWidth);
        number.endLayout();
        const double x = (m_page.pageWidth - line.naturalTextWidth()) / 2;
        const double y = m_page.bottom + (m_settings.verticalMargin - line.height()) / 2;
        PdfPageContent content(m_page.pageHeight);
        std::vector<PageLink> none;
        m_text.drawLine(content, none, number, 0, QPointF(x, y), kMutedText);
        return content.take();
    }

    // The faces with the glyphs the pages used, the shared resources, the
    // page tree, the catalog and the information.
    void writeShared(PdfFile &file)
    {
        QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        const UsedGlyphs &allUsed = m_text.used();
        for (const auto &[index, face] : m_faces.all()) {
            if (size_t(index) >= allUsed.size())
                continue;
            const std::vector<bool> &used = allUsed[size_t(index)];
            if (std::find(used.begin(), used.end(), true) == used.end())
                continue;
            const int first = file.reserve(PdfFontFace::objectCount);
            const std::vector<QByteArray> objects = face.face->objects(used, first);
            for (size_t object = 0; object < objects.size(); ++object)
                file.write(first + int(object), objects[object]);
            resources += " /" + *face.name + ' ' + QByteArray::number(first) + " 0 R";
        }
        resources += " >> /XObject <<";
        for (const auto &[name, object] : m_imageObjects.asKeyValueRange())
            resources += " /" + name + ' ' + QByteArray::number(object) + " 0 R";
        resources += " >> >>";
        file.write(PdfFile::kResources, resources);

        file.write(PdfFile::kPages, "<< /Type /Pages /Kids [" + m_pageKids + "] /Count "
                                        + QByteArray::number(m_pageNumber) + " >>");
        file.write(PdfFile::kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        file.write(PdfFile::kInfo, "<< /Title " + pdfsyntax::textString(exporttext::xmlSafe(m_document.title))
                                       + " /Creator " + pdfsyntax::textString(QStringLiteral("Zembra"))
                                       + " /Producer " + pdfsyntax::textString(QStringLiteral("Zembra"))
                                       + " /CreationDate (D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
                                       + "Z) >>");
    }

    const ManuscriptDocument &m_document;
    const QStringList m_families;
    PdfFaces &m_faces;
    const PdfTemplateSettings &m_settings;
    QThreadPool &m_pool;
    const WorkProgress &m_progress;
    PageGeometry m_page;
    PdfImages m_images;
    PdfTextPainter m_text; // the joining thread's own, for page numbers
    FaceSet m_numberFaces;
    std::atomic<bool> m_stop = false;
    std::future<PdfPage> m_cover;
    std::deque<std::future<PagedRun>> m_runs;
    QByteArray m_pageKids;
    QMap<QByteArray, int> m_imageObjects;
    int m_pageNumber = 0;
};

// The PDF of a long book is tens of megabytes written once from start to end;
// backed by huge pages it is not faulted in four kilobytes at a time.
void adviseHugePages([[maybe_unused]] char *data, [[maybe_unused]] qsizetype size)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr hugePage = quintptr(2) << 20;
    const quintptr start = (quintptr(data) + hugePage - 1) & ~(hugePage - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
}

} // namespace

QByteArray ManuscriptExchange::exportPdf(const ManuscriptDocument &document, const QByteArray &regularFont,
                                         const QByteArray &boldFont, const QByteArray &italicFont,
                                         const QByteArray &boldItalicFont, const QByteArray &symbolFont,
                                         ManuscriptTemplate manuscriptTemplate, ManuscriptPageSize pageSize,
                                         const WorkProgress &progress, int threadCount)
{
    const QStringList families = layoutFamilies({&regularFont, &boldFont, &italicFont, &boldItalicFont, &symbolFont});
    std::vector<PdfFontFace> bookFaces;
    for (const QByteArray *bytes : {&regularFont, &boldFont, &italicFont, &boldItalicFont, &symbolFont})
        bookFaces.emplace_back(*bytes);
    PdfFaces faces(std::move(bookFaces));
    // The file is appended to page by page; reserved for about the final
    // size, a long book is not reallocated and copied as it grows.
    qsizetype expected = 1 << 20;
    for (const ManuscriptSection &section : document.sections)
        expected += (section.text.size() + section.title.size()) * 2;
    for (const auto &[id, image] : document.images)
        expected += image.data.size() * 2;
    if (document.cover)
        expected += document.cover->data.size() * 2;
    QByteArray bytes;
    bytes.reserve(expected);
    adviseHugePages(bytes.data(), bytes.capacity());
    {
        // Runs of sections are laid out and paged on worker threads while this
        // one joins their pages into the file. The pool outlives the writer:
        // fonts used on a worker keep their engines in that thread's cache
        // until the thread ends.
        QThreadPool pool;
        pool.setMaxThreadCount(threadCount > 0 ? threadCount : std::max(1, QThread::idealThreadCount()));
        pool.setExpiryTimeout(-1);
        PdfBookWriter writer(document, families, faces, kPdfTemplates[std::clamp(int(manuscriptTemplate), 0, 2)],
                             pageSize, pool, progress);
        writer.write(bytes);
    }
    bytes.squeeze();
    return bytes;
}

void ManuscriptExchange::registerPdfFaces(const QByteArray &regularFont, const QByteArray &boldFont,
                                          const QByteArray &italicFont, const QByteArray &boldItalicFont,
                                          const QByteArray &symbolFont)
{
    layoutFamilies({&regularFont, &boldFont, &italicFont, &boldItalicFont, &symbolFont});
}

} // namespace zembra
