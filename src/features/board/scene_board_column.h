#pragma once

#include "features/board/scene_board_card.h"
#include "features/board/scene_board_model.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QMimeData;
class QStackedWidget;

namespace zembra {

class LocalizedText;

// The cards of one column with their worked-out geometry.
class SceneBoardCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(std::vector<SceneBoardCardData> cards);
    const SceneBoardCardData &card(int row) const { return _cards[std::size_t(row)]; }
    // Worked out when first asked for (the list lays its cards out in
    // batches, so a long column does not hold up the first paint).
    const SceneBoardCardGeometry &geometry(int row) const;
    const std::vector<SceneBoardCardData> &cards() const { return _cards; }
    // The card whose handle is being dragged; its handle shows faded.
    std::optional<qint64> draggedNodeId() const { return _dragged; }
    void setDraggedNodeId(std::optional<qint64> id);
    // Lays every card out again, keeping the cards: their texts were laid
    // out in the interface language that was in force.
    void layOutAgain();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<SceneBoardCardData> _cards;
    mutable std::vector<const SceneBoardCardGeometry *> _geometry;
    // The geometry of every card shown before, kept while its data and the
    // interface language stay the same: a filter change lays nothing out
    // again.
    struct Laid
    {
        SceneBoardCardData card;
        SceneBoardCardGeometry geometry;
    };
    mutable std::map<qint64, Laid> _laidOut;
    QString _laidOutLanguage;
    std::optional<qint64> _dragged;
};

// The scrolling list of a column's cards: a press on a card's handle and a
// move start a drag of its node; its buttons edit or open it.
class SceneBoardCardList : public QListView
{
    Q_OBJECT
public:
    static constexpr int margin = 10;
    // Cards laid out at a time: the first ones show at once, the rest follow.
    static constexpr int layoutBatch = 40;

    explicit SceneBoardCardList(QWidget *parent = nullptr);

    SceneBoardCardModel *cardModel() const { return _model; }
    // Lays out the cards the model holds now instead of on the next pass of
    // the event loop, so the next paint shows them (and their scroll bar)
    // once rather than painting the old layout first.
    void layOutNow();
    // The card's rectangle on the viewport, without the space below it.
    QRect cardRect(int row) const;

signals:
    void editRequested(const BookNode &node);
    void openRequested(qint64 nodeId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    SceneBoardCard::Part partAt(const QPoint &point, int *row) const;
    void startCardDrag(int row);

    SceneBoardCardModel *_model;
    int _pressRow = -1;
    SceneBoardCard::Part _pressPart = SceneBoardCard::Part::card;
    QPoint _pressPoint;
};

// One status column: its header with the count, a divider and the cards.
// It takes a dragged card of another column; while one hovers it shows
// tinted with a line in the status colour along its top.
class SceneBoardColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 268;
    static constexpr int headerIconSize = 20;
    static constexpr int hoverBorder = 3;
    static constexpr double hoverTint = 0.12;
    static constexpr double badgeTint = 0.12;
    static constexpr double dividerOpacity = 0.40;

    // canTake answers whether a node may be dropped here.
    SceneBoardColumn(BookNodeStatus status, std::function<bool(qint64 nodeId)> canTake, QWidget *parent = nullptr);

    BookNodeStatus status() const { return _status; }
    void setCards(std::vector<SceneBoardCardData> cards);
    SceneBoardCardList *list() const { return _list; }
    bool isHovered() const { return _hovered; }
    // The text of the empty column: "No items", or "Drop here" while a card
    // it takes hovers.
    QString emptyText() const;

    // The node id a drag of the board carries, or none.
    static std::optional<qint64> draggedNodeId(const QMimeData *data);

signals:
    void dropped(qint64 nodeId, BookNodeStatus status);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void restyle();

    BookNodeStatus _status;
    std::function<bool(qint64)> _canTake;
    bool _hovered = false;
    QLabel *_icon = nullptr;
    LocalizedText *_title = nullptr;
    QLabel *_badge = nullptr;
    QWidget *_divider = nullptr;
    QStackedWidget *_pages = nullptr;
    SceneBoardCardList *_list = nullptr;
    LocalizedText *_empty = nullptr;
};

} // namespace zembra
