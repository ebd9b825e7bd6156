/*
 * Measures and paints the blocks embedded in a rich text document: dividers, highlighted notes,
 * images and tables. The text layout asks intrinsicSize() for the room a block takes and later has
 * drawObject() paint into it; both read the embed from the character format and hand it to
 * sizeOf() or draw(). These two work out their geometry separately from the same constants, fonts
 * and helpers, so a change to one must be matched in the other or content is cut off or leaves
 * gaps. Decoded pictures are shared through _loaded, keyed by image id.
 */
#include "features/editor/visual/block_embed_views.h"

#include "data/store/repositories/project_images_repository.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "features/editor/rich/zembra_rich_document_codec.h"
#include "features/editor/visual/rich_text_bridge.h"
#include "l10n/app_localizations.h"
#include "theme/app_icons.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

// Decoding stops at this many megabytes, whatever the file claims.
constexpr int kImageAllocationLimitMb = 256;

// Widths hold one entry per column and heights one per row, cell padding included; width and
// height are their sums, without the space around the table.
struct TableLayout
{
    ManuscriptTable table;
    QList<double> widths;
    QList<double> heights;
    double width = 0;
    double height = 0;
};

QString cellText(const ManuscriptTableCell &cell)
{
    return cell.plainText();
}

// Works in two passes, because a row's height depends on where its text wraps, which needs the
// final column widths. The first row is measured in bold, as draw() paints it.
TableLayout layoutTable(const ManuscriptTable &table, const QFont &font)
{
    TableLayout layout;
    layout.table = table;
    const int columns = table.columnCount();
    QFont bold = font;
    bold.setBold(true);
    layout.widths.fill(BlockEmbedViews::kTableCellMinWidth, columns);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QFontMetricsF metrics(r == 0 ? bold : font);
        for (int c = 0; c < columns && c < table.rows[r].size(); ++c) {
            const double natural = metrics.horizontalAdvance(cellText(table.rows[r][c]))
                + 2 * BlockEmbedViews::kTableCellPaddingX + 1;
            // The widest cell seen so far sets the column, within the fixed limits. Text that
            // needs more than the maximum wraps in the second pass.
            layout.widths[c] = std::clamp(std::max(layout.widths[c], natural), BlockEmbedViews::kTableCellMinWidth,
                                          BlockEmbedViews::kTableCellMaxWidth);
        }
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QFontMetricsF metrics(r == 0 ? bold : font);
        // Starting from one line's height keeps a row of empty cells from collapsing to its
        // padding.
        double rowHeight = metrics.height();
        for (int c = 0; c < columns && c < table.rows[r].size(); ++c) {
            const double inner = layout.widths[c] - 2 * BlockEmbedViews::kTableCellPaddingX;
            // The huge height leaves only the width to limit the text, so the bounds give its full
            // wrapped height.
            const QRectF bounds = metrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap,
                                                       cellText(table.rows[r][c]));
            rowHeight = std::max(rowHeight, bounds.height());
        }
        layout.heights.append(rowHeight + 2 * BlockEmbedViews::kTableCellPaddingY);
    }
    for (double w : layout.widths)
        layout.width += w;
    for (double h : layout.heights)
        layout.height += h;
    return layout;
}

// A column past the end of the alignment list, or one with no alignment set, is aligned left.
Qt::Alignment columnAlignment(const ManuscriptTable &table, int column)
{
    const auto alignment = column < table.columnAlignments.size() ? table.columnAlignments[column] : std::nullopt;
    if (!alignment)
        return Qt::AlignLeft;
    switch (*alignment) {
    case ManuscriptTextAlignment::center: return Qt::AlignHCenter;
    case ManuscriptTextAlignment::right: return Qt::AlignRight;
    case ManuscriptTextAlignment::justify: return Qt::AlignJustify;
    case ManuscriptTextAlignment::left: break;
    }
    return Qt::AlignLeft;
}

QFont largeBody(const QFont &body)
{
    QFont font = body;
    if (body.pixelSize() > 0)
        font.setPixelSize(int(std::lround(body.pixelSize() * 1.1)));
    else
        font.setPointSizeF(body.pointSizeF() * 1.1);
    return font;
}

} // namespace

BlockEmbedViews::BlockEmbedViews(QObject *parent) : QObject(parent) {}

void BlockEmbedViews::setImages(ProjectImagesRepository *images)
{
    // Ids belong to one repository, so pictures loaded from another must not be found under the
    // same id. Setting the same repository again keeps them.
    if (_images != images)
        _loaded.clear();
    _images = images;
}

// A format that carries no embed gives an invalid size, and drawObject() paints nothing for it.
QSizeF BlockEmbedViews::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const auto embed = RichTextBridge::embedOf(format.toCharFormat());
    return embed ? sizeOf(*embed) : QSizeF();
}

