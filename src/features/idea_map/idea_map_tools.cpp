/*
 * Turns pointer events on the idea map canvas into panning, selection, card and group gestures and
 * menu requests, and paints the marks that go with them. A press only records what lies under the
 * pointer; a move past the drag slop starts a gesture on the board, later moves feed it, and a
 * release either ends it or counts as a tap. The select tool hands drags of the background to a
 * pan tool it owns. What the paint methods draw is read from the board's selection, so the tools
 * hold only the state of the current press.
 */
#include "features/idea_map/idea_map_tools.h"

#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas_geometry.h"
#include "features/idea_map/idea_map_painter.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QPainter>

namespace zembra {

namespace {

constexpr double kRubberBandOpacity = 0.2;
constexpr double kRubberBandStroke = 1.5;
constexpr double kLooseLineWidth = 2;

// Control, Meta and Shift are equal here: holding one of them is enough.
bool additive(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
}

} // namespace

// ---------------------------------------------------------------- pan

void IdeaMapPanTool::press(const IdeaMapPointerEvent &event)
{
    // From here until release or cancel the pan is active; an empty m_last means that no pan is
    // under way.
    m_last = event.viewportPos;
}

void IdeaMapPanTool::move(const IdeaMapPointerEvent &event)
{
    // A move without a press before it must not shift the view, as there is no point to measure
    // from.
    if (!m_last)
        return;
    // Measured in viewport coordinates, since a canvas position changes with the very view this
    // moves. After a press at (100, 100), a move to (110, 95) shifts the view by (10, -5), and the
    // next step is measured from (110, 95).
    const QPointF delta = event.viewportPos - *m_last;
    m_last = event.viewportPos;
    board().changeView([delta](IdeaMapViewState &view) { view.translateCanvas(delta); });
}

void IdeaMapPanTool::release(const IdeaMapPointerEvent &)
{
    m_last.reset();
}

void IdeaMapPanTool::cancel()
{
    // Only the tracking stops; the distance already panned stays in the view.
    m_last.reset();
}

// ---------------------------------------------------------------- select

IdeaMapSelectTool::IdeaMapSelectTool(IdeaMapCanvasBase &canvas) : IdeaMapTool(canvas), m_pan(canvas) {}

IdeaMapSelectTool::~IdeaMapSelectTool() = default;

// Expects a point in canvas coordinates and returns the text key of the control there, or null
// when there is none to name.
const char *ideaMapControlTooltip(const IdeaMapBoardController &board, const QPointF &point)
{
    using namespace idea_map_layout;
    const IdeaMapScene &scene = board.document().scene();
    // The card lies over the group, as hitTest finds them.
    if (const auto index = scene.visibleCardAt(point)) {
        const QRectF rect = IdeaMapCanvasGeometry::cardRect(board.document().cards()[size_t(*index)]);
        // Returns even when the menu button is missed, so a group control hidden beneath a card
        // gives no tooltip.
        return cardMenuButton(rect).contains(point) ? uiKey("Card actions") : nullptr;
    }
    if (const auto index = scene.groupAt(point)) {
        const IdeaMapGroup &group = board.document().groups()[size_t(*index)];
        const QRectF rect = IdeaMapScene::placedGroupRect(group);
        // The resize handle is tested before the buttons, as in hitTest, and a collapsed group has
        // no active handle.
        if (!group.collapsed && groupResizeHandle(rect).contains(point))
            return nullptr;
        if (groupCollapseButton(rect).contains(point))
            return group.collapsed ? uiKey("Expand group") : uiKey("Collapse group");
        if (groupMenuButton(rect).contains(point))
            return uiKey("Group actions");
    }
    return nullptr;
}

// Finds the topmost thing at a canvas point, from the smallest control to the body that holds it:
// cards before groups, and handles and buttons before the card, header or group body. The order
// decides which part wins where two overlap.
IdeaMapSelectTool::Hit IdeaMapSelectTool::hitTest(const QPointF &point)
{
    using namespace idea_map_layout;
    IdeaMapBoardController &map = board();
    const IdeaMapScene &scene = map.document().scene();
    if (const auto index = scene.visibleCardAt(point)) {
        const IdeaMapCard &card = map.document().cards()[size_t(*index)];
        const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
        const IdeaMapSelection &selection = map.selection();
        // The handle works only on a selected card outside connect mode. Otherwise the same spot
        // falls through to the menu button or the card itself.
        if (selection.isSelected(card.id) && !selection.connectMode && cardResizeHandle(rect).contains(point))
            return {Target::cardResize, card.id};
        if (cardMenuButton(rect).contains(point))
            return {Target::cardMenu, card.id};
        return {Target::card, card.id};
    }
    if (const auto index = scene.groupAt(point)) {
        const IdeaMapGroup &group = map.document().groups()[size_t(*index)];
        const QRectF rect = IdeaMapScene::placedGroupRect(group);
        if (!group.collapsed && groupResizeHandle(rect).contains(point))
            return {Target::groupResize, group.id};
        if (groupCollapseButton(rect).contains(point))
            return {Target::groupCollapse, group.id};
        if (groupMenuButton(rect).contains(point))
            return {Target::groupMenu, group.id};
        if (groupHeader(rect).contains(point))
            return {Target::groupHeader, group.id};
        return {Target::groupBody, group.id};
    }
    return {Target::background, 0};
}

void IdeaMapSelectTool::press(const IdeaMapPointerEvent &event)
{
    // Kept for the whole gesture: later moves act on this target even when the pointer has left
    // it. The board itself is not changed yet.
    m_pressed = hitTest(event.canvasPos);
    m_pressPos = event.viewportPos;
    m_lastPos = event.viewportPos;
    m_dragging = false;
    m_rubberBand = false;
}

// Runs once per press, when the slop is passed. Each gesture is started and at once given the
// whole distance since the press: pressed at (50, 50) and now at (60, 50), the card moves by (10,
// 0).
void IdeaMapSelectTool::startDrag(const IdeaMapPointerEvent &event)
{
    IdeaMapBoardController &map = board();
    m_dragging = true;
    // The movement inside the slop counts: the item stays under the pointer.
    const QPointF delta = event.viewportPos - m_pressPos;
    switch (m_pressed.target) {
    case Target::card:
        map.gestures().startCardDrag(m_pressed.id);
        map.gestures().dragCard(delta);
        break;
    case Target::cardResize:
        map.gestures().startCardResize(m_pressed.id);
        map.gestures().resizeCard(delta);
        break;
    case Target::groupHeader:
        map.gestures().startGroupDrag(m_pressed.id);
        map.gestures().dragGroup(delta);
        break;
    case Target::groupResize:
        map.gestures().startGroupResize(m_pressed.id);
        map.gestures().resizeGroup(delta);
        break;
    case Target::background:
    case Target::groupBody:
        // In select mode a drag over empty canvas or a group's body draws a selection rectangle;
        // otherwise it pans. With a locked view the pan tool gets no press, so the moves and the
        // release passed to it later do nothing.
        if (map.selection().selectMode) {
            m_rubberBand = true;
            map.gestures().startSelection(map.view().toCanvas(m_pressPos));
            map.gestures().updateSelection(event.canvasPos);
        } else if (!map.viewLocked()) {
            // The pan is pressed at the original point, so that the move after it carries the full
            // distance.
            m_pan.press({m_pressPos, map.view().toCanvas(m_pressPos), event.globalPos, event.button, event.modifiers});
            m_pan.move(event);
        }
        break;
    // Menu and collapse buttons have no drag. As m_dragging is already set, the release will not
    // tap them either, so dragging away from a button calls off the click.
    default:
        break;
    }
}

void IdeaMapSelectTool::move(const IdeaMapPointerEvent &event)
{
    if (m_pressed.target == Target::none)
        return;
    if (!m_dragging) {
        // Manhattan length adds both axes: a shift of (3, -2) counts as 5.
        if ((event.viewportPos - m_pressPos).manhattanLength() >= kDragSlop)
            startDrag(event);
        // Set after startDrag, which has already applied the movement up to here; the next delta
        // must begin at this point or part of it would count twice.
        m_lastPos = event.viewportPos;
        return;
    }
    IdeaMapBoardController &map = board();
    const QPointF delta = event.viewportPos - m_lastPos;
    m_lastPos = event.viewportPos;
    switch (m_pressed.target) {
    case Target::card:
        map.gestures().dragCard(delta);
        break;
    case Target::cardResize:
        map.gestures().resizeCard(delta);
        break;
    case Target::groupHeader:
        map.gestures().dragGroup(delta);
        break;
    case Target::groupResize:
        map.gestures().resizeGroup(delta);
        break;
    case Target::background:
    case Target::groupBody:
        // Decided when the drag began, so a change of select mode midway does not switch the
        // gesture.
        if (m_rubberBand)
            map.gestures().updateSelection(event.canvasPos);
        else
            m_pan.move(event);
        break;
    default:
        break;
    }
}

void IdeaMapSelectTool::release(const IdeaMapPointerEvent &event)
{
    // The gesture is over before its end runs: the end may wait for a dialog.
    const Hit pressed = std::exchange(m_pressed, Hit{Target::none, 0});
    const bool dragging = std::exchange(m_dragging, false);
    const bool rubberBand = std::exchange(m_rubberBand, false);
    if (pressed.target == Target::none)
        return;
    if (!dragging) {
        // The tap reads its target from the member, so it is put back for the call and cleared
        // again afterwards.
        m_pressed = pressed;
        tap(event);
        m_pressed = Hit{Target::none, 0};
        return;
    }
    IdeaMapBoardController &map = board();
    switch (pressed.target) {
    case Target::card:
        map.gestures().endCardDrag();
        break;
    case Target::cardResize:
        map.gestures().endCardResize();
        break;
    case Target::groupHeader:
        map.gestures().endGroupDrag();
        break;
    case Target::groupResize:
        map.gestures().endGroupResize();
        break;
    case Target::background:
    case Target::groupBody:
        // The modifiers are read at release, not at press: they decide here whether the rectangle
        // adds to the selection.
        if (rubberBand)
            map.gestures().finishSelection(additive(event.modifiers));
        else
            m_pan.release(event);
        break;
    default:
        break;
    }
}

void IdeaMapSelectTool::cancel()
{
    if (m_pressed.target == Target::none)
        return;
    IdeaMapPointerEvent none;
    none.viewportPos = m_lastPos;
    // No pointer event comes with a cancel, so the end position is rebuilt from the last known one
    // through the current view.
    none.canvasPos = board().view().toCanvas(m_lastPos);
    // A lost pointer ends the gesture as a release would, without a tap.
    if (!m_dragging) {
        m_pressed = Hit{Target::none, 0};
        return;
    }
    release(none);
}

void IdeaMapSelectTool::tap(const IdeaMapPointerEvent &event)
{
    IdeaMapBoardController &map = board();
    switch (m_pressed.target) {
    case Target::card:
    // A resize handle that is pressed but not dragged acts as the card under it, and a group's
    // handle likewise selects its group.
    case Target::cardResize:
        map.gestures().selectCard(m_pressed.id, additive(event.modifiers));
        break;
    case Target::cardMenu:
        canvas().openCardMenu(m_pressed.id, event.globalPos);
        break;
    case Target::groupBody:
    case Target::groupHeader:
    case Target::groupResize:
        map.gestures().selectGroup(m_pressed.id);
        break;
    case Target::groupCollapse:
        map.toggleGroup(m_pressed.id);
        break;
    case Target::groupMenu:
        canvas().openGroupMenu(m_pressed.id, event.globalPos);
        break;
    case Target::background:
        map.gestures().tapBackground();
        break;
    case Target::none:
        break;
    }
}

void IdeaMapSelectTool::doubleClick(const IdeaMapPointerEvent &event)
{
    // Tested afresh, because the release before it has cleared m_pressed. Buttons and a group's
    // body are ignored, so a double click inside a group creates no note.
    const Hit hit = hitTest(event.canvasPos);
    IdeaMapBoardController &map = board();
    switch (hit.target) {
    case Target::card:
    case Target::cardResize:
        map.openCard(hit.id);
        break;
    case Target::groupHeader:
        map.editGroup(hit.id);
        break;
    case Target::background:
        // A new note's top-left corner is where the author double-clicked.
        map.createNote(event.canvasPos);
        break;
    default:
        break;
    }
}

void IdeaMapSelectTool::hover(const IdeaMapPointerEvent &event)
{
    // Uses the same test as press, so the resize cursor appears just where a drag would resize.
    const Target target = hitTest(event.canvasPos).target;
    canvas().setToolCursor(target == Target::cardResize || target == Target::groupResize ? Qt::SizeFDiagCursor
                                                                                        : Qt::ArrowCursor);
}

void IdeaMapSelectTool::paint(QPainter &painter, const QRectF &)
{
    const auto band = board().selection().selectionRect;
    if (!band)
        return;
    const QColor accent = ThemeScope::instance().theme().color(ColorRole::primary);
    // A copy, so that the transparency applies to the fill while the outline keeps the full accent
    // colour.
    QColor fill = accent;
    fill.setAlphaF(float(kRubberBandOpacity));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(QPen(accent, kRubberBandStroke));
    painter.drawRect(*band);
    painter.restore();
}

// ---------------------------------------------------------------- connect

void IdeaMapConnectTool::paint(QPainter &painter, const QRectF &exposed)
{
    // The base tool's selection rectangle comes first, so the loose line lies over it.
    IdeaMapSelectTool::paint(painter, exposed);
    IdeaMapBoardController &map = board();
    const auto sourceId = map.selection().connectDragCardId;
    const auto point = map.selection().connectDragPoint;
    const IdeaMapCard *source = sourceId ? map.document().card(*sourceId) : nullptr;
    const auto index = sourceId ? map.document().scene().cardIndex(*sourceId) : std::nullopt;
    // The line needs a source card that still exists and is visible, and a pointer position; when
    // one is missing, nothing is drawn.
    if (!source || !point || !index || !map.document().scene().isVisible(*index))
        return;
    // Starts at the card's edge on the side of the pointer, so the line does not cross the card.
    const QPointF start = IdeaMapCanvasGeometry::rectEdgeToward(IdeaMapCanvasGeometry::cardRect(*source), *point);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeScope::instance().theme().color(ColorRole::primary), kLooseLineWidth));
    painter.drawLine(start, *point);
    // The head shows whatever direction the connection will get.
    if (const auto head = IdeaMapCanvasGeometry::arrowHead(start, *point)) {
        // Both strokes run from the tip at the pointer back to one side of the head.
        const QLineF strokes[] = {{*point, head->first}, {*point, head->second}};
        painter.drawLines(strokes, 2);
    }
    painter.restore();
}

} // namespace zembra
