/*
 * Turns mouse and drag input on the rows into calls of the owner's callbacks, and draws the state
 * the owner hands back. setState() loads the nodes into the model, then applies expansion,
 * selection and scroll position; a flag raised meanwhile keeps these changes from being reported
 * as the user's. A press leads to the status menu, a possible drag from the handle, or plain
 * selection. During a drag the pointer's position becomes a hover, which drives two strip
 * animations whose values go to the delegate. Callbacks may replace the nodes, so what they need
 * is copied first.
 */
#include "features/structure/structure_tree_view.h"

#include "session/book_node_labels.h"
#include "theme/book_node_style.h"
#include "features/structure/structure_tree_model.h"
#include "l10n/app_localizations.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/display_timer.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

constexpr int kIndentation = 16;
constexpr int kDragCardMaxWidth = 280;
constexpr int kDragCardHeight = 32;
constexpr int kDragCardPadding = 12;
constexpr int kBranchIconSize = 18;

// Reads the id back from its decimal text, so "42" gives 42. Data without the item's MIME type, or
// with text that is no number, gives nothing, and the drag handlers then refuse it.
std::optional<qint64> draggedId(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(StructureTreeModel::nodeIdMimeType()))
        return std::nullopt;
    bool ok = false;
    const qint64 id = mime->data(StructureTreeModel::nodeIdMimeType()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// Two empty hovers are equal and an empty one differs from a set one; the values are read only
// once both are known to be set.
bool sameHover(const std::optional<StructureDropHover> &a, const std::optional<StructureDropHover> &b)
{
    return a.has_value() == b.has_value() && (!a || (a->targetNodeId == b->targetNodeId && a->zone == b->zone));
}

// The value runs from 0 to 1, the share of the change already shown. The parent owns the
// animation.
QVariantAnimation *makeAnimation(QObject *parent, int durationMs)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

} // namespace

StructureTreeView::StructureTreeView(QWidget *parent)
    : QTreeView(parent)
    , _model(new StructureTreeModel(this))
    , _delegate(new StructureTreeDelegate(this))
    , _stripIn(makeAnimation(this, stripDurationMs))
    , _stripOut(makeAnimation(this, stripDurationMs))
    , _selectionFade(makeAnimation(this, colourDurationMs))
{
    _stripIn->setObjectName(QStringLiteral("DropStripAnimation"));
    _selectionFade->setObjectName(QStringLiteral("RowColourAnimation"));
    connect(_stripIn, &QVariantAnimation::valueChanged, this, &StructureTreeView::showStrips);
    connect(_stripOut, &QVariantAnimation::valueChanged, this, &StructureTreeView::showStrips);
    // Once the old strip has shrunk away it is forgotten, and the strips are handed to the
    // delegate again without it.
    connect(_stripOut, &QVariantAnimation::finished, this, [this]() {
        _shrinkingStrip.reset();
        showStrips();
    });
    connect(_selectionFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _delegate->setSelectionFade(_fadingNodeId, value.toDouble());
        viewport()->update();
    });
    // A finished fade leaves no row fading and the selected row at its full colours.
    connect(_selectionFade, &QVariantAnimation::finished, this, [this]() {
        _fadingNodeId.reset();
        _delegate->setSelectionFade(std::nullopt, 1.0);
        viewport()->update();
    });
    setObjectName(QStringLiteral("StructureTree"));
    setModel(_model);
    setItemDelegate(_delegate);
    setHeaderHidden(true);
    setIndentation(kIndentation);
    // Lets the view take one row's height for all of them, so the delegate has to give every row
    // the same height.
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt's own drop line stays off because the delegate shows the drop position with strips.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAutoScroll(true);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; } "
                                 "QTreeView::item:selected, QTreeView::item:hover { background: transparent; }"));

    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const BookNode *node = _model->node(index);
        if (!node || !_callbacks.select)
            return;
        // Copies: a question the selection asks runs the event loop, and a
        // redraw of the pane in it gives the view new callbacks and new nodes.
        const BookNode chosen = *node;
        const auto select = _callbacks.select;
        select(chosen);
    });
    auto toggled = [this](const QModelIndex &index) {
        // setExpanded() emits the same signals as a click on the arrow. Without this check
        // setState() would report its own changes as toggles and the owner's collapsed set would
        // be flipped back.
        if (_applying)
            return;
        const BookNode *node = _model->node(index);
        if (!node || !_callbacks.toggleCollapsed)
            return;
        // Copies, as for a click.
        const BookNode target = *node;
        const auto toggle = _callbacks.toggleCollapsed;
        toggle(target);
    };
    connect(this, &QTreeView::expanded, this, toggled);
    connect(this, &QTreeView::collapsed, this, toggled);
}

