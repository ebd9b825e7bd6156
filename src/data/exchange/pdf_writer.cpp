// The PDF writer: an optional full-bleed cover page, then the sections flowing
// over numbered pages. Each block is laid out with QTextLayout in the four
// Noto Sans faces and painted through QPdfWriter, which embeds the faces as
// TrueType subsets and turns anchors into link annotations; the paging
// (breaks, boxes continued over pages, page numbers) is done here.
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
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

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

// The four faces registered with the font database for the length of one
// export, under the family name their bytes declare.
class RegisteredFaces
{
public:
    RegisteredFaces(const std::array<const QByteArray *, 4> &faces)
    {
        for (const QByteArray *bytes : faces) {
            const int id = QFontDatabase::addApplicationFontFromData(*bytes);
            if (id < 0)
                throw FormatError(QStringLiteral("The PDF fonts could not be loaded."));
            m_ids.push_back(id);
            if (m_family.isEmpty())
                m_family = QFontDatabase::applicationFontFamilies(id).value(0);
        }
    }
    ~RegisteredFaces()
    {
        for (const int id : m_ids)
            QFontDatabase::removeApplicationFont(id);
    }
    RegisteredFaces(const RegisteredFaces &) = delete;
    RegisteredFaces &operator=(const RegisteredFaces &) = delete;

