/*
 * Shows the cards of one board status as a scrolling list under a header, and lets a card be
 * dragged by its handle into another column. Cards enter through setCards, which fills the model;
 * the model works out a card's geometry on first request and keeps it by node id. The list turns
 * mouse events into card parts, then into edit, open or a drag whose payload is the node id. The
 * receiving column asks its canTake callback, tints itself while the drag hovers, and emits
 * dropped from the event loop. The press state lives in the list, the hover state in the column.
 */
#include "features/board/scene_board_column.h"

#include "ui_kit/collection_painting.h"
#include "session/book_node_labels.h"
#include "theme/book_node_style.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The drag and the drop sides both use this format name, so a drag without it is refused by
// draggedNodeId.
const char *const nodeMimeType = "application/x-zembra-board-node";
constexpr int headerPadding = 12;
constexpr int badgePadding = 8;

// These values are the indexes at which the constructor inserts the pages, so their order must
// match the insertWidget calls.
enum Page { cardsPage, emptyPage };

} // namespace

// ---- model ----------------------------------------------------------------

void SceneBoardCardModel::reset(std::vector<SceneBoardCardData> cards)
{
    // The reset signals must enclose the whole swap, because views drop their indexes and ask for
    // rows again once it ends.
    beginResetModel();
    _cards = std::move(cards);
    // One empty slot per card; the old pointers belong to the previous row order. The layouts in
    // _laidOut survive, so a card that comes back finds its own by node id.
    _geometry.assign(_cards.size(), nullptr);
    const QString language = AppLocalizations::current().languageCode();
    // Line breaks depend on the translated texts, so a layout made in another language can't be
    // reused.
    if (language != _laidOutLanguage) {
        _laidOut.clear();
        _laidOutLanguage = language;
    }
    endResetModel();
}

// Two levels of lookup: a pointer by row, then the stored layout by node id. The row must be
// within the cards held, since nothing checks it here. The reference stays good until the layouts
// are cleared or this card is laid out anew.
const SceneBoardCardGeometry &SceneBoardCardModel::geometry(int row) const
{
    const SceneBoardCardGeometry *&known = _geometry[std::size_t(row)];
    if (!known) {
        const SceneBoardCardData &card = _cards[std::size_t(row)];
        auto found = _laidOut.find(card.node.id);
        // The stored card is compared as a whole, so an edited title or a changed tag list leads
        // to a new layout although the id is the same.
        if (found == _laidOut.end() || !(found->second.card == card))
            found = _laidOut.insert_or_assign(card.node.id, Laid{card, SceneBoardCard::layout(card)}).first;
        // The address can be kept because a std::map doesn't move its entries when others are
        // inserted.
        known = &found->second.geometry;
    }
    return *known;
}

void SceneBoardCardModel::layOutAgain()
{
    // A layout change rather than a reset: the list keeps its scroll position.
    emit layoutAboutToBeChanged();
    // The row pointers lead into this map, so both are cleared together, before layoutChanged
    // makes the view ask for sizes.
    _laidOut.clear();
    _geometry.assign(_cards.size(), nullptr);
    _laidOutLanguage = AppLocalizations::current().languageCode();
    emit layoutChanged();
}

void SceneBoardCardModel::setDraggedNodeId(std::optional<qint64> id)
{
    _dragged = id;
    // Both the card that was faded and the one that is now may need repainting, so the whole range
    // is reported. With no cards there is no valid first or last index to report.
    if (!_cards.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

int SceneBoardCardModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children: a valid parent gets zero rows, as Qt expects of flat models.
    return parent.isValid() ? 0 : int(_cards.size());
}

QVariant SceneBoardCardModel::data(const QModelIndex &index, int role) const
{
    // Roles other than the title and the node id give an empty value; the full card is reached
    // through card() and geometry().
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return _cards[std::size_t(index.row())].node.title;
    if (role == Qt::UserRole)
        return _cards[std::size_t(index.row())].node.id;
    return {};
}

// ---- list -----------------------------------------------------------------

SceneBoardCardList::SceneBoardCardList(QWidget *parent)
    : QListView(parent)
    , _model(new SceneBoardCardModel(this))
{
    setModel(_model);
    setItemDelegate(new SceneBoardCard(this));
    // The model is the first argument and the captured pointer. An empty model has nothing to lay
    // out, and reset compares the language itself when cards arrive later.
    followLanguage(_model, [model = _model]() {
        if (model->rowCount() > 0)
            model->layOutAgain();
    });
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the handle and the buttons.
    setMouseTracking(true);
    setSpacing(0);
    setLayoutMode(QListView::Batched);
    setBatchSize(layoutBatch);
    // Margins only at the left and top: the gap below a card is part of its item, and the fixed
    // card width leaves the rest at the right.
    setViewportMargins(margin, margin, 0, 0);
    // The column beneath takes the drops.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // The column paints its hover tint beneath the list, so the viewport must stay transparent to
    // let it show.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void SceneBoardCardList::layOutNow()
{
    executeDelayedItemsLayout();
}

QRect SceneBoardCardList::cardRect(int row) const
{
    // The item's rectangle gives the position alone; width and height come from the card, so the
    // space below it counts as outside.
    const QRect item = visualRect(_model->index(row));
    return QRect(item.topLeft(), QSize(SceneBoardCard::width, _model->geometry(row).height));
}

SceneBoardCard::Part SceneBoardCardList::partAt(const QPoint &point, int *row) const
{
    // indexAt also finds an item when the point is in the gap below its card, hence the second
    // test against the card's own rectangle. Outside a card the row is -1 and the part is a plain
    // card.
    const QModelIndex index = indexAt(point);
    *row = index.isValid() ? index.row() : -1;
    if (!index.isValid() || !cardRect(index.row()).contains(point)) {
        *row = -1;
        return SceneBoardCard::Part::card;
    }
    return SceneBoardCard::partAt(cardRect(index.row()), point, !_model->card(index.row()).node.includeInExport);
}

void SceneBoardCardList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is only remembered here. A move past the drag distance or a release on the same
    // part decides what it becomes.
    _pressPoint = event->position().toPoint();
    _pressPart = partAt(_pressPoint, &_pressRow);
}

void SceneBoardCardList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here instead of in mousePressEvent. Since no row
    // is remembered, its release does nothing, and a double click on Edit asks for one dialog, not
    // two.
    event->accept();
}