void StructureTreeView::setState(const std::vector<BookNode> &nodes, const QSet<qint64> &collapsedNodeIds,
                                 std::optional<qint64> selectedNodeId)
{
    // Covers the whole update, since the expansion applied below emits expanded() and collapsed().
    _applying = true;
    // A reset of the model would scroll to the top; the list stays where the
    // user left it.
    const int scrolled = verticalScrollBar()->value();
    _model->setNodes(nodes);
    _collapsed = collapsedNodeIds;
    // Compared before _selectedNodeId is overwritten, because the old id is the row that fades
    // out. A hidden view takes the new selection without a fade.
    if (selectedNodeId != _selectedNodeId && isVisible()) {
        // The row left fades out of its selected colours as the new one fades in.
        _fadingNodeId = _selectedNodeId;
        // A fade stopped midway does not emit finished(), so the id just stored is not cleared by
        // that handler.
        _selectionFade->stop();
        _delegate->setSelectionFade(_fadingNodeId, 0.0);
        startDisplayAnimation(_selectionFade);
    }
    _selectedNodeId = selectedNodeId;
    _delegate->setSelectedNodeId(selectedNodeId);
    applyExpansion();
    const QModelIndex selected = selectedNodeId ? _model->indexOfNode(*selectedNodeId) : QModelIndex();
    if (selectionModel()) {
        // With its signals blocked the selection model does not tell the view of the change, so
        // the view neither reacts to it nor scrolls to the row. The repaint is therefore requested
        // by hand at the end.
        const QSignalBlocker block(selectionModel());
        if (selected.isValid())
            selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
        else
            selectionModel()->clearSelection();
    }
    // Set after the expansion, because the rows shown determine how far the list can scroll. A
    // position beyond the new end is clamped by the scroll bar.
    verticalScrollBar()->setValue(scrolled);
    _applying = false;
    viewport()->update();
}

// Brings each item with children to the state in _collapsed, touching just those that differ. An
// item missing from the set is expanded, so new parents appear open. It relies on _applying being
// set by the caller, as setExpanded() emits the toggle signals.
void StructureTreeView::applyExpansion()
{
    for (const qint64 id : _model->parentNodeIds()) {
        const QModelIndex index = _model->indexOfNode(id);
        const bool expand = !_collapsed.contains(id);
        if (isExpanded(index) != expand)
            setExpanded(index, expand);
    }
}

// Empty when the row is not laid out, for example under a collapsed parent.
QRect StructureTreeView::rowRect(qint64 nodeId) const
{
    return visualRect(_model->indexOfNode(nodeId));
}

void StructureTreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const BookNode *node = _model->node(index);
    const QRect item = visualRect(index);
    // Noted before the base class sees the press, since startDrag() is called later, once the
    // pointer has moved far enough, and can no longer tell where the press began.
    _pressOnHandle = node && StructureTreeDelegate::handleRect(item).contains(pos);
    if (node && event->button() == Qt::LeftButton && StructureTreeDelegate::hasStatusChip(*node)
        && StructureTreeDelegate::chipRect(item, *node).contains(pos)) {
        // The press ends here and does not reach the base class, so a click on the chip neither
        // selects the row nor begins a drag.
        openStatusMenu(*node, viewport()->mapToGlobal(StructureTreeDelegate::chipRect(item, *node).bottomLeft()));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

// A press on the handle released without a drag must not leave the flag set for a later gesture.
void StructureTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    _pressOnHandle = false;
}

