#pragma once

#include <QPointF>
#include <QtGlobal>
#include <optional>

namespace zembra {

class IdeaMapBoardController;

// What the pointer does on one board: taps that select, drags and resizes of
// cards and groups, the rubber band, and the connect mode's picks and drags.
// Deltas are in viewport pixels, points in canvas pixels. A drag or resize
// changes the board's lists as the pointer moves and writes at its end, as
// one undo step, recorded when it starts.
class IdeaMapBoardGestures
{
public:
    explicit IdeaMapBoardGestures(IdeaMapBoardController &board) : m_board(board) {}

    // A tap on a card: with additive set, toggles it in the selection;
    // without, selects it alone; in connect mode, picks it for a connection.
    void selectCard(qint64 cardId, bool additive);
    void selectGroup(qint64 groupId);
    // A tap on the empty canvas (ignored in connect mode).
    void tapBackground();

    void startCardDrag(qint64 cardId);
    void dragCard(const QPointF &delta);
    void endCardDrag();
    void startCardResize(qint64 cardId);
    void resizeCard(const QPointF &delta);
    void endCardResize();
    void startGroupDrag(qint64 groupId);
    void dragGroup(const QPointF &delta);
    void endGroupDrag();
    void startGroupResize(qint64 groupId);
    void resizeGroup(const QPointF &delta);
    void endGroupResize();

    void startSelection(const QPointF &point);
    void updateSelection(const QPointF &point);
    void finishSelection(bool additive);

    // The topmost card under the point, hidden ones included.
    std::optional<qint64> cardAt(const QPointF &point, std::optional<qint64> skip = std::nullopt) const;

private:
    double dragScale() const;
    void selectConnectionCard(qint64 cardId);

    IdeaMapBoardController &m_board;
};

} // namespace zembra
