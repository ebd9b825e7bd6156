#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <vector>

namespace zembra {

// What the author picked on one board, the select and connect modes, and
// the picks of a gesture under way: no content, nothing stored.
struct IdeaMapSelection
{
    std::vector<qint64> selectedCardIds;
    std::optional<qint64> selectedGroupId;
    bool selectMode = false;
    bool connectMode = false;
    // Connect mode: the card picked first, and the card and point a drag
    // from it has reached.
    std::optional<qint64> connectSourceCardId;
    std::optional<qint64> connectDragCardId;
    std::optional<QPointF> connectDragPoint;
    // The rubber band while it is drawn.
    std::optional<QPointF> selectionStart;
    std::optional<QRectF> selectionRect;
    // The card dragged or resized, with the cards the drag carries.
    std::optional<qint64> activeCardId;
    std::vector<qint64> draggedCardIds;
    // The group dragged, with the cards it carries, or resized.
    std::optional<qint64> draggedGroupId;
    std::vector<qint64> draggedGroupCardIds;
    std::optional<qint64> resizedGroupId;

    bool isSelected(qint64 cardId) const
    {
        return std::find(selectedCardIds.begin(), selectedCardIds.end(), cardId) != selectedCardIds.end();
    }
    void selectOnly(qint64 cardId) { selectedCardIds.assign(1, cardId); }
    void forgetConnectPicks()
    {
        connectSourceCardId.reset();
        connectDragCardId.reset();
        connectDragPoint.reset();
    }
};

} // namespace zembra
