/*
 * Measures, paints and hit-tests the cards of the scene board as an item delegate. layout() turns
 * a card's data into a geometry of wrapped lines, tag rectangles and prepared texts, and
 * sizeHint(), paint() and helpEvent() read that geometry from the card model, so they agree on the
 * card's height. paint() takes the prepared texts in the order layout() added them, so the two
 * must change together. The handle and buttons get their places from partRect(), both when they
 * are drawn and when partAt() looks for what is under the pointer.
 */
#include "features/board/scene_board_card.h"

#include "data/util/ecma_whitespace.h"
#include "features/board/scene_board_column.h"
#include "ui_kit/collection_painting.h"
#include "session/book_node_labels.h"
#include "theme/book_node_style.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace zembra {

namespace {

constexpr int iconGap = 10;
constexpr int sectionGap = 8;
constexpr int tagPadding = 6;
constexpr int tagIconGap = 4;
constexpr double tagTintOpacity = 0.10;
constexpr double draggingHandleOpacity = 0.25;
// Character tags share the drafting status's colour, the others the
// revision status's, made readable on the card the same way.
constexpr BookNodeStatus characterTagStatus = BookNodeStatus::drafting;
constexpr BookNodeStatus otherTagStatus = BookNodeStatus::needsRevision;

// layout() and paint() both get their fonts from these functions, so a text is drawn in the font
// it was measured in.
QFont titleFont()
{
    QFont font = textFont(AppTextStyle::titleSmall);
    font.setBold(true);
    return font;
}

QFont metaFont() { return textFont(AppTextStyle::labelSmall); }
QFont summaryFont() { return textFont(AppTextStyle::bodySmall); }
QFont tagFont() { return textFont(AppTextStyle::labelSmall); }

QFont noSummaryFont()
{
    QFont font = summaryFont();
    font.setItalic(true);
    return font;
}

// A line laid out once for painting, without wrapping.
QStaticText preparedLine(const QString &text, const QFont &font)
{
    QStaticText line(text);
    // Without this, Qt would guess the format, and a title with something like a tag in it could
    // be drawn as rich text.
    line.setTextFormat(Qt::PlainText);
    // Prepared for an unscaled painter and this font; if the painter uses another font, Qt has to
    // lay the text out again when drawing.
    line.prepare(QTransform(), font);
    return line;
}

// Draws a prepared line where drawText() would draw it in the rectangle,
// aligned left and centred vertically.
void drawLine(QPainter *painter, const QRect &rect, const QFontMetricsF &metrics, const QStaticText &line)
{
    // drawStaticText() takes the top left corner and not the baseline. In a rectangle 20 high with
    // ascent 12 and descent 4, the text starts 2 below the top.
    const double top = rect.top() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2;
    painter->drawStaticText(QPointF(rect.left(), top), line);
}

int textLeft() { return SceneBoardCard::padding + SceneBoardCard::typeIconSize + iconGap; }

// The title and meta lines leave room for the drag handle on their right; the summary and tags lie
// below it and use innerWidth().
int textWidth()
{
    return SceneBoardCard::width - textLeft() - SceneBoardCard::padding - SceneBoardCard::handleSize;
}

int innerWidth() { return SceneBoardCard::width - 2 * SceneBoardCard::padding; }

QString tagIcon(PlanningItemType type)
{
    switch (type) {
    case PlanningItemType::character: return QStringLiteral("person");
    case PlanningItemType::location: return QStringLiteral("place");
    case PlanningItemType::plotThread: return QStringLiteral("timeline");
    case PlanningItemType::note: return QStringLiteral("sticky_note_2");
    }
    return QString();
}

// The cast is unchecked, so it holds only for indexes that come straight from a
// SceneBoardCardModel, not through a proxy model.
const SceneBoardCardModel *cardModel(const QModelIndex &index)
{
    return static_cast<const SceneBoardCardModel *>(index.model());
}

} // namespace