void SceneBoardCardList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Only a press that began on the handle can become a drag, and only after the platform's start
    // distance, so a slightly shaky click stays a click.
    if (event->buttons().testFlag(Qt::LeftButton) && _pressRow >= 0 && _pressPart == SceneBoardCard::Part::handle
        && (point - _pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // The press is cleared before the drag runs, because the drag takes over the mouse and may
        // end with the cards replaced. A later release then finds no pressed row.
        startCardDrag(std::exchange(_pressRow, -1));
        // Nothing of the list may be touched after the drag, as it may have gone with the board.
        return;
    }
    int row = -1;
    const SceneBoardCard::Part part = partAt(point, &row);
    switch (part) {
    case SceneBoardCard::Part::handle: viewport()->setCursor(Qt::OpenHandCursor); break;
    case SceneBoardCard::Part::edit:
    case SceneBoardCard::Part::open: viewport()->setCursor(Qt::PointingHandCursor); break;
    default: viewport()->unsetCursor(); break;
    }
    QListView::mouseMoveEvent(event);
}

void SceneBoardCardList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _pressRow < 0)
        return;
    int row = -1;
    const SceneBoardCard::Part part = partAt(event->position().toPoint(), &row);
    // The press ends here whatever the outcome, so it cannot pair with a later release.
    const int pressed = std::exchange(_pressRow, -1);
    // As with ordinary buttons, pressing Edit and letting go over Open, or over another card,
    // cancels the click.
    if (row != pressed || part != _pressPart)
        return;
    // A copy, because a receiver of the signal may reload the board and replace the model's cards.
    const BookNode node = _model->card(row).node;
    if (part == SceneBoardCard::Part::edit)
        emit editRequested(node);
    else if (part == SceneBoardCard::Part::open)
        emit openRequested(node.id);
}

void SceneBoardCardList::startCardDrag(int row)
{
    const BookNode node = _model->card(row).node;
    auto *payload = new QMimeData;
    // The id travels as decimal text: node 42 becomes "42", which draggedNodeId parses back.
    payload->setData(QString::fromLatin1(nodeMimeType), QByteArray::number(node.id));
    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    drag->setPixmap(SceneBoardCard::dragPreview(node, devicePixelRatioF()));
    drag->setHotSpot(QPoint(SceneBoardCard::padding, SceneBoardCard::padding));
    const QPointer<SceneBoardCardModel> model(_model);
    // The handle fades before exec, which blocks in its own event loop until the drop or a cancel;
    // the guarded pointer tells afterwards whether the model still exists.
    _model->setDraggedNodeId(node.id);
    drag->exec(Qt::MoveAction);
    // The drop may have replaced the cards, or the whole board.
    if (model)
        model->setDraggedNodeId(std::nullopt);
}

// ---- column ---------------------------------------------------------------

SceneBoardColumn::SceneBoardColumn(BookNodeStatus status, std::function<bool(qint64)> canTake, QWidget *parent)
    : QWidget(parent)
    , _status(status)
    , _canTake(std::move(canTake))
{
    setObjectName(QStringLiteral("sceneBoardColumn_") + bookNodeStatusLabel(status));
    setFixedWidth(columnWidth);
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    // The margins keep the strips that paintEvent draws free of child widgets: three pixels at the
    // top for the hover line, one at the right for the separator.
    column->setContentsMargins(0, hoverBorder, 1, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    header->setSpacing(8);
    _icon = new QLabel;
    header->addWidget(_icon);
    _title = new LocalizedText(bookNodeStatusLabel(status));
    applyTextStyle(_title, AppTextStyle::titleSmall);
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    header->addWidget(_title, 1);
    _badge = new QLabel(QStringLiteral("0"));
    _badge->setObjectName(objectName() + QStringLiteral("Count"));
    _badge->setAlignment(Qt::AlignCenter);
    applyTextStyle(_badge, AppTextStyle::labelMedium);
    header->addWidget(_badge);
    column->addLayout(header);
    _divider = new QWidget;
    _divider->setFixedHeight(1);
    column->addWidget(_divider);

    _pages = new QStackedWidget;
    _list = new SceneBoardCardList;
    _list->setObjectName(objectName() + QStringLiteral("Cards"));
    _pages->insertWidget(cardsPage, _list);
    _empty = new LocalizedText(UiText("No items"));
    _empty->setObjectName(objectName() + QStringLiteral("Empty"));
    _empty->setAlignment(Qt::AlignCenter);
    setThemeForeground(_empty, ColorRole::onSurfaceVariant);
    _pages->insertWidget(emptyPage, _empty);
    column->addWidget(_pages, 1);
    _pages->setCurrentIndex(emptyPage);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &SceneBoardColumn::restyle);
    restyle();
}