// Builds a new menu on each call and keeps it after it closes, until the next call deletes it. The
// checked entry therefore comes from the node as it is at opening.
void StructureTreeView::openStatusMenu(const BookNode &node, const QPoint &at)
{
    delete _statusMenu;
    _statusMenu = new QMenu(this);
    _statusMenu->setObjectName(QStringLiteral("node-status-menu-") + QString::number(node.id));
    // The actions keep the id, not the node: the model may be given new nodes while the menu is
    // open. The node is looked up again when an action is triggered, and a node that is gone by
    // then changes nothing.
    const qint64 nodeId = node.id;
    for (const BookNodeStatus status : {BookNodeStatus::planned, BookNodeStatus::drafting,
                                        BookNodeStatus::needsRevision, BookNodeStatus::ready,
                                        BookNodeStatus::hidden}) {
        QAction *action = _statusMenu->addAction(QString());
        // An open menu takes the colours and words of a new theme or language.
        followTheme(action, [action, status]() {
            const AppTheme &theme = ThemeScope::instance().theme();
            const QColor color = bookNodeStatusForeground(status, theme.color(ColorRole::surfaceContainer),
                                                          theme.color(ColorRole::onSurface));
            action->setIcon(app_icons::icon(nodeStatusIcon(status), color));
        });
        followLanguage(action, [action, status]() { action->setText(uiText(bookNodeStatusLabel(status))); });
        action->setObjectName(QStringLiteral("status-") + enumName(status));
        action->setCheckable(true);
        action->setChecked(status == node.status);
        connect(action, &QAction::triggered, this, [this, nodeId, status]() {
            const BookNode *current = _model->nodeById(nodeId);
            // The current status again changes nothing.
            if (!current || current->status == status || !_callbacks.changeStatus)
                return;
            // Copies, as for a click.
            const BookNode changed = *current;
            const auto changeStatus = _callbacks.changeStatus;
            changeStatus(changed, status);
        });
    }
    // Returns at once, unlike exec(); the choice arrives later through triggered().
    _statusMenu->popup(at);
}

void StructureTreeView::startDrag(Qt::DropActions supportedActions)
{
    // Rows move by their handle only; a press elsewhere selects.
    if (!_pressOnHandle)
        return;
    // Cleared here because the release that ends a drag goes to the drag and not to
    // mouseReleaseEvent().
    _pressOnHandle = false;
    // The base class made the pressed row current, so this is the row whose handle was pressed.
    const QModelIndex index = currentIndex();
    const BookNode *node = _model->node(index);
    if (!node)
        return;
    QMimeData *mime = _model->mimeData({index});
    if (!mime)
        return;
    // The drag takes ownership of the MIME data, and Qt deletes the drag object when it is over.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);

    // A raised card with the title follows the pointer.
    const QPixmap card = dragCard(node->title).picture;
    drag->setPixmap(card);
    // The pointer holds the card at the title's left edge and half its height: 12, 16 in logical
    // pixels.
    drag->setHotSpot(QPoint(kDragCardPadding, kDragCardHeight / 2));
    // The handle stays in place, faded, while its row travels.
    _delegate->setDraggedNodeId(node->id);
    viewport()->update();
    // Blocks until the drop or the cancelling of the drag. A drop on this view runs the move
    // callback within this call, which may replace the model's nodes, so node must not be read
    // after it.
    drag->exec(supportedActions & Qt::MoveAction ? Qt::MoveAction : supportedActions, Qt::MoveAction);
    // Reached after a cancelled drag as well, so the faded handle and the hover do not outlive the
    // drag.
    _delegate->setDraggedNodeId(std::nullopt);
    setHover(std::nullopt);
}

