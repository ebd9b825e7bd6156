/*
 * Shows the entries of one collection as rows and turns the mouse into requests. reset fills the
 * model, the tile reads it through roles to paint, and painting and hit testing both take button
 * places from buttonRect, so a button reacts where it is drawn. The view does its own click and
 * drag handling: a press stores its row and part, and the release or the drag uses them up.
 * Results leave as signals; the rows themselves change only through reset or moveEntry.
 */
#include "features/collections/collection_entry_list.h"

#include "features/collections/collection_labels.h"
#include "ui_kit/collection_painting.h"
#include "theme/book_node_style.h"
#include "l10n/plural.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace zembra {

namespace {

constexpr int sidePadding = 16;
constexpr int iconGap = 8;
constexpr int columnSpacing = 12;
constexpr int rowPadding = 10;
constexpr int buttonIconSize = 20;
constexpr int dropLineThickness = 2;
const char *const entryMimeType = "application/x-zembra-collection-entry";


// Has to agree with the slots in buttonRect, since paint reserves this many button widths at the
// right edge.
int buttonCount(bool manual)
{
    return manual ? 3 : 1;
}

QString wordsText(qint64 words)
{
    return countedText(words, QStringLiteral("{count} word"), QStringLiteral("{count} words"));
}

} // namespace

// Entries and previews stay parallel, one preview per entry at the same index, because data reads
// both by row.
void CollectionEntryModel::reset(std::vector<ProjectCollectionEntry> entries, bool manual)
{
    beginResetModel();
    _entries = std::move(entries);
    _manual = manual;
    _previews.clear();
    _previews.reserve(_entries.size());
    for (const ProjectCollectionEntry &entry : _entries)
        _previews.push_back(collection_look::previewLine(entry.currentPreview));
    endResetModel();
}

// A position outside the list or a move to the same place does nothing; beginMoveRows would refuse
// the latter. With A B C D, from 1 and to 3, Qt is told row 4, B is taken out and goes in at 3 of
// the shortened list: A C D B.
void CollectionEntryModel::moveEntry(int from, int to)
{
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Qt names the row before which the moved one lands, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    auto take = [from, to](auto &list) {
        auto value = std::move(list[size_t(from)]);
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, std::move(value));
    };
    take(_entries);
    take(_previews);
    endMoveRows();
}

int CollectionEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_entries.size());
}

// A row past the end gives an empty value instead of reading outside the vectors. The two enums
// travel as int, and paint casts them back.
QVariant CollectionEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProjectCollectionEntry &entry = _entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return entry.node.title;
    case keyRole: return QStringLiteral("collection-entry-%1").arg(entry.node.id);
    case nodeIdRole: return entry.node.id;
    case previewRole: return _previews[size_t(index.row())];
    case wordsRole: return entry.currentWordCount;
    case statusRole: return int(entry.node.status);
    case typeRole: return int(entry.node.nodeType);
    default: break;
    }
    return {};
}

// Expects the full item rectangle; the - 1 in the height leaves out the divider pixel. For a
// manual row from x 0 to 399, 58 high, the handle covers x 356 to 391, remove 320 to 355 and open
// 284 to 319, from y 10 to 45. Part::row has no button and gives an empty rectangle.
QRect CollectionEntryTile::buttonRect(const QRect &row, Part part, bool manual)
{
    // From the right: the handle, remove, open (only open in a saved search).
    int slot = 0;
    switch (part) {
    case Part::handle: slot = 0; break;
    case Part::remove: slot = 1; break;
    case Part::open: slot = manual ? 2 : 0; break;
    case Part::row: return {};
    }
    const int right = row.right() - iconGap - slot * buttonSize;
    return QRect(right - buttonSize + 1, row.top() + (row.height() - 1 - buttonSize) / 2, buttonSize, buttonSize);
}

// In a saved search the handle's rectangle coincides with that of open, so remove and handle are
// tested only when manual is set. A point on no button counts as the row.
CollectionEntryTile::Part CollectionEntryTile::partAt(const QRect &row, const QPoint &point, bool manual)
{
    for (const Part part : {Part::open, Part::remove, Part::handle}) {
        if ((manual || part == Part::open) && buttonRect(row, part, manual).contains(point))
            return part;
    }
    return Part::row;
}

QString CollectionEntryTile::tooltipOf(Part part)
{
    switch (part) {
    case Part::open: return QString::fromUtf8(uiKey("Open in editor"));
    case Part::remove: return QString::fromUtf8(uiKey("Remove from collection"));
    case Part::handle: return QString::fromUtf8(uiKey("Reorder collection"));
    case Part::row: break;
    }
    return {};
}

// The extra 1 is the divider. Font heights of 16 and 14 ask for 51, so the row gets minHeight, 58;
// heights of 20 and 18 give 59.
QSize CollectionEntryTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int text = QFontMetrics(textFont(AppTextStyle::titleSmall)).height()
                     + QFontMetrics(textFont(AppTextStyle::bodySmall)).height();
    return QSize(option.rect.width(), std::max(minHeight, text + 2 * rowPadding + 1));
}