// Breaks a text into at most maxLines lines, which must be at least 1. With 2, the first line is
// wrapped normally and the second takes all that is left, elided if it is too long. An empty text
// gives no lines, and callers deal with that themselves.
QStringList SceneBoardCard::wrappedLines(const QString &text, const QFont &font, int lineWidth, int maxLines)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QFontMetrics metrics(font);
    // Most titles fit on one line: no layout for them.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= lineWidth)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    // A single word wider than the line is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's length is read, as it decides where this line
        // ends and the next one starts.
        line.setLineWidth(lineWidth);
        if (lines.size() == maxLines - 1) {
            // The last line shown takes the rest of the text, elided.
            QString rest = text.mid(line.textStart());
            // The rest may span several paragraphs but is shown on one line, so its line breaks
            // become spaces.
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, lineWidth);
            break;
        }
        // Drops the space or line break left at the point where the line was wrapped.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Works from top to bottom with y as the running offset. Positions are relative to the card's top
// left corner, so the result holds wherever the card is shown, and paint() adds the real position.
SceneBoardCardGeometry SceneBoardCard::layout(const SceneBoardCardData &card)
{
    // The fonts and their metrics once for the card.
    const QFont title = titleFont();
    const QFont summaryText = summaryFont();
    const QFontMetrics titleMetrics(title);
    const QFontMetrics metaMetrics(metaFont());
    const QFontMetrics summaryMetrics(summaryText);
    SceneBoardCardGeometry geometry;
    geometry.titleLines = wrappedLines(card.node.title, title, textWidth(), titleMaxLines);
    // A card without a title still gets one empty line, so the meta line keeps its usual place
    // below it.
    if (geometry.titleLines.isEmpty())
        geometry.titleLines << QString();
    // The depth counts from 0 and the label from 1: a card of depth 0 reads "Level 1".
    geometry.meta = uiText(nodeTypeLabel(card.node.nodeType)) + QStringLiteral(" · ")
                    + uiText(QStringLiteral("Level")) + QLatin1Char(' ') + QString::number(card.depth + 1);
    const int titleHeight = int(geometry.titleLines.size()) * titleMetrics.height() + metaMetrics.height();
    // The top block is as high as the tallest of the type icon, the handle, and the title with its
    // meta line.
    int y = padding + std::max(typeIconSize, std::max(handleSize, titleHeight)) + sectionGap;

    geometry.summaryTop = y;
    // A summary of nothing but white space becomes empty here and is shown as "No summary".
    const QString summary = ecma::trim(card.node.summary.value_or(QString()));
    geometry.summaryLines = wrappedLines(summary, summaryText, innerWidth(), summaryMaxLines);
    // At least one line is counted, because the "No summary" text takes the place of a missing
    // summary.
    y += std::max<int>(1, int(geometry.summaryLines.size())) * summaryMetrics.height();

    if (!card.tags.empty() || card.hiddenTags > 0) {
        y += sectionGap;
        const QFontMetrics metrics(tagFont());
        int x = 0;
        const auto place = [&](SceneBoardCardGeometry::Tag tag, int tagWidth) {
            // Tags flow in rows. If the inner width were 200, a tag 80 wide at x 130 would end at
            // 210 and so move to x 0 of the next row. The first test keeps a tag too wide for a
            // row from leaving an empty row above it.
            if (x > 0 && x + tagWidth > innerWidth()) {
                x = 0;
                y += tagHeight + tagGap;
            }
            tag.rect = QRect(padding + x, y, tagWidth, tagHeight);
            geometry.tags.push_back(std::move(tag));
            x += tagWidth + tagGap;
        };
        for (const PlanningItem &item : card.tags) {
            // The space for the name is what padding and icon leave of the widest tag allowed. A
            // long name is elided to fit it, while a short one makes a narrower tag.
            const int room = std::min(tagMaxWidth, innerWidth()) - 2 * tagPadding - tagIconSize - tagIconGap;
            const QString name = metrics.elidedText(item.name, Qt::ElideRight, room);
            const int tagWidth = 2 * tagPadding + tagIconSize + tagIconGap + metrics.horizontalAdvance(name);
            place({{}, tagIcon(item.type), name, item.type == PlanningItemType::character, false}, tagWidth);
        }
        // Tags that are not listed are summed up in a last chip without an icon, such as "+3".
        if (card.hiddenTags > 0) {
            const QString more = QStringLiteral("+") + QString::number(card.hiddenTags);
            place({{}, QString(), more, false, true}, 2 * tagPadding + metrics.horizontalAdvance(more));
        }
        // place() adds a row's height only when it starts another row, so the last row is added
        // here.
        y += tagHeight;
    }
    geometry.bottomRowTop = y + sectionGap / 2;
    geometry.height = geometry.bottomRowTop + buttonSize + sectionGap / 2;
    // The order is fixed: title lines, meta line, summary lines or the "No summary" text, then
    // tags. paint() steps through the list without checking what each entry is.
    for (const QString &line : geometry.titleLines)
        geometry.prepared.push_back(preparedLine(line, title));
    geometry.prepared.push_back(preparedLine(geometry.meta, metaFont()));
    if (geometry.summaryLines.isEmpty())
        geometry.prepared.push_back(preparedLine(uiText(QStringLiteral("No summary")), noSummaryFont()));
    for (const QString &line : geometry.summaryLines)
        geometry.prepared.push_back(preparedLine(line, summaryText));
    for (const SceneBoardCardGeometry::Tag &tag : geometry.tags)
        geometry.prepared.push_back(preparedLine(tag.text, tagFont()));
    return geometry;
}