StructureTreeView::DragCard StructureTreeView::dragCard(const QString &title) const
{
    const AppTheme &theme = ThemeScope::instance().theme();
    DragCard card;
    card.font = textFont(AppTextStyle::bodyMedium, font());
    card.font.setWeight(QFont::Medium);
    // The title's advance is fractional: rounded down, a short title would
    // lose its last letters to the ellipsis. It is cut only where the card
    // reaches its greatest width.
    const QFontMetricsF metrics(card.font);
    const qreal advance = metrics.horizontalAdvance(title);
    const int room = kDragCardMaxWidth - 2 * kDragCardPadding;
    // The room is 280 - 2 * 12 = 256. An advance of 99.3 gives 100 + 1 = 101 and a card 125 wide.
    // An advance of 300 is held to 256, so the title is elided and the card is 280 wide.
    const int textWidth = std::min(room, int(std::ceil(advance)) + 1);
    card.shownTitle = advance <= textWidth ? title : metrics.elidedText(title, Qt::ElideRight, textWidth);
    const int width = textWidth + 2 * kDragCardPadding;
    card.titleRect = QRect(kDragCardPadding, 0, textWidth, kDragCardHeight);

    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and painted in logical ones: at a ratio of 2 a card of
    // 125 by 32 takes 250 by 64 pixels. The ratio has to be set before the painter opens.
    card.picture = QPixmap(QSize(width, kDragCardHeight) * ratio);
    card.picture.setDevicePixelRatio(ratio);
    card.picture.fill(Qt::transparent);
    QPainter painter(&card.picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline within the edge pixels, so it is neither
    // cut off nor spread over two.
    path.addRoundedRect(QRectF(0.5, 0.5, width - 1, kDragCardHeight - 1), 8, 8);
    painter.fillPath(path, theme.color(ColorRole::surfaceContainerHigh));
    painter.setPen(theme.color(ColorRole::outlineVariant));
    painter.drawPath(path);
    painter.setFont(card.font);
    painter.setPen(theme.color(ColorRole::onSurface));
    painter.drawText(card.titleRect, Qt::AlignVCenter | Qt::AlignLeft, card.shownTitle);
    return card;
}

// Used by enter, move and drop alike, so the position shown while hovering and the one dropped on
// follow the same rules. The zone depends on the height within the row, not on the horizontal
// position.
std::optional<StructureDropHover> StructureTreeView::dropAt(const QMimeData *mime, const QPoint &pos) const
{
    const std::optional<qint64> dragged = draggedId(mime);
    const QModelIndex index = indexAt(pos);
    const BookNode *target = _model->node(index);
    // An item is never dropped onto itself; whether the target lies in its
    // subtree is the command's decision.
    if (!dragged || !target || target->id == *dragged)
        return std::nullopt;
    return StructureDropHover{target->id, StructureTreeDelegate::zoneAt(visualRect(index), pos.y())};
}

// Records the hover and starts the strip animations it calls for. Moving from before a row to
// inside it changes the hover and leaves no strip to grow, so the old one shrinks. Moving from
// inside one row to inside another changes just the hover.
void StructureTreeView::setHover(std::optional<StructureDropHover> hover)
{
    if (sameHover(hover, _hover))
        return;
    _hover = hover;
    _delegate->setDropHover(hover);
    std::optional<StructureDropHover> strip = hover;
    if (strip && strip->zone == StructureDropZone::inside)
        strip.reset();
    if (!sameHover(strip, _growingStrip)) {
        if (_growingStrip) {
            // The strip left shrinks from where it had grown to.
            const double from = _stripIn->state() == QAbstractAnimation::Running ? _stripIn->currentValue().toDouble()
                                                                                  : 1.0;
            // Only one strip shrinks at a time: one still shrinking is dropped for the strip left
            // now. Stopping midway emits no finished(), so the handler does not clear the strip
            // set next.
            _stripOut->stop();
            _shrinkingStrip = _growingStrip;
            _stripOut->setStartValue(from);
            _stripOut->setEndValue(0.0);
            // The time is scaled to keep the speed: a strip left at half its size shrinks in 60
            // ms, not 120. The minimum of 1 keeps the duration above zero when it had barely begun
            // to grow.
            _stripOut->setDuration(std::max(1, int(stripDurationMs * from)));
            startDisplayAnimation(_stripOut);
        }
        // Stopped after its value was read above; a stopped animation would count as a fully grown
        // strip.
        _stripIn->stop();
        _growingStrip = strip;
        if (strip)
            startDisplayAnimation(_stripIn);
    }
    showStrips();
}

// Builds the list anew from both animations, so it can be called at any change of either. A
// growing strip whose animation is not running is shown whole, while a shrinking one is then left
// out.
void StructureTreeView::showStrips()
{
    std::vector<StructureDropStrip> strips;
    if (_shrinkingStrip && _stripOut->state() == QAbstractAnimation::Running)
        strips.push_back({_shrinkingStrip->targetNodeId, _shrinkingStrip->zone, _stripOut->currentValue().toDouble()});
    if (_growingStrip) {
        const double shown = _stripIn->state() == QAbstractAnimation::Running ? _stripIn->currentValue().toDouble() : 1.0;
        strips.push_back({_growingStrip->targetNodeId, _growingStrip->zone, shown});
    }
    _delegate->setDropStrips(std::move(strips));
    viewport()->update();
}

void StructureTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Judged by the id alone, not by the position: after a refused enter Qt sends no moves, and a
    // drag entering over its own row could then never reach another.
    if (!draggedId(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setHover(dropAt(event->mimeData(), event->position().toPoint()));
}

void StructureTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<StructureDropHover> hover = dropAt(event->mimeData(), event->position().toPoint());
    setHover(hover);
    if (hover) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Scrolling near the edges while dragging.
    QTreeView::dragMoveEvent(event);
    // The base class sets the event's acceptance by its own rules, so the answer is given again
    // after it.
    if (hover) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void StructureTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHover(std::nullopt);
    QTreeView::dragLeaveEvent(event);
}

void StructureTreeView::dropEvent(QDropEvent *event)
{
    // Taken from the event itself and before the hover is cleared, so the drop goes where the
    // pointer was released. The base class is not called, since it would pass the data on to the
    // model.
    const std::optional<StructureDropHover> drop = dropAt(event->mimeData(), event->position().toPoint());
    const std::optional<qint64> dragged = draggedId(event->mimeData());
    setHover(std::nullopt);
    if (!drop || !dragged) {
        event->ignore();
        return;
    }
    // The tree is redrawn from the project once the command ran; the view
    // moves nothing itself.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (!_callbacks.move)
        return;
    // A copy, as for a click.
    const auto move = _callbacks.move;
    move(*dragged, drop->targetNodeId, drop->zone);
}

// Draws just the arrow, with no branch lines, as the base class is not called. Items without
// children keep an empty slot.
void StructureTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!_model->data(index, StructureTreeModel::hasChildrenRole).toBool())
        return;
    const QColor color = ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
    const QString icon = isExpanded(index) ? QStringLiteral("expand_more") : QStringLiteral("chevron_right");
    // The icon is centred on the last indentation step, which it exceeds by one pixel on each
    // side. With a rect from 0 to 31 the step covers 16 to 31 and the icon 15 to 32.
    const QRect slot(rect.right() - kIndentation + 1 - (kBranchIconSize - kIndentation) / 2,
                     rect.center().y() - kBranchIconSize / 2 + 1, kBranchIconSize, kBranchIconSize);
    painter->drawPixmap(slot, app_icons::pixmap(icon, kBranchIconSize, color, painter->device()->devicePixelRatioF()));
}

bool StructureTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QRect item = visualRect(index);
        // The tooltip belongs to the arrow's own step, directly left of the item: for an item
        // starting at 48 that is x from 32 to 47. Steps further left belong to the ancestors'
        // levels.
        if (index.isValid() && help->pos().x() < item.left()
            && help->pos().x() >= item.left() - kIndentation
            && _model->data(index, StructureTreeModel::hasChildrenRole).toBool()) {
            QToolTip::showText(help->globalPos(),
                               uiText(isExpanded(index) ? QStringLiteral("Collapse") : QStringLiteral("Expand")),
                               viewport());
            // Marks the event as handled, so the base class does not go on to show or hide a
            // tooltip for the item.
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

} // namespace zembra
