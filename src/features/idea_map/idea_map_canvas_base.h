#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <Qt>

namespace zembra {

class IdeaMapBoardController;

// What a tool may ask of the canvas it works on: the board and its view,
// repainting a canvas area, the pointer's cursor, and the menus of a card or
// a group. The tools know nothing else of the widget.
class IdeaMapCanvasBase
{
public:
    virtual ~IdeaMapCanvasBase() = default;

    virtual IdeaMapBoardController &board() = 0;
    // Repaints the part of the viewport that shows a canvas rectangle.
    virtual void updateCanvasRect(const QRectF &canvasRect) = 0;
    virtual void setToolCursor(Qt::CursorShape shape) = 0;
    virtual void openCardMenu(qint64 cardId, const QPoint &globalPos) = 0;
    virtual void openGroupMenu(qint64 groupId, const QPoint &globalPos) = 0;
};

// A pointer event as the tools see it: where it is on the viewport and on the
// canvas, with its button and modifiers.
struct IdeaMapPointerEvent
{
    QPointF viewportPos;
    QPointF canvasPos;
    QPoint globalPos;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;
};

} // namespace zembra