QRect SceneBoardCard::partRect(const QRect &card, Part part)
{
    // QRect::bottom() is the last pixel inside, hence the 1. For a card 200 high at top 0 with
    // buttons of 28, this gives 199 - 4 - 28 + 1 = 168, the same as bottomRowTop in layout().
    const int bottom = card.bottom() - sectionGap / 2 - buttonSize + 1;
    switch (part) {
    case Part::handle:
        return QRect(card.right() - padding / 2 - handleSize + 1, card.top() + padding / 2, handleSize, handleSize);
    case Part::open: return QRect(card.right() - padding / 2 - buttonSize + 1, bottom, buttonSize, buttonSize);
    // Edit sits directly to the left of the open button, two button widths in from the same right
    // edge.
    case Part::edit: return QRect(card.right() - padding / 2 - 2 * buttonSize + 1, bottom, buttonSize, buttonSize);
    case Part::excluded: return QRect(card.left() + padding - 4, bottom, buttonSize, buttonSize);
    case Part::card: break;
    }
    return card;
}

// The first part that contains the point wins, and a point on none of them belongs to the card.
// The excluded mark counts only when `excluded` is set, since paint() draws it only then.
SceneBoardCard::Part SceneBoardCard::partAt(const QRect &card, const QPoint &point, bool excluded)
{
    for (const Part part : {Part::handle, Part::edit, Part::open, Part::excluded}) {
        if ((part != Part::excluded || excluded) && partRect(card, part).contains(point))
            return part;
    }
    return Part::card;
}

// Gives the English text, which helpEvent() passes through uiText(). The card itself has none, and
// the empty string tells helpEvent() to show no tooltip.
QString SceneBoardCard::tooltipOf(Part part)
{
    switch (part) {
    case Part::handle: return QString::fromUtf8(uiKey("Drag to change status"));
    case Part::edit: return QString::fromUtf8(uiKey("Edit card"));
    case Part::open: return QString::fromUtf8(uiKey("Open in editor"));
    case Part::excluded: return QString::fromUtf8(uiKey("Excluded from export"));
    case Part::card: break;
    }
    return QString();
}

QSize SceneBoardCard::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The row is higher than the card by the gap to the next one, so paint() and helpEvent() build
    // the card's rectangle from the geometry and not from the whole row.
    return QSize(width, cardModel(index)->geometry(index.row()).height + spacingBelow);
}

