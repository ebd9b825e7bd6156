// The PDF writer: an optional full-bleed cover page, then the sections flowing
// over numbered pages. Each block is laid out with QTextLayout in the four
// Noto Sans faces and painted through QPdfWriter, which embeds the faces as
// TrueType subsets and turns anchors into link annotations; the paging
// (breaks, boxes continued over pages, page numbers) is done here.
//
// Painting into the one QPdfWriter is sequential, and Qt's work in it (glyph
// output, page compression, picture encoding) is most of an export. What does
// not depend on the page (parsing a section, laying out its texts, decoding
// its pictures) is done on worker threads a few sections ahead, so the
// painting thread only places and paints.
#include "data/exchange/manuscript_exchange.h"

#include "data/exchange/export_text.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/util/image_decoding.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <future>
#include <memory>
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

// The faces registered with the font database for the length of one export,
// under the family names their bytes declare: the four text faces, then the
// symbol face that draws what the text faces lack (the list bullets "◦" and
// "▪" among others), so that no character is left to whatever fonts the
// machine has.
class RegisteredFaces
{
public:
    RegisteredFaces(const std::array<const QByteArray *, 5> &faces)
    {
        for (const QByteArray *bytes : faces) {
            const int id = QFontDatabase::addApplicationFontFromData(*bytes);
            if (id < 0)
                throw FormatError(QStringLiteral("The PDF fonts could not be loaded."));
            m_ids.push_back(id);
            const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
            if (!m_families.contains(family))
                m_families.push_back(family);
        }
    }
    ~RegisteredFaces()
    {
        for (const int id : m_ids)
            QFontDatabase::removeApplicationFont(id);
    }
    RegisteredFaces(const RegisteredFaces &) = delete;
    RegisteredFaces &operator=(const RegisteredFaces &) = delete;

    // The text family first, then the symbol family it falls back on.
    const QStringList &families() const { return m_families; }

private:
    std::vector<int> m_ids;
    QStringList m_families;
};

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

    // The font at 72 dots per inch.
    const QFont &font(Face face, double size) { return entry(face, size).font; }
    // A character format that sets every font property to the face's.
    const QTextCharFormat &format(Face face, double size) { return entry(face, size).format; }

private:
    struct Entry
    {
        Face face;
        double size;
        QFont font;
        QTextCharFormat format;
    };

    const Entry &entry(Face face, double size)
    {
        for (const Entry &known : m_entries) {
            if (known.face == face && known.size == size)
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
        // Scripts that need shaping are still shaped.
        font.setStyleStrategy(QFont::PreferNoShaping);
        QTextCharFormat format;
        format.setFont(font, QTextCharFormat::FontPropertiesAll);
        return m_entries.emplace_back(Entry{face, size, QFont(font, &m_metrics), format});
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

// Lays out the texts of one section and decodes its pictures; runs on a
// worker thread while earlier sections are painted.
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
        // doing it here keeps that work off the painting thread.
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
            QTextCharFormat format = face == base ? QTextCharFormat() : m_faces.format(face, fontSize);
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
        return layText(text, formats, m_faces.font(base, fontSize), alignment, width);
    }

    const ManuscriptDocument &m_document;
    FaceSet m_faces;
    const PdfTemplateSettings &m_settings;
    const PageGeometry &m_page;
};

// How many times each image is referenced in the sections' texts, counting
// every "zembra-image:" followed by digits (a reference that is not an image
// block only makes the count larger).
QHash<qint64, int> imageReferenceCounts(const ManuscriptDocument &document)
{
    static const QString prefix = QStringLiteral("zembra-image:");
    QHash<qint64, int> counts;
    for (const ManuscriptSection &section : document.sections) {
        const QString &text = section.text;
        for (qsizetype at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at + 1)) {
            qsizetype end = at + prefix.size();
            while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
                ++end;
            bool ok = false;
            const qint64 id = QStringView(text).mid(at + prefix.size(), end - at - prefix.size()).toLongLong(&ok);
            if (ok)
                ++counts[id];
        }
    }
    return counts;
}