void BlockEmbedViews::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                 const QTextFormat &format)
{
    if (const auto embed = RichTextBridge::embedOf(format.toCharFormat()))
        draw(*painter, rect, *embed);
}

QString BlockEmbedViews::importantText(const RichEmbed &embed)
{
    return ecma::trim(ManuscriptFormatting::toContentText(embed.data));
}

// Loads an image once and keeps the outcome, failures included, so repeated layout and painting do
// not read it again while the entry stays. The reference points into _loaded; callers that hold it
// while asking for the caption look up the same id, which finds the entry and inserts nothing.
const BlockEmbedViews::LoadedImage &BlockEmbedViews::image(qint64 id)
{
    auto it = _loaded.find(id);
    if (it != _loaded.end())
        return *it;
    LoadedImage loaded;
    try {
        loaded.asset = _images ? _images->getImage(id) : std::nullopt;
    } catch (const std::exception &) {
        loaded.asset.reset(); // a read that fails shows the image as unavailable
    }
    if (loaded.asset) {
        // The buffer reads the asset's bytes in place, so they may be cleared only after the
        // picture is decoded.
        QBuffer buffer(&loaded.asset->data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the file, so the size used for layout is that of the
        // upright picture.
        reader.setAutoTransform(true);
        reader.setAllocationLimit(kImageAllocationLimitMb);
        // Data that cannot be decoded, or that passes the allocation limit, gives a null picture.
        // The asset is still kept, and sizeOf() and draw() fall back to the notice.
        loaded.picture = reader.read();
        loaded.asset->data.clear(); // the decoded picture is what is kept
        loaded.asset->thumbnail.clear();
    }
    return *_loaded.insert(id, loaded);
}

// The embed's own caption wins, then the one stored with the image, then the alternative text.
// Blank ones are passed over, and an empty result means no caption line. The image is looked up
// only when the embed has no caption of its own.
QString BlockEmbedViews::imageCaption(const RichEmbed &embed)
{
    const ZembraImageEmbed imageEmbed(embed);
    if (const auto caption = imageEmbed.caption(); caption && !ecma::isBlank(*caption))
        return ecma::trim(*caption);
    if (const auto id = imageEmbed.imageId()) {
        const LoadedImage &loaded = image(*id);
        if (loaded.asset && loaded.asset->caption && !ecma::isBlank(*loaded.asset->caption))
            return ecma::trim(*loaded.asset->caption);
    }
    if (const auto alt = imageEmbed.altText(); alt && !ecma::isBlank(*alt))
        return ecma::trim(*alt);
    return {};
}

// Blocks that show something claim the full width, even if their content is narrower, so each
// stands on a line of its own. An unknown type takes no room.
QSizeF BlockEmbedViews::sizeOf(const RichEmbed &embed)
{
    const double width = std::max(40.0, _width);
    if (embed.type == ZembraDividerEmbed::kType)
        return {width, 2 * kDividerSpace + 1};
    if (embed.type == ZembraImportantEmbed::kType) {
        const QFontMetricsF metrics(largeBody(_look.bodyFont));
        double textWidth = width - 2 * kImportantPaddingX - kImportantBorder - kImportantIconSize - kImportantIconGap;
        // The edit button takes its room from the text only when editing, so the same note may
        // wrap differently when read only. draw() narrows its text rectangle in the same way.
        if (!_readOnly)
            textWidth -= kEditButtonSize;
        // In a narrow view the subtractions can leave less than nothing, so the text is measured
        // at no less than 20.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(20.0, textWidth), 1e6), Qt::TextWordWrap,
                                                   importantText(embed));
        // The text gets a fifth more than its measured height, 100 becoming 120, and a short note
        // is still tall enough for the icon.
        const double inner = std::max(bounds.height() * 1.2, kImportantIconSize);
        return {width, 2 * kImportantMargin + 2 * kImportantPaddingY + inner};
    }
    if (embed.type == ZembraImageEmbed::kType) {
        const auto id = ZembraImageEmbed(embed).imageId();
        // Without a repository or an id the block vanishes, whereas an id whose picture cannot be
        // shown keeps room for the notice that draw() puts there.
        if (!_images || !id)
            return {0, 0};
        const LoadedImage &loaded = image(*id);
        if (loaded.picture.isNull())
            return {width, 2 * kImageSpace + kImageMissingHeight};
        QSizeF picture = QSizeF(loaded.picture.size()).scaled(QSizeF(width, kImageMaxHeight), Qt::KeepAspectRatio);
        // Scaling to fit also enlarges small pictures, so those go back to their own size. At
        // width 600, with the height limit not reached, 1200 by 600 shrinks to 600 by 300, while
        // 100 by 50 stays as it is.
        if (picture.width() > loaded.picture.width())
            picture = loaded.picture.size();
        double height = 2 * kImageSpace + picture.height();
        // Room for a single line is added, and draw() paints the caption without wrapping, in the
        // same italic font.
        if (!imageCaption(embed).isEmpty()) {
            QFont italic = _look.bodyFont;
            italic.setItalic(true);
            height += kImageCaptionGap + QFontMetricsF(italic).height();
        }
        return {width, height};
    }
    if (embed.type == ZembraTableEmbed::kType) {
        const auto table = ZembraRichDocumentCodec::tableFromEmbed(embed);
        // draw() makes the same test, so a table that cannot be read or has no rows takes no room
        // and paints nothing.
        if (!table || table->rows.isEmpty())
            return {0, 0};
        const TableLayout layout = layoutTable(*table, _look.bodyFont);
        return {width, 2 * kTableSpace + layout.height};
    }
    return {0, 0};
}

