/*
 * Turns pointer taps and drags into changes of the board's selection, its document and, when a
 * gesture ends, its stored rows. A drag or resize runs in three steps: the start records ids in
 * IdeaMapSelection, each move changes the cards or groups through adjust(), and the end clears the
 * ids and passes copies of the result to write(). The class holds only the board reference, so
 * those ids are the sole link between the steps, and a move that finds none leaves the document
 * alone. Connect mode takes its own path through the card methods and ends in connectCards().
 */
#include "features/idea_map/idea_map_board_gestures.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "features/idea_map/idea_map_board_controller.h"

#include <algorithm>

namespace zembra {

using namespace idea_map_board;

namespace {

bool contains(const std::vector<qint64> &ids, qint64 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Answers a pointer into the vector itself, valid only while the vector is not resized, or null
// when no record has the id. The callers use it at once inside an adjust() callback.
template<typename Record>
Record *findById(std::vector<Record> &records, qint64 id)
{
    const auto found = std::find_if(records.begin(), records.end(), [id](const Record &r) { return r.id == id; });
    return found == records.end() ? nullptr : &*found;
}

} // namespace

double IdeaMapBoardGestures::dragScale() const
{
    // Dividing a viewport delta by this gives canvas distance: at scale 0.5 a pointer movement of
    // 10 moves a card by 20. The lower bound also keeps the divisor from reaching zero.
    return std::max(m_board.m_view.scale(), kMinDragScale);
}

// ---------------------------------------------------------------- taps

void IdeaMapBoardGestures::selectCard(qint64 cardId, bool additive)
{
    IdeaMapSelection &s = m_board.m_selection;
    if (s.connectMode) {
        selectConnectionCard(cardId);
        return;
    }
    // Without additive the list is replaced even if the card was part of a larger selection. With
    // it, a tap on 4 turns [4, 7] into [7], and a tap on 9 turns it into [4, 7, 9].
    if (!additive)
        s.selectOnly(cardId);
    else if (const auto found = std::find(s.selectedCardIds.begin(), s.selectedCardIds.end(), cardId);
             found != s.selectedCardIds.end())
        s.selectedCardIds.erase(found);
    else
        s.selectedCardIds.push_back(cardId);
    emit m_board.changed();
}

// Leaves the selected cards as they are, so a group and cards can be selected together.
void IdeaMapBoardGestures::selectGroup(qint64 groupId)
{
    m_board.m_selection.selectedGroupId = groupId;
    emit m_board.changed();
}

void IdeaMapBoardGestures::tapBackground()
{
    IdeaMapSelection &s = m_board.m_selection;
    // Returning here keeps the source card already picked, so a tap beside a card does not lose
    // it.
    if (s.connectMode)
        return;
    s.selectedCardIds.clear();
    s.selectedGroupId.reset();
    emit m_board.changed();
}

// The first tap picks the source, a second on the same card drops it, and one on another card
// connects the two.
void IdeaMapBoardGestures::selectConnectionCard(qint64 cardId)
{
    IdeaMapSelection &s = m_board.m_selection;
    if (!s.connectSourceCardId) {
        s.connectSourceCardId = cardId;
        emit m_board.changed();
    } else if (*s.connectSourceCardId == cardId) {
        s.connectSourceCardId.reset();
        emit m_board.changed();
    } else {
        m_board.connectCards(*s.connectSourceCardId, cardId);
    }
}

// ---------------------------------------------------------------- card drags

void IdeaMapBoardGestures::startCardDrag(qint64 cardId)
{
    IdeaMapSelection &s = m_board.m_selection;
    const IdeaMapCard *dragged = m_board.m_document.card(cardId);
    if (!dragged)
        return;
    // A connection drag moves only a point in the selection, so no undo step is begun for it.
    if (s.connectMode) {
        s.connectSourceCardId = cardId;
        s.connectDragCardId = cardId;
        s.connectDragPoint = idea_map_rules::cardCentre(*dragged);
        emit m_board.changed();
        return;
    }
    m_board.m_document.beginGesture();
    // Dragging a selected card carries the whole selection; dragging any other card selects it
    // first and carries it alone. With [4, 7] selected, a drag on 7 moves both, a drag on 9 moves
    // only 9.
    if (!s.isSelected(cardId))
        s.selectOnly(cardId);
    s.draggedCardIds = s.selectedCardIds;
    s.activeCardId = cardId;
    emit m_board.changed();
}

void IdeaMapBoardGestures::dragCard(const QPointF &delta)
{
    IdeaMapSelection &s = m_board.m_selection;
    IdeaMapBoardDocument &document = m_board.m_document;
    const QPointF v = delta / dragScale();
    if (s.connectMode) {
        if (!s.connectDragCardId)
            return;
        const IdeaMapCard *source = document.card(*s.connectDragCardId);
        // The point starts at the source's centre rather than under the pointer, and each delta is
        // added to where the last one left it.
        const QPointF from = s.connectDragPoint ? *s.connectDragPoint
                                                : (source ? idea_map_rules::cardCentre(*source) : QPointF());
        s.connectDragPoint = from + v;
        emit m_board.changed();
        return;
    }
    if (s.draggedCardIds.empty())
        return;
    // Read once before any card moves, so all dragged cards are held to the same bounds.
    const QSizeF canvas = document.canvasSize();
    document.adjust([&](IdeaMapSnapshot &content) {
        for (IdeaMapCard &c : content.cards) {
            if (!contains(s.draggedCardIds, c.id))
                continue;
            // On a canvas 1000 wide a card 232 wide stops at x 768. The inner max covers a card
            // larger than the canvas, where std::clamp would otherwise get an upper bound below
            // its lower one. Each card is clamped by itself, so one at the edge stops while the
            // others go on and their spacing changes.
            c.x = std::clamp(c.x + v.x(), 0.0, std::max(0.0, canvas.width() - c.width));
            c.y = std::clamp(c.y + v.y(), 0.0, std::max(0.0, canvas.height() - c.height));
        }
    });
}

void IdeaMapBoardGestures::endCardDrag()
{
    IdeaMapSelection &s = m_board.m_selection;
    if (s.connectMode) {
        // The source and target are taken before the resets below clear what they are read from.
        // The source is passed as the card to skip, so that a drop finds another card than the one
        // dragged from.
        const std::optional<qint64> source = s.connectDragCardId;
        std::optional<qint64> target;
        if (s.connectDragPoint)
            target = cardAt(*s.connectDragPoint, source);
        s.connectDragCardId.reset();
        s.connectDragPoint.reset();
        if (source && target) {
            emit m_board.changed();
            m_board.connectCards(*source, *target);
        } else {
            // Dropped on no other card: the pick made at the start goes too, so the next tap
            // begins a new connection.
            s.connectSourceCardId.reset();
            emit m_board.changed();
        }
        return;
    }
    // Takes the ids and empties the list in one step, so the drag is over before anything is
    // written.
    const std::vector<qint64> moved = std::exchange(s.draggedCardIds, {});
    s.activeCardId.reset();
    emit m_board.changed();
    if (moved.empty())
        return;
    // Copies, so the write does not depend on the document's list staying as it is. A card removed
    // during the drag is no longer in that list and is skipped.
    std::vector<IdeaMapCard> toWrite;
    for (const IdeaMapCard &c : m_board.m_document.cards()) {
        if (contains(moved, c.id))
            toWrite.push_back(c);
    }
    ProjectIdeaMapRepository &database = m_board.m_database;
    m_board.m_document.write([&] {
        for (const IdeaMapCard &c : toWrite)
            database.updateIdeaMapCard(c.id, {.x = c.x, .y = c.y});
    });
}

// Shares activeCardId with the card drag but leaves draggedCardIds alone, which is what dragCard()
// goes by.
void IdeaMapBoardGestures::startCardResize(qint64 cardId)
{
    if (!m_board.m_document.card(cardId))
        return;
    m_board.m_document.beginGesture();
    m_board.m_selection.selectOnly(cardId);
    m_board.m_selection.activeCardId = cardId;
    emit m_board.changed();
}

void IdeaMapBoardGestures::resizeCard(const QPointF &delta)
{
    const std::optional<qint64> id = m_board.m_selection.activeCardId;
    if (!id || !m_board.m_document.card(*id))
        return;
    const QPointF v = delta / dragScale();
    m_board.m_document.adjust([&](IdeaMapSnapshot &content) {
        // Not tested for null, because the check above has already found this id in the document.
        IdeaMapCard *resized = findById(content.cards, *id);
        // The top left corner stays put. Movement past a limit is not remembered: at scale 1, a
        // width of 232 dragged by 400 stops at 560, and moving back by 10 gives 550 at once.
        resized->width = std::clamp(resized->width + v.x(), kCardMinWidth, kCardMaxWidth);
        resized->height = std::clamp(resized->height + v.y(), kCardMinHeight, kCardMaxHeight);
    });
}

void IdeaMapBoardGestures::endCardResize()
{
    const std::optional<qint64> id = std::exchange(m_board.m_selection.activeCardId, std::nullopt);
    emit m_board.changed();
    const IdeaMapCard *resized = id ? m_board.m_document.card(*id) : nullptr;
    if (!resized)
        return;
    const IdeaMapCard written = *resized;
    ProjectIdeaMapRepository &database = m_board.m_database;
    m_board.m_document.write(
        [&] { database.updateIdeaMapCard(written.id, {.width = written.width, .height = written.height}); });
}

// ---------------------------------------------------------------- groups

void IdeaMapBoardGestures::startGroupDrag(qint64 groupId)
{
    const IdeaMapGroup *dragged = m_board.m_document.group(groupId);
    if (!dragged)
        return;
    m_board.m_document.beginGesture();
    IdeaMapSelection &s = m_board.m_selection;
    s.selectedGroupId = groupId;
    s.draggedGroupId = groupId;
    // The cards carried are settled here, once; cards the group passes over during the drag do not
    // join it.
    s.draggedGroupCardIds = idea_map_rules::cardsInGroup(*dragged, m_board.m_document.cards());
    emit m_board.changed();
}

void IdeaMapBoardGestures::dragGroup(const QPointF &delta)
{
    const IdeaMapSelection &s = m_board.m_selection;
    IdeaMapBoardDocument &document = m_board.m_document;
    if (!s.draggedGroupId || !document.group(*s.draggedGroupId))
        return;
    const QPointF v = delta / dragScale();
    const QSizeF before = document.canvasSize();
    document.adjust([&](IdeaMapSnapshot &content) {
        IdeaMapGroup *dragged = findById(content.groups, *s.draggedGroupId);
        // Only the group's own position is clamped here; the cards below get the full movement.
        // With a movement of -30, a group at x 10 stops at 0 while its card at 50 goes on to 20.
        dragged->x = std::clamp(dragged->x + v.x(), 0.0, std::max(0.0, before.width() - dragged->width));
        dragged->y = std::clamp(dragged->y + v.y(), 0.0, std::max(0.0, before.height() - dragged->height));
        // A group stopped at the edge does not stop its cards.
        const QSizeF after = IdeaMapCanvasGeometry::canvasSize(content.cards, content.groups);
        // The canvas was measured again with the group moved and its cards not yet, and only once,
        // so a card's bounds do not depend on its place in the list.
        for (IdeaMapCard &c : content.cards) {
            if (!contains(s.draggedGroupCardIds, c.id))
                continue;
            c.x = std::clamp(c.x + v.x(), 0.0, std::max(0.0, after.width() - c.width));
            c.y = std::clamp(c.y + v.y(), 0.0, std::max(0.0, after.height() - c.height));
        }
    });
}

void IdeaMapBoardGestures::endGroupDrag()
{
    IdeaMapSelection &s = m_board.m_selection;
    const std::optional<qint64> id = std::exchange(s.draggedGroupId, std::nullopt);
    const std::vector<qint64> carried = std::exchange(s.draggedGroupCardIds, {});
    emit m_board.changed();
    const IdeaMapGroup *dragged = id ? m_board.m_document.group(*id) : nullptr;
    // If the group is gone, the cards it carried are not written either.
    if (!dragged)
        return;
    const IdeaMapGroup written = *dragged;
    std::vector<IdeaMapCard> cards;
    for (const IdeaMapCard &c : m_board.m_document.cards()) {
        if (contains(carried, c.id))
            cards.push_back(c);
    }
    ProjectIdeaMapRepository &database = m_board.m_database;
    // The group and its cards go into a single write() call, since they moved as one gesture.
    m_board.m_document.write([&] {
        database.updateIdeaMapGroup(written.id, {.x = written.x, .y = written.y});
        for (const IdeaMapCard &c : cards)
            database.updateIdeaMapCard(c.id, {.x = c.x, .y = c.y});
    });
}

// Keeps its own id apart from the drag's, and leaves the selected group unchanged.
void IdeaMapBoardGestures::startGroupResize(qint64 groupId)
{
    if (!m_board.m_document.group(groupId))
        return;
    m_board.m_document.beginGesture();
    m_board.m_selection.resizedGroupId = groupId;
}

void IdeaMapBoardGestures::resizeGroup(const QPointF &delta)
{
    const std::optional<qint64> id = m_board.m_selection.resizedGroupId;
    if (!id || !m_board.m_document.group(*id))
        return;
    const QPointF v = delta / dragScale();
    m_board.m_document.adjust([&](IdeaMapSnapshot &content) {
        IdeaMapGroup *resized = findById(content.groups, *id);
        // Cards are not touched by a group's resize; which of them belong to it is worked out at
        // the next startGroupDrag().
        resized->width = std::clamp(resized->width + v.x(), kGroupMinWidth, kGroupMaxWidth);
        resized->height = std::clamp(resized->height + v.y(), kGroupMinHeight, kGroupMaxHeight);
    });
}

void IdeaMapBoardGestures::endGroupResize()
{
    const std::optional<qint64> id = std::exchange(m_board.m_selection.resizedGroupId, std::nullopt);
    const IdeaMapGroup *resized = id ? m_board.m_document.group(*id) : nullptr;
    if (!resized)
        return;
    const IdeaMapGroup written = *resized;
    ProjectIdeaMapRepository &database = m_board.m_database;
    m_board.m_document.write(
        [&] { database.updateIdeaMapGroup(written.id, {.width = written.width, .height = written.height}); });
}

// ---------------------------------------------------------------- rubber band

void IdeaMapBoardGestures::startSelection(const QPointF &point)
{
    m_board.m_selection.selectionStart = point;
    m_board.m_selection.selectionRect = QRectF(point, QSizeF(0, 0));
    emit m_board.changed();
}

void IdeaMapBoardGestures::updateSelection(const QPointF &point)
{
    IdeaMapSelection &s = m_board.m_selection;
    if (!s.selectionStart)
        return;
    // A band drawn up or to the left would have negative sides: from (100, 100) to (40, 60) it
    // becomes a rectangle at (40, 60), 60 wide and 40 high. The edge comparisons in
    // finishSelection() rely on this.
    s.selectionRect = QRectF(*s.selectionStart, point).normalized();
    emit m_board.changed();
}

void IdeaMapBoardGestures::finishSelection(bool additive)
{
    IdeaMapSelection &s = m_board.m_selection;
    if (!s.selectMode || !s.selectionRect)
        return;
    const QRectF band = *s.selectionRect;
    if (!additive)
        s.selectedCardIds.clear();
    // The scene answers positions in this list, so both must describe the same state of the
    // document.
    const std::vector<IdeaMapCard> &cards = m_board.m_document.cards();
    // Hidden cards count; a band that only touches a card's edge does not.
    for (int index : m_board.m_document.scene().cardsIn(band)) {
        const QRectF r = IdeaMapCanvasGeometry::cardRect(cards[size_t(index)]);
        const bool overlaps = band.right() > r.left() && r.right() > band.left() && band.bottom() > r.top()
                              && r.bottom() > band.top();
        const qint64 id = cards[size_t(index)].id;
        // An additive band may cover cards already selected; the check keeps each id in the list
        // once.
        if (overlaps && !s.isSelected(id))
            s.selectedCardIds.push_back(id);
    }
    s.selectionStart.reset();
    s.selectionRect.reset();
    emit m_board.changed();
}

std::optional<qint64> IdeaMapBoardGestures::cardAt(const QPointF &point, std::optional<qint64> skip) const
{
    const std::vector<IdeaMapCard> &cards = m_board.m_document.cards();
    const auto index = m_board.m_document.scene().cardAt(point, skip, cards);
    if (!index)
        return std::nullopt;
    // The id is returned rather than the position, which holds only as long as the list is
    // unchanged.
    return cards[size_t(*index)].id;
}

} // namespace zembra