class PdfBookWriter
{
public:
    PdfBookWriter(const ManuscriptDocument &document, const RegisteredFaces &faces,
                  const PdfTemplateSettings &settings, ManuscriptPageSize pageSize, QIODevice *out, QThreadPool &pool,
                  const WorkProgress &progress)
        : m_document(document), m_families(faces.families()), m_faces(faces.families()), m_settings(settings),
          m_writer(out), m_pool(pool), m_progress(progress)
    {
        m_writer.setResolution(72);
        m_writer.setTitle(exporttext::xmlSafe(document.title));
        m_writer.setCreator(QStringLiteral("Zembra"));
        const QPageSize size(pageSize == ManuscriptPageSize::a5 ? QPageSize::A5 : QPageSize::A4);
        m_writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        const QSizeF points = size.size(QPageSize::Point);
        m_page.pageWidth = points.width();
        m_page.pageHeight = points.height();
        m_page.left = settings.horizontalMargin;
        m_page.width = m_page.pageWidth - 2 * settings.horizontalMargin;
        m_page.top = settings.verticalMargin;
        m_page.bottom = m_page.pageHeight - settings.verticalMargin;
    }

    // The workers read this writer's document and settings: a writer left
    // early (by an error) waits for the work it handed out.
    ~PdfBookWriter()
    {
        for (const auto &section : m_pending) {
            if (section.valid())
                section.wait();
        }
        if (m_cover.valid())
            m_cover.wait();
    }
    PdfBookWriter(const PdfBookWriter &) = delete;
    PdfBookWriter &operator=(const PdfBookWriter &) = delete;

    void write()
    {
        for (const auto &[id, count] : imageReferenceCounts(m_document).asKeyValueRange()) {
            if (count > 1)
                m_repeatedImages.insert(id, QImage());
        }
        // The sections are laid out and their pictures decoded on worker
        // threads a few sections ahead of the one being painted.
        if (m_document.cover) {
            m_cover = later([this] {
                QSize original;
                QImage image = SectionPreparer(m_document, m_families, m_settings, m_page).cover(*m_document.cover, &original);
                return std::pair(std::move(image), original);
            });
        }
        const size_t lookahead = size_t(2 * std::max(1, m_pool.maxThreadCount()));
        size_t next = 0;
        const auto prepareAhead = [&] {
            for (; next < m_document.sections.size() && m_pending.size() < lookahead; ++next) {
                const ManuscriptSection &section = m_document.sections[next];
                m_pending.push_back(later([this, &section] {
                    return SectionPreparer(m_document, m_families, m_settings, m_page).prepare(section);
                }));
            }
        };
        prepareAhead();

        if (!m_painter.begin(&m_writer))
            throw StateError(QStringLiteral("The PDF could not be started."));
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        if (m_document.cover) {
            auto [image, original] = m_cover.get();
            drawCover(image, original);
        }
        const auto sectionCount = qint64(m_document.sections.size());
        qint64 painted = 0;
        while (!m_pending.empty()) {
            auto section = std::make_shared<PreparedSection>(m_pending.front().get());
            m_pending.pop_front();
            prepareAhead();
            writeSection(*section);
            // Freeing a section's layouts is left to a worker too.
            m_pool.start([section = std::move(section)]() mutable { section.reset(); });
            m_progress.step(++painted, sectionCount);
        }
        if (m_pageNumber == 0)
            startTextPage(); // an empty book still gives one (numbered) page
        m_painter.end();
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

    // ---- Pages -----------------------------------------------------------

    void drawCover(const QImage &image, QSize original)
    {
        ++m_pageNumber;
        if (image.isNull())
            return;
        // Fill the whole page, keeping proportions; what overflows is cut off.
        const double scale = std::max(m_page.pageWidth / original.width(), m_page.pageHeight / original.height());
        const QSizeF shown(m_page.pageWidth / scale, m_page.pageHeight / scale);
        const QRectF source((original.width() - shown.width()) / 2, (original.height() - shown.height()) / 2,
                            shown.width(), shown.height());
        // A cover decoded smaller is cut at the same place.
        const double sx = double(image.width()) / original.width();
        const double sy = double(image.height()) / original.height();
        const QRectF cut = image.size() == original
                               ? source
                               : QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy);
        m_painter.drawImage(QRectF(0, 0, m_page.pageWidth, m_page.pageHeight), image, cut);
    }