void SceneBoardCard::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SceneBoardCardModel *model = cardModel(index);
    const SceneBoardCardData &card = model->card(index.row());
    const SceneBoardCardGeometry &geometry = model->geometry(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect(option.rect.left(), option.rect.top(), width, geometry.height);
    const QColor surface = collection_paint::color(ColorRole::surface);
    const QColor onSurface = collection_paint::color(ColorRole::onSurface);
    const QColor muted = collection_paint::color(ColorRole::onSurfaceVariant);
    const QColor primary = collection_paint::color(ColorRole::primary);
    QColor fill = surface;
    if (option.state.testFlag(QStyle::State_MouseOver))
        fill = compositeOver(onSurface, 0.04, surface);
    painter->setPen(QPen(collection_paint::color(ColorRole::outlineVariant), 1));
    painter->setBrush(fill);
    // Moving the edges in by half a pixel centres the 1 pixel pen on whole pixels, which keeps the
    // border sharp and inside the card.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);

    const int left = rect.left();
    const int top = rect.top();
    painter->drawPixmap(left + padding, top + padding,
                        collection_paint::icon(nodeTypeIcon(card.node.nodeType, BookNodeIconSet::sceneBoard), typeIconSize, primary));
    // The fonts the texts were laid out in, and their metrics, once per paint.
    const QFont title = titleFont();
    const QFont meta = metaFont();
    const QFont summaryText = summaryFont();
    const QFont noSummary = noSummaryFont();
    const QFont tagText = tagFont();
    const QFontMetrics titleMetrics(title);
    const QFontMetrics metaMetrics(meta);
    const QFontMetrics summaryMetrics(summaryText);
    // Each text drawn below must take exactly one entry; a text skipped or added here alone would
    // shift all that follow and could run past the end.
    auto text = geometry.prepared.begin();
    int y = top + padding;
    painter->setFont(title);
    painter->setPen(onSurface);
    for (qsizetype i = 0; i < geometry.titleLines.size(); ++i) {
        drawLine(painter, QRect(left + textLeft(), y, textWidth(), titleMetrics.height()), QFontMetricsF(title),
                 *text++);
        y += titleMetrics.height();
    }
    painter->setFont(meta);
    painter->setPen(muted);
    drawLine(painter, QRect(left + textLeft(), y, textWidth(), metaMetrics.height()), QFontMetricsF(meta), *text++);

    const QRect handle = partRect(rect, Part::handle);
    // The handle of the card being dragged is faded and gets another icon; the opacity is set back
    // right after it so that the rest is drawn in full.
    painter->setOpacity(model->draggedNodeId() == card.node.id ? draggingHandleOpacity : 1.0);
    // The centre of an even-sized QRect is rounded down, which the 1 makes up for. If the handle
    // spanned 24 pixels from x 100, its centre would be 111 and the icon would start at 102, with
    // 2 pixels free on each side.
    painter->drawPixmap(handle.center().x() - 10 + 1, handle.center().y() - 10 + 1,
                        collection_paint::icon(model->draggedNodeId() == card.node.id ? QStringLiteral("drag_handle")
                                                                                       : QStringLiteral("drag_indicator"),
                                               20, muted));
    painter->setOpacity(1.0);

    y = top + geometry.summaryTop;
    if (geometry.summaryLines.isEmpty()) {
        painter->setFont(noSummary);
        painter->setPen(muted);
        drawLine(painter, QRect(left + padding, y, innerWidth(), summaryMetrics.height()), QFontMetricsF(noSummary),
                 *text++);
    } else {
        painter->setFont(summaryText);
        painter->setPen(onSurface);
        const QFontMetricsF metrics(summaryText);
        for (qsizetype i = 0; i < geometry.summaryLines.size(); ++i) {
            drawLine(painter, QRect(left + padding, y, innerWidth(), summaryMetrics.height()), metrics, *text++);
            y += summaryMetrics.height();
        }
    }

    painter->setFont(tagText);
    const QFontMetricsF tagMetrics(tagText);
    for (const SceneBoardCardGeometry::Tag &tag : geometry.tags) {
        const QRect tagRect = tag.rect.translated(left, top);
        const BookNodeStatus look = tag.character ? characterTagStatus : otherTagStatus;
        // The tint is laid over the plain surface colour and not over the hover fill, so chips
        // look the same while the pointer is on the card.
        const QColor chipFill = tag.more ? collection_paint::color(ColorRole::surfaceContainerHighest)
                                         : compositeOver(bookNodeStatusBaseColor(look), tagTintOpacity, surface);
        // The chip's words are read against its tinted fill, not the card.
        const QColor shown = tag.more ? onSurface : bookNodeStatusForeground(look, chipFill, onSurface);
        painter->setPen(Qt::NoPen);
        painter->setBrush(chipFill);
        painter->drawRoundedRect(tagRect, tagRadius, tagRadius);
        int x = tagRect.left() + tagPadding;
        // Only the chip that sums up the hidden tags comes without an icon for the known types,
        // and its text then starts right after the padding.
        if (!tag.icon.isEmpty()) {
            painter->drawPixmap(x, tagRect.center().y() - tagIconSize / 2 + 1,
                                collection_paint::icon(tag.icon, tagIconSize, shown));
            x += tagIconSize + tagIconGap;
        }
        painter->setPen(shown);
        drawLine(painter, QRect(x, tagRect.top(), tagRect.right() - x, tagRect.height()), tagMetrics, *text++);
    }

    // The same condition is passed to partAt() in helpEvent(), so the tooltip appears only where
    // the mark is drawn.
    if (!card.node.includeInExport) {
        const QRect excluded = partRect(rect, Part::excluded);
        painter->drawPixmap(excluded.center().x() - 9, excluded.center().y() - 9,
                            collection_paint::icon(QStringLiteral("visibility_off"), 18, muted));
    }
    for (const auto &[part, icon] : {std::pair{Part::edit, "edit"}, std::pair{Part::open, "open_in_new"}}) {
        const QRect button = partRect(rect, part);
        painter->drawPixmap(button.center().x() - 9, button.center().y() - 9,
                            collection_paint::icon(QString::fromLatin1(icon), 18, muted));
    }
    painter->restore();
}

