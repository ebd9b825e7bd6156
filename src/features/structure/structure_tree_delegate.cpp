/*
 * Draws the rows of the structure tree and answers tooltip requests over them. Static geometry
 * functions derive each part of a row from the item's rectangle, and paint() and helpEvent() share
 * them, so the pointer hits what was drawn. Selection, fade, hover, strips and dragged row are
 * state that the setters store and painting only reads; the setters don't request a repaint, so
 * the view has to be updated after them. The right side is laid out from the handle inwards, over
 * the markers to the status chip, and the title gets the width that remains.
 */
#include "features/structure/structure_tree_delegate.h"

#include "session/book_node_labels.h"
#include "theme/book_node_style.h"
#include "features/structure/structure_tree_model.h"
#include "l10n/app_localizations.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace zembra {

namespace {

constexpr int kTypeIconSize = 18;
constexpr int kPadding = 8;
constexpr int kGap = 6;
constexpr int kMarkerGap = 4;
// Notes are tinted amber so that working material stands apart.
const QColor kNoteAmber(0xFF, 0xD7, 0x5E);

bool isNote(const BookNode &node)
{
    return node.nodeType == BookNodeType::note;
}

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The colour a part of the way from a to b.
QColor mixed(const QColor &a, const QColor &b, double t)
{
    // Weights outside 0 to 1 give the nearer end colour. Between the ends only red, green and blue
    // are mixed, so the result is opaque whatever the alpha of a and b.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

// The two rows of a selection change get complementary weights: at progress 0.25 the new row
// stands at 0.25 and the old one at 0.75. Without a fading row the selected row has its full
// weight at once. The selected row is tested first, so it wins if both ids are equal.
double StructureTreeDelegate::selectionWeight(qint64 nodeId) const
{
    if (_selectedNodeId == nodeId)
        return _fadingNodeId ? _fadeProgress : 1.0;
    if (_fadingNodeId == nodeId)
        return 1.0 - _fadeProgress;
    return 0.0;
}

// Height is interpolated between rest and hover: shown 0.5 gives 4 + 6 * 0.5 = 7 pixels. The strip
// after a row is anchored to the bottom edge and grows upwards, the other grows down from the top,
// so neither leaves the row. The width stops 4 pixels short on the right, like the card.
QRectF StructureTreeDelegate::stripRect(const QRect &itemRect, StructureDropZone zone, double shown)
{
    const double height = stripRestHeight + (stripHoverHeight - stripRestHeight) * std::clamp(shown, 0.0, 1.0);
    const double top = zone == StructureDropZone::after ? itemRect.top() + itemRect.height() - height : itemRect.top();
    return QRectF(itemRect.left(), top, itemRect.width() - 4, height);
}

StructureTreeDelegate::StructureTreeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Insets of 3 above and below turn a 40 pixel row into a 34 pixel card and leave 6 pixels between
// the cards of adjoining rows.
QRect StructureTreeDelegate::cardRect(const QRect &itemRect)
{
    return itemRect.adjusted(0, 3, -4, -3);
}

QRect StructureTreeDelegate::handleRect(const QRect &itemRect)
{
    const QRect card = cardRect(itemRect);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: it leaves exactly
    // kPadding pixels of card to the right of the handle.
    return QRect(card.right() - kPadding - handleSize + 1, card.center().y() - handleSize / 2, handleSize,
                 handleSize);
}

std::vector<QRect> StructureTreeDelegate::markerRects(const QRect &itemRect, const BookNode &node)
{
    const QRect handle = handleRect(itemRect);
    const size_t count = markers(node).size();
    std::vector<QRect> places(count);
    int right = handle.left() - kGap;
    // Slots are filled from the last marker to the first, which keeps them right-aligned while the
    // order of markers() still reads left to right. With two markers and the handle at x 300, the
    // second starts at 300 - 6 - 16 = 278 and the first at 278 - 4 - 16 = 258. The condition tests
    // before it decrements, so the unsigned index can't wrap and an empty list is skipped.
    for (size_t i = count; i-- > 0;) {
        places[i] = QRect(right - markerSize, handle.center().y() - markerSize / 2 + 1, markerSize, markerSize);
        right = places[i].left() - kMarkerGap;
    }
    return places;
}

// The chip sits left of the first marker, or of the handle when there is none. A place is returned
// even for items without a chip, so callers ask hasStatusChip() first.
QRect StructureTreeDelegate::chipRect(const QRect &itemRect, const BookNode &node)
{
    const QRect handle = handleRect(itemRect);
    const std::vector<QRect> places = markerRects(itemRect, node);
    const int right = (places.empty() ? handle.left() : places.front().left()) - kGap;
    return QRect(right - chipSize, handle.center().y() - chipSize / 2 + 1, chipSize, chipSize);
}

bool StructureTreeDelegate::hasStatusChip(const BookNode &node)
{
    return node.nodeType != BookNodeType::folder && node.nodeType != BookNodeType::note;
}

std::vector<StructureTreeDelegate::Marker> StructureTreeDelegate::markers(const BookNode &node)
{
    std::vector<Marker> shown;
    // The kind decides first: a folder or a note gets its own marker whatever its export flag
    // says, and the flag counts only for the other kinds. The marker of an excluded item has no
    // tooltip, for which helpEvent() shows the title instead.
    if (node.nodeType == BookNodeType::folder)
        shown.push_back({QStringLiteral("folder"), QStringLiteral("Organization only; excluded from export")});
    else if (isNote(node))
        shown.push_back({QStringLiteral("visibility_off"),
                         QStringLiteral("Working note; excluded from preview and export")});
    else if (!node.includeInExport)
        shown.push_back({QStringLiteral("visibility_off"), QString()});
    // This and the page break are judged by the flags alone, so they can follow a folder's or
    // note's own marker. An item left out of the export gets no mark for its hidden title.
    if (node.includeInExport && !node.includeTitleInExport)
        shown.push_back({QStringLiteral("subtitles_off"), QStringLiteral("Title is hidden in export")});
    if (node.startOnNewPage)
        shown.push_back({QStringLiteral("insert_page_break"), QStringLiteral("Starts on a new page")});
    return shown;
}

// bottom() is the last pixel inside, so both edge zones are equally high: in a 40 pixel row at top
// 0, y 0 to 9 is before, 10 to 29 inside and 30 to 39 after.
StructureDropZone StructureTreeDelegate::zoneAt(const QRect &itemRect, int y)
{
    if (y < itemRect.top() + edgeZone)
        return StructureDropZone::before;
    if (y > itemRect.bottom() - edgeZone)
        return StructureDropZone::after;
    return StructureDropZone::inside;
}

QSize StructureTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

void StructureTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // An index from another kind of model, such as a proxy, fails the cast, and the row then stays
    // blank. This return comes before save(), so save() and restore() stay paired.
    const auto *model = qobject_cast<const StructureTreeModel *>(index.model());
    const BookNode *node = model ? model->node(index) : nullptr;
    if (!node)
        return;
    const AppTheme &theme = ThemeScope::instance().theme();
    const bool dark = theme.brightness() == Brightness::dark;
    const bool selected = _selectedNodeId == node->id;
    const double weight = selectionWeight(node->id);
    const bool note = isNote(*node);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QColor base = mixed(theme.color(ColorRole::surfaceContainerLowest),
                              theme.color(ColorRole::secondaryContainer), weight);
    // The amber goes over the already mixed base, so a note still shows some of the selection's
    // colour through its tint.
    const QColor cardColor = note ? compositeOver(kNoteAmber, dark ? 0.12 : 0.2, base) : base;
    const QRect card = cardRect(option.rect);
    QPainterPath cardPath;
    cardPath.addRoundedRect(QRectF(card), cardRadius, cardRadius);
    painter->fillPath(cardPath, cardColor);

    const bool hoverInside = _hover && _hover->targetNodeId == node->id && _hover->zone == StructureDropZone::inside;
    // The card is outlined only for a drop inside; before and after are shown by the strips. This
    // outline takes precedence over the one of a selected note, which fades with the weight up to
    // an opacity of 0.62.
    if (hoverInside) {
        painter->setPen(QPen(theme.color(ColorRole::primary), 2));
        painter->drawPath(cardPath);
    } else if (weight > 0.0 && note) {
        painter->setPen(QPen(withAlpha(theme.color(ColorRole::primary), 0.62 * weight), 1.5));
        painter->drawPath(cardPath);
    }
    for (const StructureDropStrip &strip : _strips) {
        // The strip a drop before or after lands on, growing while it is hovered.
        if (strip.nodeId != node->id || strip.shown <= 0.0)
            continue;
        const QRectF bar = stripRect(option.rect, strip.zone, strip.shown);
        QPainterPath path;
        // Half the bar's height limits the radius, so a 4 pixel bar gets 2 and a 10 pixel bar gets
        // 5. The value shown drives the opacity as well as the height: at 0.5 the bar is 7 pixels
        // high and half transparent.
        const double radius = std::min(double(cardRadius), bar.height() / 2);
        path.addRoundedRect(bar, radius, radius);
        painter->fillPath(path, withAlpha(theme.color(ColorRole::primary), std::min(1.0, strip.shown)));
    }

    const QColor onSelected = theme.color(ColorRole::onSecondaryContainer);
    QColor typeColor = mixed(theme.color(ColorRole::primary), onSelected, weight);
    QColor titleColor = theme.color(ColorRole::onSurface);
    QColor markerColor = mixed(theme.color(ColorRole::onSurfaceVariant), onSelected, weight);
    // Notes replace the icon and marker colours mixed above, and their title keeps the plain text
    // colour even when selected.
    if (note) {
        typeColor = dark ? QColor(0xFF, 0xD8, 0x73) : QColor(0x8A, 0x67, 0x16);
        markerColor = compositeOver(theme.color(ColorRole::onSurface), 0.72, cardColor);
    } else {
        titleColor = mixed(titleColor, onSelected, weight);
    }

    int left = card.left() + kPadding;
    const int midY = card.center().y();
    painter->drawPixmap(QRect(left, midY - kTypeIconSize / 2 + 1, kTypeIconSize, kTypeIconSize),
                        app_icons::pixmap(nodeTypeIcon(node->nodeType), kTypeIconSize, typeColor,
                                          painter->device()->devicePixelRatioF()));
    left += kTypeIconSize + kGap;

    // The right side, from the handle inwards.
    const QRect handle = handleRect(option.rect);
    // Only the handle is faded: the opacity is back at 1 before the markers, the chip and the
    // title are drawn.
    if (_draggedNodeId == node->id)
        painter->setOpacity(0.3);
    painter->drawPixmap(handle, app_icons::pixmap(QStringLiteral("drag_indicator"), handleSize, markerColor,
                                                  painter->device()->devicePixelRatioF()));
    painter->setOpacity(1.0);
    const std::vector<Marker> shownMarkers = markers(*node);
    const std::vector<QRect> places = markerRects(option.rect, *node);
    // The limit for the title so far; a status chip moves it further left.
    int right = (places.empty() ? handle.left() : places.front().left()) - kGap;
    for (size_t i = 0; i < shownMarkers.size(); ++i) {
        painter->drawPixmap(places[i], app_icons::pixmap(shownMarkers[i].icon, markerSize, markerColor,
                                                        painter->device()->devicePixelRatioF()));
    }
    if (hasStatusChip(*node)) {
        const QRect chip = chipRect(option.rect, *node);
        const QColor fallback = mixed(theme.color(ColorRole::onSurfaceVariant), onSelected, weight);
        // Rows with a chip are never notes, so base is the card's actual colour here.
        const QColor color = bookNodeStatusForeground(node->status, base, fallback);
        QPainterPath chipPath;
        chipPath.addRoundedRect(QRectF(chip), 6, 6);
        // The chip's form and the title's bold weight follow the selection itself, so they switch
        // at once while the colours are still fading.
        if (selected) {
            painter->setPen(QPen(withAlpha(color, 0.72), 1));
            painter->drawPath(chipPath);
        } else {
            painter->fillPath(chipPath, compositeOver(color, 0.12, base));
        }
        painter->drawPixmap(chip.adjusted(4, 4, -4, -4),
                            app_icons::pixmap(nodeStatusIcon(node->status), chipSize - 8, color,
                                              painter->device()->devicePixelRatioF()));
        right = chip.left() - kGap;
    }

    QFont font = textFont(AppTextStyle::bodyMedium, option.font);
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    painter->setFont(font);
    painter->setPen(titleColor);
    // right already keeps one gap, and another is taken off here, so the title ends 12 pixels
    // before its neighbour. On a very narrow row the width stops at 0 instead of going negative.
    const QRect titleRect(left, card.top(), std::max(0, right - kGap - left), card.height());
    // Measured with the weight already set, because a bold title is wider and is cut earlier.
    const QString title = QFontMetrics(font).elidedText(node->title, Qt::ElideRight, titleRect.width());
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
    painter->restore();
}

bool StructureTreeDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const auto *model = qobject_cast<const StructureTreeModel *>(index.model());
    const BookNode *node = model ? model->node(index) : nullptr;
    // Other help events and rows without a node are left to the base class.
    if (!node || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    const QPoint pos = event->pos();
    if (handleRect(option.rect).contains(pos)) {
        tip = uiText(QStringLiteral("Drag to move"));
    } else if (hasStatusChip(*node) && chipRect(option.rect, *node).contains(pos)) {
        tip = uiText(QStringLiteral("Status")) + QStringLiteral(": ") + uiText(bookNodeStatusLabel(node->status));
    } else {
        tip = node->title;
        // The markers' tooltips name what they mean.
        const std::vector<Marker> shownMarkers = markers(*node);
        const std::vector<QRect> places = markerRects(option.rect, *node);
        for (size_t i = 0; i < places.size(); ++i) {
            // Only x is compared, so the pointer finds a marker's tooltip at any height of the
            // row, not just on the small icon.
            if (pos.x() >= places[i].left() && pos.x() <= places[i].right()) {
                tip = shownMarkers[i].tooltip.isEmpty() ? node->title : uiText(shownMarkers[i].tooltip);
                break;
            }
        }
    }
    // For an empty text, as from an item without a title, QToolTip hides the tip. The event counts
    // as handled either way.
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace zembra