// Works inwards from both edges: the icons push x to the right, the buttons and the word count are
// placed from the right edge, and title and preview share the width left between.
void CollectionEntryTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setClipRect(option.rect);
    const QRect row = option.rect.adjusted(0, 0, 0, -1);
    const QColor surface = collection_paint::color(ColorRole::surface);
    const QColor onSurface = collection_paint::color(ColorRole::onSurface);
    const QColor variant = collection_paint::color(ColorRole::onSurfaceVariant);
    if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillRect(row, compositeOver(onSurface, 0.05, surface));
    // The cast is unchecked, so the view's model must be a CollectionEntryModel itself, not a
    // proxy around one.
    const bool manual = static_cast<const CollectionEntryModel *>(index.model())->isManual();
    const int centre = row.top() + row.height() / 2;

    int x = row.left() + sidePadding;
    const auto status = BookNodeStatus(index.data(CollectionEntryModel::statusRole).toInt());
    painter->drawPixmap(x, centre - iconSize / 2,
                        collection_paint::icon(nodeStatusIcon(status), iconSize, bookNodeStatusForeground(status, surface, onSurface)));
    x += iconSize + iconGap;
    const auto type = BookNodeType(index.data(CollectionEntryModel::typeRole).toInt());
    painter->drawPixmap(x, centre - iconSize / 2,
                        collection_paint::icon(nodeTypeIcon(type, BookNodeIconSet::collections), iconSize, collection_paint::color(ColorRole::primary)));
    x += iconSize + columnSpacing;

    const int buttonsLeft = row.right() - iconGap - buttonCount(manual) * buttonSize + 1;
    const QFont wordsFont = textFont(AppTextStyle::labelMedium);
    const QFontMetrics wordsMetrics(wordsFont);
    const QString words = wordsText(index.data(CollectionEntryModel::wordsRole).toLongLong());
    const int wordsWidth = wordsMetrics.horizontalAdvance(words);
    const int wordsLeft = buttonsLeft - columnSpacing - wordsWidth;
    painter->setFont(wordsFont);
    painter->setPen(variant);
    painter->drawText(QRect(wordsLeft, row.top(), wordsWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter, words);

    const int textWidth = std::max(1, wordsLeft - columnSpacing - x);
    QFont titleFont = textFont(AppTextStyle::titleSmall);
    titleFont.setBold(true);
    const QFont previewFont = textFont(AppTextStyle::bodySmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics previewMetrics(previewFont);
    const QString preview = index.data(CollectionEntryModel::previewRole).toString();
    // Without a preview the title is centred alone.
    const int textHeight = titleMetrics.height() + (preview.isEmpty() ? 0 : previewMetrics.height());
    int y = centre - textHeight / 2;
    painter->setFont(titleFont);
    painter->setPen(onSurface);
    painter->drawText(QRect(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    if (!preview.isEmpty()) {
        y += titleMetrics.height();
        painter->setFont(previewFont);
        painter->setPen(variant);
        painter->drawText(QRect(x, y, textWidth, previewMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          previewMetrics.elidedText(preview, Qt::ElideRight, textWidth));
    }

    auto drawButton = [&](Part part, const char *iconName) {
        const QRect button = buttonRect(option.rect, part, manual);
        // QRect::center rounds down for an even size, hence the + 1: a button from 356 to 391 has
        // centre 373, and the icon covers 364 to 383 with 8 px on each side.
        painter->drawPixmap(button.center().x() - buttonIconSize / 2 + 1, button.center().y() - buttonIconSize / 2 + 1,
                            collection_paint::icon(QString::fromLatin1(iconName), buttonIconSize, variant));
    };
    drawButton(Part::open, "open_in_new");
    if (manual) {
        drawButton(Part::remove, "remove_circle_outline");
        drawButton(Part::handle, "drag_indicator");
    }
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                      collection_paint::color(ColorRole::outlineVariant));
    painter->restore();
}

// Tests the same rectangle as the mouse code. Over the plain row an open tip is hidden, or it
// would go on naming the button just left.
bool CollectionEntryTile::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Below the last entry the pointer rests on no entry: no tooltip.
    const auto *model = qobject_cast<const CollectionEntryModel *>(index.model());
    if (event->type() != QEvent::ToolTip || !index.isValid() || !model)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const bool manual = model->isManual();
    const QString tip = tooltipOf(partAt(option.rect, event->pos(), manual));
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), uiText(tip), view);
    return true;
}