// The picture carried by the pointer shows only the icon and title. It has its own width, so the
// title is wrapped afresh and the stored geometry is not used.
QPixmap SceneBoardCard::dragPreview(const BookNode &node, qreal devicePixelRatio)
{
    const QStringList lines = wrappedLines(node.title, titleFont(), dragPreviewWidth - textLeft() - padding, titleMaxLines);
    const int lineHeight = QFontMetrics(titleFont()).height();
    // The icon sets the least height, which also covers a node without a title, where there are no
    // lines at all.
    const int height = std::max(typeIconSize, int(lines.size()) * lineHeight) + 2 * padding;
    // The pixmap is sized in device pixels, while the drawing below stays in logical ones: at a
    // ratio of 2, a preview of 200 by 60 gets 400 by 120 pixels.
    QPixmap pixmap(QSize(dragPreviewWidth, height) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, and the corners outside the rounded frame are never
    // painted over.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(collection_paint::color(ColorRole::outline), 1));
    painter.setBrush(collection_paint::color(ColorRole::surfaceContainerHigh));
    painter.drawRoundedRect(QRectF(0.5, 0.5, dragPreviewWidth - 1, height - 1), cornerRadius, cornerRadius);
    painter.drawPixmap(padding, padding,
                       collection_paint::icon(nodeTypeIcon(node.nodeType, BookNodeIconSet::sceneBoard), typeIconSize,
                                              collection_paint::color(ColorRole::primary)));
    painter.setFont(titleFont());
    painter.setPen(collection_paint::color(ColorRole::onSurface));
    int y = padding;
    for (const QString &line : lines) {
        painter.drawText(QRect(textLeft(), y, dragPreviewWidth - textLeft() - padding, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    return pixmap;
}

bool SceneBoardCard::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // The pointer may rest on the column's empty space below its last card,
    // where no card is: that shows no tooltip.
    const auto *model = qobject_cast<const SceneBoardCardModel *>(index.model());
    // This has to come before the geometry is read, as an invalid index has no model and no row to
    // ask for.
    if (event->type() != QEvent::ToolTip || !index.isValid() || !model)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QRect rect(option.rect.topLeft(), QSize(width, model->geometry(index.row()).height));
    const QString tip = tooltipOf(partAt(rect, event->pos(), !model->card(index.row()).node.includeInExport));
    // Over the plain card, a tooltip still open from a button or the handle is taken away.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), uiText(tip), view);
    return true;
}

} // namespace zembra
