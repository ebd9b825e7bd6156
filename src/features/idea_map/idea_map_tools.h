#pragma once

#include "features/idea_map/idea_map_canvas_base.h"

#include <memory>
#include <optional>

class QPainter;

namespace zembra {

class IdeaMapBoardController;

// The English tooltip of the control drawn on the canvas at a canvas point
// (a card's or a group's menu button, a group's collapse button), or null
// where there is none.
const char *ideaMapControlTooltip(const IdeaMapBoardController &board, const QPointF &canvasPoint);

// A way of working on the canvas: it receives the pointer's press, moves,
// release and double click, and paints its own feedback over the board
// (canvas coordinates).
class IdeaMapTool
{
public:
    explicit IdeaMapTool(IdeaMapCanvasBase &canvas) : m_canvas(canvas) {}
    virtual ~IdeaMapTool() = default;

    virtual void press(const IdeaMapPointerEvent &event) = 0;
    virtual void move(const IdeaMapPointerEvent &event) = 0;
    virtual void release(const IdeaMapPointerEvent &event) = 0;
    // Also ends a running gesture when the pointer is lost.
    virtual void cancel() {}
    virtual void doubleClick(const IdeaMapPointerEvent &) {}
    // The pointer moving with no button down (cursor feedback).
    virtual void hover(const IdeaMapPointerEvent &) {}
    virtual void paint(QPainter &, const QRectF &) {}

protected:
    IdeaMapCanvasBase &canvas() { return m_canvas; }
    IdeaMapBoardController &board() { return m_canvas.board(); }

private:
    IdeaMapCanvasBase &m_canvas;
};

// Dragging moves the view.
class IdeaMapPanTool : public IdeaMapTool
{
public:
    using IdeaMapTool::IdeaMapTool;
    void press(const IdeaMapPointerEvent &event) override;
    void move(const IdeaMapPointerEvent &event) override;
    void release(const IdeaMapPointerEvent &event) override;
    void cancel() override;

private:
    std::optional<QPointF> m_last;
};

// Selecting, moving and resizing cards and groups, the rubber band in select
// mode, the menus; a drag on the empty canvas pans the view while the view
// is not locked.
class IdeaMapSelectTool : public IdeaMapTool
{
public:
    explicit IdeaMapSelectTool(IdeaMapCanvasBase &canvas);
    ~IdeaMapSelectTool() override;

    // Movement below this many viewport pixels is a tap, not a drag.
    static constexpr double kDragSlop = 4;

    void press(const IdeaMapPointerEvent &event) override;
    void move(const IdeaMapPointerEvent &event) override;
    void release(const IdeaMapPointerEvent &event) override;
    void cancel() override;
    void doubleClick(const IdeaMapPointerEvent &event) override;
    void hover(const IdeaMapPointerEvent &event) override;
    void paint(QPainter &painter, const QRectF &exposed) override;

protected:
    enum class Target {
        none,
        background,
        card,
        cardMenu,
        cardResize,
        groupBody,
        groupHeader,
        groupCollapse,
        groupMenu,
        groupResize,
    };
    struct Hit
    {
        Target target = Target::background;
        qint64 id = 0;
    };
    Hit hitTest(const QPointF &canvasPoint);

private:
    void startDrag(const IdeaMapPointerEvent &event);
    void tap(const IdeaMapPointerEvent &event);

    Hit m_pressed{Target::none, 0};
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_dragging = false;
    bool m_rubberBand = false;
    IdeaMapPanTool m_pan;
};

// Connecting cards: a tap picks the first card and a tap on another connects
// them; a drag from a card draws a loose line and connects to the card it is
// released over. Groups are still selected and moved as in the select tool.
class IdeaMapConnectTool : public IdeaMapSelectTool
{
public:
    using IdeaMapSelectTool::IdeaMapSelectTool;
    void paint(QPainter &painter, const QRectF &exposed) override;
};

} // namespace zembra