    void startTextPage()
    {
        if (m_pageNumber > 0)
            m_writer.newPage();
        ++m_pageNumber;
        m_textPageStarted = true;
        m_y = m_page.top;
        m_pageHasContent = false;
        // The page number, centred in the bottom margin.
        QTextLayout number(QString::number(m_pageNumber), m_faces.font(regular, kPageNumberSize));
        number.beginLayout();
        QTextLine line = number.createLine();
        line.setLineWidth(m_page.pageWidth);
        number.endLayout();
        const double x = (m_page.pageWidth - line.naturalTextWidth()) / 2;
        const double y = m_page.bottom + (m_settings.verticalMargin - line.height()) / 2;
        m_painter.setPen(kMutedText);
        line.draw(&m_painter, QPointF(x, y));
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

    // Paints the text from the current position at x, continuing on new pages
    // as needed; a box is drawn behind each page's part of it. The marker, if
    // any, is painted beside the first line.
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

    void drawLayout(const LaidText &laid, double x, double top, int from, int to)
    {
        m_painter.setPen(Qt::black);
        for (int index = from; index < to; ++index)
            laid.layout->lineAt(index).draw(&m_painter, QPointF(x, top + laid.lineTops[size_t(index)]));
    }

    void drawBox(const BoxStyle &box, double x, double y, double width, double height, bool first, bool last)
    {
        if (box.fill)
            m_painter.fillRect(QRectF(x, y, width, height), *box.fill);
        if (box.border) {
            QPen pen(*box.border, box.borderWidth);
            m_painter.setPen(pen);
            m_painter.drawLine(QPointF(x, y), QPointF(x, y + height));
            m_painter.drawLine(QPointF(x + width, y), QPointF(x + width, y + height));
            if (first)
                m_painter.drawLine(QPointF(x, y), QPointF(x + width, y));
            if (last)
                m_painter.drawLine(QPointF(x, y + height), QPointF(x + width, y + height));
        }
        if (box.bar)
            m_painter.fillRect(QRectF(x, y, box.barWidth, height), *box.bar);
    }

    // ---- Sections and blocks -------------------------------------------------

    void writeSection(PreparedSection &section)
    {
        if (m_document.sections[m_sectionIndex++].startsOnNewPage)
            pageBreak();
        if (section.title)
            writeHeading(*section.title, section.level == 1 ? m_settings.firstLevelHeadingGap : m_settings.headingGap);
        for (PreparedBlock &block : section.blocks)
            writeBlock(block);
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

    void writeBlock(PreparedBlock &block)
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
            m_painter.setPen(QPen(kRule, kDividerThickness));
            m_painter.drawLine(QPointF(m_page.left, m_y + gap / 2), QPointF(m_page.left + m_page.width, m_y + gap / 2));
            m_y += gap / 2 + kDividerThickness;
            m_pageHasContent = true;
            space(gap);
            break;
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem: {
            const double indent = std::min(kListIndent * std::max(0, block.indent), m_page.width / 2);
            const double textWidth = m_page.width - indent - kListMarkerWidth;
            placeText(block.text, m_page.left + indent + kListMarkerWidth, textWidth, {}, &block.marker, m_page.left + indent);
            space(gap / 2);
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

    // A picture shown more than once is embedded once: the PDF writer shares
    // the drawings of one image object.
    const QImage &imageToDraw(PreparedBlock &block)
    {
        const auto repeated = m_repeatedImages.find(block.imageId);
        if (repeated == m_repeatedImages.end())
            return block.image;
        if (repeated->size() != block.image.size())
            *repeated = block.image;
        return *repeated;
    }

    void writeImage(PreparedBlock &block)
    {
        if (block.image.isNull())
            return;
        const double gap = m_settings.paragraphGap;
        const std::optional<LaidText> &captionText = block.caption;
        const double captionHeight = captionText ? kCaptionGap + captionText->height : 0;
        const QSizeF size = block.imageSize;

        keepTogether(gap + size.height() + captionHeight + gap);
        m_pageHasContent = true; // the space above the image belongs to it
        m_y += gap;
        m_painter.drawImage(QRectF(m_page.left + (m_page.width - size.width()) / 2, m_y, size.width(), size.height()),
                            imageToDraw(block));
        block.image = QImage(); // painted and embedded: its pixels are no longer needed
        m_y += size.height();
        if (captionText) {
            m_y += kCaptionGap;
            m_painter.setPen(kMutedText);
            for (int index = 0; index < captionText->layout->lineCount(); ++index)
                captionText->layout->lineAt(index).draw(&m_painter, QPointF(m_page.left, m_y + captionText->lineTops[size_t(index)]));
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
                m_painter.fillRect(QRectF(m_page.left, top, columnWidth * double(cells.size()), rowHeight), kBoxFill);
            for (size_t cell = 0; cell < cells.size(); ++cell) {
                const LaidText &laid = cells[cell];
                if (next[cell] < laid.layout->lineCount())
                    drawLayout(laid, m_page.left + double(cell) * columnWidth + kCellPadding,
                               top + kCellPadding - laid.lineTops[size_t(next[cell])], next[cell], last[cell]);
            }
            m_painter.setPen(QPen(kRule, kTableLine));
            m_painter.setBrush(Qt::NoBrush);
            for (size_t cell = 0; cell < cells.size(); ++cell)
                m_painter.drawRect(QRectF(m_page.left + double(cell) * columnWidth, top, columnWidth, rowHeight));
            m_y = top + rowHeight;
            m_pageHasContent = true;
            if (done)
                return;
            next = last;
            startTextPage();
        }
    }

    const ManuscriptDocument &m_document;
    const QStringList m_families;
    FaceSet m_faces; // the painting thread's own, for page numbers
    const PdfTemplateSettings &m_settings;
    QPdfWriter m_writer;
    QPainter m_painter;
    QThreadPool &m_pool;
    const WorkProgress &m_progress;
    PageGeometry m_page;
    QHash<qint64, QImage> m_repeatedImages;
    std::future<std::pair<QImage, QSize>> m_cover;
    std::deque<std::future<PreparedSection>> m_pending;
    size_t m_sectionIndex = 0;
    double m_y = 0;
    int m_pageNumber = 0;
    bool m_textPageStarted = false;
    bool m_pageHasContent = false;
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
                                         const WorkProgress &progress)
{
    const RegisteredFaces faces({&regularFont, &boldFont, &italicFont, &boldItalicFont, &symbolFont});
    // The PDF writer appends to one byte array page by page; reserved for about
    // the final size, a long book is not reallocated and copied as it grows.
    qsizetype expected = 1 << 20;
    for (const ManuscriptSection &section : document.sections)
        expected += (section.text.size() + section.title.size()) * 8;
    for (const auto &[id, image] : document.images)
        expected += image.data.size() * 2;
    if (document.cover)
        expected += document.cover->data.size() * 2;
    QByteArray bytes;
    bytes.reserve(expected);
    adviseHugePages(bytes.data(), bytes.capacity());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Workers lay out and decode ahead of the painting. The pool outlives
        // the writer: fonts used on a worker keep their engines in that
        // thread's cache until the thread ends.
        QThreadPool pool;
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        pool.setExpiryTimeout(-1);
        PdfBookWriter writer(document, faces, kPdfTemplates[std::clamp(int(manuscriptTemplate), 0, 2)], pageSize, &buffer,
                             pool, progress);
        writer.write();
    }
    buffer.close();
    bytes.squeeze();
    if (bytes.isEmpty())
        throw StateError(QStringLiteral("The PDF could not be written."));
    return bytes;
}

} // namespace zembra