void SceneBoardColumn::setCards(std::vector<SceneBoardCardData> cards)
{
    // The count and the page are taken from the cards before they are moved into the model.
    _badge->setText(formatGroupedInteger(qint64(cards.size())));
    _pages->setCurrentIndex(cards.empty() ? emptyPage : cardsPage);
    _list->cardModel()->reset(std::move(cards));
    _list->layOutNow();
}

QString SceneBoardColumn::emptyText() const
{
    return _empty->text();
}

std::optional<qint64> SceneBoardColumn::draggedNodeId(const QMimeData *data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(nodeMimeType)))
        return std::nullopt;
    // A payload that is not a whole number, an empty one included, yields no id rather than node
    // 0.
    bool ok = false;
    const qint64 id = data->data(QString::fromLatin1(nodeMimeType)).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

void SceneBoardColumn::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<qint64> id = draggedNodeId(event->mimeData());
    if (id && _canTake && _canTake(*id)) {
        event->acceptProposedAction();
        // The hover flag also stores the answer of canTake, which dragMoveEvent reuses instead of
        // asking on each movement.
        setHovered(true);
    } else {
        event->ignore();
    }
}

void SceneBoardColumn::dragMoveEvent(QDragMoveEvent *event)
{
    if (_hovered)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SceneBoardColumn::dragLeaveEvent(QDragLeaveEvent *)
{
    setHovered(false);
}

void SceneBoardColumn::dropEvent(QDropEvent *event)
{
    const std::optional<qint64> id = draggedNodeId(event->mimeData());
    // A drop brings no leave event, so the tint is taken away here, for refused drops too.
    setHovered(false);
    // Asked again, since the nodes may have changed since the drag entered.
    if (!id || !_canTake || !_canTake(*id)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const qint64 nodeId = *id;
    const BookNodeStatus status = _status;
    // The board reloads on the drop: it runs once the drag has ended.
    QMetaObject::invokeMethod(this, [this, nodeId, status]() { emit dropped(nodeId, status); }, Qt::QueuedConnection);
}

void SceneBoardColumn::setHovered(bool hovered)
{
    // Repeated calls with the same state cause no text change and no repaint.
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    _empty->setEnglishText(hovered ? UiText("Drop here") : UiText("No items"));
    update();
}

void SceneBoardColumn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The new colours go to the child widgets, not to the column, so restyle does not set off
    // another change event here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void SceneBoardColumn::restyle()
{
    const QColor background = collection_paint::color(ColorRole::surfaceContainerLowest);
    const QColor foreground = bookNodeStatusForeground(_status, background, collection_paint::color(ColorRole::onSurface));
    _icon->setPixmap(app_icons::pixmap(nodeStatusIcon(_status), headerIconSize, foreground, devicePixelRatioF()));
    // The badge's fill is worked out as an opaque mix, 12 percent status colour over the column's
    // background, so the contrast of the count can be measured against it.
    const QColor badge = compositeOver(foreground, badgeTint, background);
    // The count is read on the badge's tint; a little above 4.5:1 so the
    // rounding of the drawn fill cannot take it under.
    const QColor count = readableOn(foreground, badge, 4.6);
    _badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 1px %3px; }")
                              .arg(count.name(), badge.name())
                              .arg(badgePadding));
    QColor line = foreground;
    line.setAlphaF(float(dividerOpacity));
    // The colour is written with its alpha: an opacity of 0.40 gives alpha 102, so the text starts
    // with #66. The plain name() would drop it and draw a solid line.
    _divider->setStyleSheet(QStringLiteral("background: %1;").arg(line.name(QColor::HexArgb)));
}

void SceneBoardColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor normal = collection_paint::color(ColorRole::surfaceContainerLowest);
    const QColor foreground = bookNodeStatusForeground(_status, normal, collection_paint::color(ColorRole::onSurface));
    painter.fillRect(rect(), _hovered ? compositeOver(bookNodeStatusBaseColor(_status), hoverTint, normal) : normal);
    if (_hovered)
        painter.fillRect(QRect(0, 0, width(), hoverBorder), foreground);
    // Drawn last so the separator runs over the tint and the hover line; in a column 268 wide it
    // is at x 267.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), collection_paint::color(ColorRole::outlineVariant));
}

} // namespace zembra