    QFont font(Face face, double size) const
    {
        QFont font(m_family);
        font.setPointSizeF(size);
        font.setBold(face == bold || face == boldItalic);
        font.setItalic(face == italic || face == boldItalic);
        font.setHintingPreference(QFont::PreferNoHinting);
        // No shaping for scripts that need none: ligature glyphs (fi, fl)
        // would otherwise come back as U+FB01 and the like when a reader
        // searches or copies the text, and unshaped layout is much faster.
        // Scripts that need shaping are still shaped.
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

private:
    std::vector<int> m_ids;
    QString m_family;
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

class PdfBookWriter
{
public:
    PdfBookWriter(const ManuscriptDocument &document, const RegisteredFaces &faces,
                  const PdfTemplateSettings &settings, ManuscriptPageSize pageSize, QIODevice *out)
        : m_document(document), m_faces(faces), m_settings(settings), m_writer(out)
    {
        m_writer.setResolution(72);
        m_writer.setTitle(exporttext::xmlSafe(document.title));
        m_writer.setCreator(QStringLiteral("Zembra"));
        const QPageSize size(pageSize == ManuscriptPageSize::a5 ? QPageSize::A5 : QPageSize::A4);
        m_writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        const QSizeF points = size.size(QPageSize::Point);
        m_pageWidth = points.width();
        m_pageHeight = points.height();
        m_left = settings.horizontalMargin;
        m_width = m_pageWidth - 2 * settings.horizontalMargin;
        m_top = settings.verticalMargin;
        m_bottom = m_pageHeight - settings.verticalMargin;
    }

    void write()
    {
        if (!m_painter.begin(&m_writer))
            throw StateError(QStringLiteral("The PDF could not be started."));
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        if (m_document.cover)
            drawCover(*m_document.cover);
        for (const ManuscriptSection &section : m_document.sections)
            writeSection(section);
        if (m_pageNumber == 0)
            startTextPage(); // an empty book still gives one (numbered) page
        m_painter.end();
    }

private:
    // ---- Pages -----------------------------------------------------------

    void drawCover(const BookImageAsset &cover)
    {
        ++m_pageNumber;
        const QImage image = decodeImageData(cover.data);
        if (image.isNull())
            return;
        // Fill the whole page, keeping proportions; what overflows is cut off.
        const double scale = std::max(m_pageWidth / image.width(), m_pageHeight / image.height());
        const QSizeF shown(m_pageWidth / scale, m_pageHeight / scale);
        const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                            shown.width(), shown.height());
        m_painter.drawImage(QRectF(0, 0, m_pageWidth, m_pageHeight), image, source);
    }

    void startTextPage()
    {
        if (m_pageNumber > 0)
            m_writer.newPage();
        ++m_pageNumber;
        m_textPageStarted = true;
        m_y = m_top;
        m_pageHasContent = false;
        // The page number, centred in the bottom margin.
        QTextLayout number(QString::number(m_pageNumber), m_faces.font(regular, kPageNumberSize), &m_writer);
        number.beginLayout();
        QTextLine line = number.createLine();
        line.setLineWidth(m_pageWidth);
        number.endLayout();
        const double x = (m_pageWidth - line.naturalTextWidth()) / 2;
        const double y = m_bottom + (m_settings.verticalMargin - line.height()) / 2;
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

    double remaining() const { return m_bottom - m_y; }
    double textAreaHeight() const { return m_bottom - m_top; }

    // Moves to a new page unless the height fits on this one (or this page is
    // still empty, where moving would not help).
    void keepTogether(double height)
    {
        ensureTextPage();
        if (height > remaining() + 0.01 && m_pageHasContent)
            startTextPage();
    }

    // ---- Rich text ---------------------------------------------------------

    LaidText layText(const QString &text, const QList<QTextLayout::FormatRange> &formats, const QFont &font,
                     Qt::Alignment alignment, double width) const
    {
        LaidText laid;
        laid.layout = std::make_unique<QTextLayout>(text, font, const_cast<QPdfWriter *>(&m_writer));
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
        return laid;
    }

    // The runs as one text with a format per run. Line feeds become line
    // separators, which break the line inside the paragraph.
    LaidText richText(const QList<ManuscriptTextRun> &runs, double fontSize, Qt::Alignment alignment,
                      std::optional<ManuscriptTextAlignment> own, double width, bool allBold = false,
                      std::optional<Face> baseFace = std::nullopt) const
    {
        if (own)
            alignment = qtAlignment(*own);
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
            QTextCharFormat format;
            format.setFont(m_faces.font(face, fontSize), QTextCharFormat::FontPropertiesAll);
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
        return layText(text, formats, m_faces.font(baseFace.value_or(regular), fontSize), alignment, width);
    }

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
                if (lineBottom + (isLast ? box.bottom : 0) > m_bottom + 0.01 && (last > next || m_pageHasContent))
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

    void writeSection(const ManuscriptSection &section)
    {
        const int level = std::clamp(section.level, 1, 6);
        if (section.startsOnNewPage)
            pageBreak();
        if (section.includeTitle) {
            const bool centred = m_settings.centerFirstLevelHeading && level == 1;
            const LaidText title = richText({ManuscriptTextRun{.text = section.title}}, m_settings.headingSizes[size_t(level - 1)],
                                            centred ? Qt::AlignHCenter : Qt::AlignLeft, std::nullopt, m_width, false, bold);
            writeHeading(title, level == 1 ? m_settings.firstLevelHeadingGap : m_settings.headingGap);
        }
        if (ecma::isBlank(section.text))
            return;
        for (const ManuscriptBlock &block : ManuscriptFormatting::parse(section.text))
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
        placeText(heading, m_left, m_width);
        space(m_settings.headingBottomGap);
    }

    void writeBlock(const ManuscriptBlock &block)
    {
        const double body = m_settings.bodyFontSize;
        const double gap = m_settings.paragraphGap;
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            placeText(richText(block.runs, body, Qt::AlignJustify, block.alignment, m_width), m_left, m_width);
            space(gap);
            break;
        case ManuscriptBlockType::heading: {
            const int level = std::clamp(block.level, 1, 6);
            writeHeading(richText(block.runs, m_settings.headingSizes[size_t(level - 1)], Qt::AlignLeft, block.alignment,
                                  m_width),
                         m_settings.headingGap);
            break;
        }
        case ManuscriptBlockType::quote: {
            const BoxStyle box{.left = 12, .top = 4, .right = 0, .bottom = 4, .bar = kQuoteBar, .barWidth = 2};
            placeText(richText(block.runs, body, Qt::AlignLeft, block.alignment, m_width - 12), m_left, m_width, box);
            space(gap);
            break;
        }
        case ManuscriptBlockType::important: {
            const BoxStyle box{.left = 12, .top = 10, .right = 12, .bottom = 10, .fill = kBoxFill,
                               .border = kBoxBorder, .borderWidth = 0.7};
            placeText(richText(block.runs, body, Qt::AlignLeft, block.alignment, m_width - 24), m_left, m_width, box);
            space(gap);
            break;
        }
        case ManuscriptBlockType::code: {
            const BoxStyle box{.left = 8, .top = 8, .right = 8, .bottom = 8, .fill = kBoxFill};
            placeText(richText(block.runs, body, Qt::AlignLeft, block.alignment, m_width - 16), m_left, m_width, box);
            space(gap);
            break;
        }
        case ManuscriptBlockType::divider:
            keepTogether(kDividerThickness + gap);
            ensureTextPage();
            m_painter.setPen(QPen(kRule, kDividerThickness));
            m_painter.drawLine(QPointF(m_left, m_y + gap / 2), QPointF(m_left + m_width, m_y + gap / 2));
            m_y += gap / 2 + kDividerThickness;
            m_pageHasContent = true;
            space(gap);
            break;
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem: {
            const double indent = std::min(kListIndent * std::max(0, block.indent), m_width / 2);
            const double textWidth = m_width - indent - kListMarkerWidth;
            const QString markerText = block.type == ManuscriptBlockType::unorderedListItem
                                           ? bulletForDepth(block.indent)
                                           : QString::number(block.number.value_or(1)) + u'.';
            const LaidText marker = richText({ManuscriptTextRun{.text = markerText}}, body, Qt::AlignLeft, std::nullopt,
                                             kListMarkerWidth);
            placeText(richText(block.runs, body, Qt::AlignLeft, block.alignment, textWidth),
                      m_left + indent + kListMarkerWidth, textWidth, {}, &marker, m_left + indent);
            space(gap / 2);
            break;
        }
        case ManuscriptBlockType::image:
            writeImage(block);
            break;
        case ManuscriptBlockType::table:
            if (block.table)
                writeTable(*block.table, block.alignment);
            break;
        }
    }

    const QImage *decodedImage(qint64 id, const BookImageAsset &asset)
    {
        auto found = m_images.find(id);
        if (found == m_images.end()) {
            QImage image = decodeImageData(asset.data);
            found = m_images.insert(id, image);
        }
        return found->isNull() ? nullptr : &*found;
    }

    void writeImage(const ManuscriptBlock &block)
    {
        const BookImageAsset *asset = block.imageId ? m_document.findImage(*block.imageId) : nullptr;
        const QImage *image = asset ? decodedImage(*block.imageId, *asset) : nullptr;
        if (!image)
            return;
        const double gap = m_settings.paragraphGap;
        const QString caption = ecma::trim(block.caption ? *block.caption : asset->caption.value_or(QString()));
        std::optional<LaidText> captionText;
        if (!caption.isEmpty()) {
            ManuscriptTextRun run{.text = caption, .italic = true};
            captionText = richText({run}, m_settings.bodyFontSize - 1, Qt::AlignHCenter, std::nullopt, m_width);
        }
        const double captionHeight = captionText ? kCaptionGap + captionText->height : 0;
        // Within the text width, at most 500 pt high, and never taller than a
        // page can hold together with its spaces and caption.
        const double maxHeight = std::max(
            20.0, std::min(kMaxImageHeight, textAreaHeight() - 2 * gap - captionHeight));
        const double scale = std::min({m_width / image->width(), maxHeight / image->height()});
        const QSizeF size(image->width() * scale, image->height() * scale);

        keepTogether(gap + size.height() + captionHeight + gap);
        m_pageHasContent = true; // the space above the image belongs to it
        m_y += gap;
        m_painter.drawImage(QRectF(m_left + (m_width - size.width()) / 2, m_y, size.width(), size.height()), *image);
        m_y += size.height();
        if (captionText) {
            m_y += kCaptionGap;
            m_painter.setPen(kMutedText);
            for (int index = 0; index < captionText->layout->lineCount(); ++index)
                captionText->layout->lineAt(index).draw(&m_painter, QPointF(m_left, m_y + captionText->lineTops[size_t(index)]));
            m_y += captionText->height;
        }
        m_y += gap;
    }

    void writeTable(const ManuscriptTable &table, std::optional<ManuscriptTextAlignment> blockAlignment)
    {
        const int columns = table.columnCount();
        if (table.rows.isEmpty() || columns == 0)
            return;
        const double columnWidth = m_width / columns;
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
            placeTableRow(cells, columnWidth, height + 2 * kCellPadding, header);
        }
        space(m_settings.paragraphGap);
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
            const double available = m_bottom - top - 2 * kCellPadding;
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
                m_painter.fillRect(QRectF(m_left, top, columnWidth * double(cells.size()), rowHeight), kBoxFill);
            for (size_t cell = 0; cell < cells.size(); ++cell) {
                const LaidText &laid = cells[cell];
                if (next[cell] < laid.layout->lineCount())
                    drawLayout(laid, m_left + double(cell) * columnWidth + kCellPadding,
                               top + kCellPadding - laid.lineTops[size_t(next[cell])], next[cell], last[cell]);
            }
            m_painter.setPen(QPen(kRule, kTableLine));
            m_painter.setBrush(Qt::NoBrush);
            for (size_t cell = 0; cell < cells.size(); ++cell)
                m_painter.drawRect(QRectF(m_left + double(cell) * columnWidth, top, columnWidth, rowHeight));
            m_y = top + rowHeight;
            m_pageHasContent = true;
            if (done)
                return;
            next = last;
            startTextPage();
        }
    }

    const ManuscriptDocument &m_document;
    const RegisteredFaces &m_faces;
    const PdfTemplateSettings &m_settings;
    QPdfWriter m_writer;
    QPainter m_painter;
    QHash<qint64, QImage> m_images;
    double m_pageWidth = 0, m_pageHeight = 0;
    double m_left = 0, m_width = 0, m_top = 0, m_bottom = 0;
    double m_y = 0;
    int m_pageNumber = 0;
    bool m_textPageStarted = false;
    bool m_pageHasContent = false;
};

} // namespace

QByteArray ManuscriptExchange::exportPdf(const ManuscriptDocument &document, const QByteArray &regularFont,
                                         const QByteArray &boldFont, const QByteArray &italicFont,
                                         const QByteArray &boldItalicFont, ManuscriptTemplate manuscriptTemplate,
                                         ManuscriptPageSize pageSize)
{
    const RegisteredFaces faces({&regularFont, &boldFont, &italicFont, &boldItalicFont});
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
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        PdfBookWriter writer(document, faces, kPdfTemplates[std::clamp(int(manuscriptTemplate), 0, 2)], pageSize, &buffer);
        writer.write();
    }
    buffer.close();
    bytes.squeeze();
    if (bytes.isEmpty())
        throw StateError(QStringLiteral("The PDF could not be written."));
    return bytes;
}

} // namespace zembra