// Selection and Qt's drop indicator are off because the handlers below track presses and draw the
// drop gap themselves. Mouse tracking lets the cursor change over the handle with no button held.
CollectionEntryList::CollectionEntryList(QWidget *parent)
    : QListView(parent)
    , _model(new CollectionEntryModel(this))
{
    setModel(_model);
    setItemDelegate(new CollectionEntryTile(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row is as high as the first: a long collection lays out at once.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

int CollectionEntryList::rowOfKey(const QString &key) const
{
    for (int row = 0; row < _model->rowCount(); ++row) {
        if (_model->index(row).data(CollectionEntryModel::keyRole).toString() == key)
            return row;
    }
    return -1;
}

// Empty space also gives Part::row, so callers must check *row, which is -1 there, before taking
// it as a hit.
CollectionEntryTile::Part CollectionEntryList::partAt(const QPoint &point, int *row) const
{
    const QModelIndex index = indexAt(point);
    *row = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return CollectionEntryTile::Part::row;
    return CollectionEntryTile::partAt(visualRect(index), point, _model->isManual());
}

// The upper half of row 2 gives gap 2, the lower half gap 3. With no row under the point, a place
// above the viewport gives 0, and otherwise the gap after the last row.
int CollectionEntryList::gapAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return point.y() < 0 ? 0 : _model->rowCount();
    const QRect rect = visualRect(index);
    return point.y() < rect.center().y() ? index.row() : index.row() + 1;
}

// The base class is not called, so mouseReleaseEvent alone decides what counts as a click. A press
// on empty space stores row -1, which makes the release do nothing.
void CollectionEntryList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _pressPoint = event->position().toPoint();
    _pressPart = partAt(_pressPoint, &_pressRow);
}

// The second press is swallowed and _pressRow keeps the -1 set by the first release, so the second
// release is ignored and a double click opens the section once.
void CollectionEntryList::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CollectionEntryList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons().testFlag(Qt::LeftButton) && _pressRow >= 0 && _pressPart == CollectionEntryTile::Part::handle
        && (point - _pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, which runs until the drop, so that a later release does not
        // count as a click and no second drag starts.
        const int row = _pressRow;
        _pressRow = -1;
        startEntryDrag(row);
        return;
    }
    int row = -1;
    const CollectionEntryTile::Part part = partAt(point, &row);
    viewport()->setCursor(part == CollectionEntryTile::Part::handle ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    QListView::mouseMoveEvent(event);
}

// Acts only if the button goes up over the row and part it went down on; sliding off a button
// cancels it. The stored row is used up either way.
void CollectionEntryList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _pressRow < 0)
        return;
    int row = -1;
    const CollectionEntryTile::Part part = partAt(event->position().toPoint(), &row);
    const int pressed = std::exchange(_pressRow, -1);
    if (row != pressed || part != _pressPart)
        return;
    const qint64 nodeId = _model->index(row).data(CollectionEntryModel::nodeIdRole).toLongLong();
    switch (part) {
    case CollectionEntryTile::Part::row:
    case CollectionEntryTile::Part::open: emit openRequested(nodeId); break;
    case CollectionEntryTile::Part::remove: emit removeRequested(nodeId); break;
    case CollectionEntryTile::Part::handle: break; // the handle only drags
    }
}

// Blocks in exec until the drag ends. The drag handlers below run meanwhile and know by
// _draggedRow that this list is being reordered; clearing it and the gap afterwards also covers a
// cancelled drag. The drag object owns the payload, and Qt deletes the drag object.
void CollectionEntryList::startEntryDrag(int row)
{
    auto *payload = new QMimeData;
    payload->setData(QString::fromLatin1(entryMimeType), QByteArray::number(row));
    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    const QRect rect = visualRect(_model->index(row));
    drag->setPixmap(viewport()->grab(rect));
    drag->setHotSpot(_pressPoint - rect.topLeft());
    _draggedRow = row;
    drag->exec(Qt::MoveAction);
    _draggedRow = -1;
    _dropGap.reset();
    viewport()->update();
}

// Drags from elsewhere are refused, even from another list of this class, because their row
// numbers mean nothing here.
void CollectionEntryList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && _draggedRow >= 0 && event->mimeData()->hasFormat(QString::fromLatin1(entryMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CollectionEntryList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this || _draggedRow < 0) {
        event->ignore();
        return;
    }
    _dropGap = gapAt(event->position().toPoint());
    event->acceptProposedAction();
    viewport()->update();
}

void CollectionEntryList::dragLeaveEvent(QDragLeaveEvent *)
{
    _dropGap.reset();
    viewport()->update();
}

// Reports the move and leaves the model alone; the two positions fit moveEntry as they are. For
// row 1, gaps 1 and 2 both lead back to 1 and send no signal, while gap 3 gives 2.
void CollectionEntryList::dropEvent(QDropEvent *event)
{
    if (event->source() != this || _draggedRow < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const int from = _draggedRow;
    const int to = positionAfterDrop(from, gapAt(event->position().toPoint()));
    _dropGap.reset();
    viewport()->update();
    if (to != from)
        emit reorderRequested(from, to);
}

// The line is drawn after the rows so that it lies on top. The gap after the last row has no row
// below it, so the last row's bottom edge is used; an empty list has no edge at all.
void CollectionEntryList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!_dropGap || _model->rowCount() == 0)
        return;
    const int gap = *_dropGap;
    const QRect edge = gap < _model->rowCount() ? visualRect(_model->index(gap))
                                                : visualRect(_model->index(_model->rowCount() - 1));
    const int y = gap < _model->rowCount() ? edge.top() : edge.bottom();
    QPainter painter(viewport());
    painter.fillRect(QRect(0, y - dropLineThickness / 2, viewport()->width(), dropLineThickness),
                     collection_paint::color(ColorRole::primary));
}

} // namespace zembra