// The result is in the coordinates of rect, which must be the block's whole rectangle, outer space
// included. Only notes and tables have a button, and none has one when read only.
std::optional<QRectF> BlockEmbedViews::editButtonRect(const RichEmbed &embed, const QRectF &rect) const
{
    if (_readOnly)
        return std::nullopt;
    if (embed.type == ZembraImportantEmbed::kType) {
        return QRectF(rect.right() - kImportantPaddingX / 2 - kEditButtonSize,
                      rect.top() + kImportantMargin + kImportantPaddingY / 2, kEditButtonSize, kEditButtonSize);
    }
    if (embed.type == ZembraTableEmbed::kType) {
        // Inside the table's top right corner.
        const auto table = ZembraRichDocumentCodec::tableFromEmbed(embed);
        // A table wider than the block is clipped when painted, so the button keeps to the visible
        // edge. In a block 600 wide, a 300 wide table has it end at 298, a 900 wide one at 598.
        const double width = table ? std::min(layoutTable(*table, _look.bodyFont).width, rect.width()) : rect.width();
        return QRectF(rect.left() + width - 2 - kEditButtonSize, rect.top() + kTableSpace + 2, kEditButtonSize,
                      kEditButtonSize);
    }
    return std::nullopt;
}

void BlockEmbedViews::draw(QPainter &painter, const QRectF &rect, const RichEmbed &embed)
{
    // The painter belongs to the caller, so its pen, font, hints and clip are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto drawEditButton = [&](const QRectF &button) {
        QColor background = _look.surface;
        background.setAlphaF(0.92f);
        QPainterPath path;
        path.addRoundedRect(button, 4, 4);
        painter.fillPath(path, background);
        painter.setFont(app_icons::font(19));
        painter.setPen(_look.muted);
        // If the icon font has no such name, only the button's background is painted. The code
        // point goes through UCS-4 because it may need more than one 16-bit unit.
        const auto glyph = app_icons::codePoint(u"edit");
        if (glyph)
            painter.drawText(button, Qt::AlignCenter, QString::fromUcs4(&*glyph, 1));
    };
    if (embed.type == ZembraDividerEmbed::kType) {
        painter.setPen(QPen(_look.outline, 1));
        // The half pixel centres the one pixel pen in the row that sizeOf() reserves between the
        // two spaces, so the line stays sharp when the block starts on a whole pixel.
        const double y = rect.top() + kDividerSpace + 0.5;
        painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    } else if (embed.type == ZembraImportantEmbed::kType) {
        const QRectF box = rect.adjusted(0, kImportantMargin, 0, -kImportantMargin);
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        painter.fillPath(path, _look.raisedSurface);
        painter.save();
        // Clipping to the rounded box makes the border strip follow its corners. The inner restore
        // lifts the clip before the icon and text are painted.
        painter.setClipPath(path);
        painter.fillRect(QRectF(box.left(), box.top(), kImportantBorder, box.height()), _look.primary);
        painter.restore();
        const QRectF inner = box.adjusted(kImportantBorder + kImportantPaddingX, kImportantPaddingY,
                                          -kImportantPaddingX, -kImportantPaddingY);
        painter.setFont(app_icons::font(int(kImportantIconSize)));
        painter.setPen(_look.primary);
        if (const auto glyph = app_icons::codePoint(u"priority_high"))
            painter.drawText(QRectF(inner.left(), inner.top(), kImportantIconSize, kImportantIconSize),
                             Qt::AlignCenter, QString::fromUcs4(&*glyph, 1));
        QRectF textRect = inner.adjusted(kImportantIconSize + kImportantIconGap, 0, 0, 0);
        if (!_readOnly)
            textRect.adjust(0, 0, -kEditButtonSize, 0);
        painter.setFont(largeBody(_look.bodyFont));
        painter.setPen(_look.text);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, importantText(embed));
        if (const auto button = editButtonRect(embed, rect))
            drawEditButton(*button);
    } else if (embed.type == ZembraImageEmbed::kType) {
        const auto id = ZembraImageEmbed(embed).imageId();
        if (_images && id) {
            const LoadedImage &loaded = image(*id);
            const QRectF area = rect.adjusted(0, kImageSpace, 0, -kImageSpace);
            if (loaded.picture.isNull()) {
                painter.setPen(_look.muted);
                painter.setFont(_look.bodyFont);
                painter.drawText(area, Qt::AlignCenter,
                                 uiTemplate(QStringLiteral("Image {id} is unavailable"),
                                            {{QStringLiteral("id"), QString::number(*id)}}));
            } else {
                QSizeF picture = QSizeF(loaded.picture.size()).scaled(QSizeF(area.width(), kImageMaxHeight),
                                                                      Qt::KeepAspectRatio);
                // The same cap as in sizeOf(); without it a small picture would be painted larger
                // than the room reserved and run over its caption.
                if (picture.width() > loaded.picture.width())
                    picture = loaded.picture.size();
                // Centred across the block but placed at the top, so the caption can follow
                // directly below.
                const QRectF target(area.left() + (area.width() - picture.width()) / 2, area.top(), picture.width(),
                                    picture.height());
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(target, loaded.picture);
                const QString caption = imageCaption(embed);
                if (!caption.isEmpty()) {
                    QFont italic = _look.bodyFont;
                    italic.setItalic(true);
                    painter.setFont(italic);
                    painter.setPen(_look.muted);
                    painter.drawText(QRectF(area.left(), target.bottom() + kImageCaptionGap, area.width(),
                                            QFontMetricsF(italic).height()),
                                     Qt::AlignHCenter | Qt::AlignTop, caption);
                }
            }
        }
    } else if (embed.type == ZembraTableEmbed::kType) {
        const auto table = ZembraRichDocumentCodec::tableFromEmbed(embed);
        if (table && !table->rows.isEmpty()) {
            const TableLayout layout = layoutTable(*table, _look.bodyFont);
            QFont bold = _look.bodyFont;
            bold.setBold(true);
            double y = rect.top() + kTableSpace;
            painter.save();
            // sizeOf() reports the block's width, not the table's, so columns past the right edge
            // are cut off here instead of painting outside the block.
            painter.setClipRect(rect);
            for (qsizetype r = 0; r < table->rows.size(); ++r) {
                double x = rect.left();
                // Runs over the table's columns and not the row's cells, so a short row is filled
                // up with empty bordered cells.
                for (int c = 0; c < layout.widths.size(); ++c) {
                    const QRectF cell(x, y, layout.widths[c], layout.heights[r]);
                    // The heading row's ground goes down before the outline, which it would
                    // otherwise cover.
                    if (r == 0)
                        painter.fillRect(cell, _look.raisedSurface);
                    painter.setPen(QPen(_look.outline, 1));
                    painter.drawRect(cell);
                    painter.setFont(r == 0 ? bold : _look.bodyFont);
                    painter.setPen(_look.text);
                    const QString text = c < table->rows[r].size() ? cellText(table->rows[r][c]) : QString();
                    painter.drawText(cell.adjusted(kTableCellPaddingX, kTableCellPaddingY, -kTableCellPaddingX,
                                                   -kTableCellPaddingY),
                                     static_cast<int>((columnAlignment(*table, c) | Qt::AlignTop).toInt())
                                         | Qt::TextWordWrap,
                                     text);
                    x += layout.widths[c];
                }
                y += layout.heights[r];
            }
            painter.restore();
            // Painted last, after the clip is lifted, so the button lies on top of the cells.
            if (const auto button = editButtonRect(embed, rect))
                drawEditButton(*button);
        }
    }
    painter.restore();
}

// Gives the text that stands for a block outside the view. An image uses only what the embed
// itself carries, as written, and does not load the stored caption. Dividers and unknown types
// keep the object character, while an unreadable table gives an empty string.
QString BlockEmbedViews::plainText(const RichEmbed &embed) const
{
    if (embed.type == ZembraImportantEmbed::kType)
        return importantText(embed);
    if (embed.type == ZembraImageEmbed::kType) {
        const ZembraImageEmbed image(embed);
        if (const auto caption = image.caption(); caption && !caption->isEmpty())
            return *caption;
        if (const auto alt = image.altText(); alt && !alt->isEmpty())
            return *alt;
        return QStringLiteral("Image");
    }
    if (embed.type == ZembraTableEmbed::kType) {
        const auto table = ZembraRichDocumentCodec::tableFromEmbed(embed);
        return table ? table->plainText() : QString();
    }
    return QString(RichDocument::kObjectCharacter);
}

} // namespace zembra
