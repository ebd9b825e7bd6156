#include "features/idea_map/idea_map_board_controller.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "data/util/error_text.h"
#include "features/idea_map/idea_map_prompts.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace zembra {

namespace {

template<typename Record>
const Record *findById(const std::vector<Record> &records, qint64 id)
{
    const auto found = std::find_if(records.begin(), records.end(), [id](const Record &r) { return r.id == id; });
    return found == records.end() ? nullptr : &*found;
}

template<typename Record>
Record *findById(std::vector<Record> &records, qint64 id)
{
    const auto found = std::find_if(records.begin(), records.end(), [id](const Record &r) { return r.id == id; });
    return found == records.end() ? nullptr : &*found;
}

bool contains(const std::vector<qint64> &ids, qint64 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

IdeaMapBoardController::IdeaMapBoardController(ProjectIdeaMapRepository &database, IdeaMapPrompts &prompts,
                                               QObject *parent)
    : QObject(parent), m_database(database), m_prompts(prompts)
{
    contentChanged();
}

// ---------------------------------------------------------------- content

void IdeaMapBoardController::load(qint64 boardId)
{
    IdeaMapSnapshot content{m_database.listIdeaMapCards(boardId), m_database.listIdeaMapConnections(boardId),
                            m_database.listIdeaMapGroups(boardId)};
    show(boardId, std::move(content));
}

void IdeaMapBoardController::show(qint64 boardId, IdeaMapSnapshot content)
{
    m_boardId = boardId;
    m_cards = std::move(content.cards);
    m_connections = std::move(content.connections);
    m_groups = std::move(content.groups);
    m_selectedCardIds.clear();
    m_selectedGroupId.reset();
    m_selectionStart.reset();
    m_selectionRect.reset();
    m_connectMode = false;
    forgetConnectPicks();
    m_activeCardId.reset();
    m_draggedCardIds.clear();
    m_draggedGroupId.reset();
    m_draggedGroupCardIds.clear();
    m_resizedGroupId.reset();
    m_history.clear();
    contentChanged();
}

bool IdeaMapBoardController::reloadMap()
{
    if (!m_boardId)
        return true;
    try {
        std::vector<IdeaMapCard> cards = m_database.listIdeaMapCards(*m_boardId);
        std::vector<IdeaMapConnection> connections = m_database.listIdeaMapConnections(*m_boardId);
        std::vector<IdeaMapGroup> groups = m_database.listIdeaMapGroups(*m_boardId);
        m_cards = std::move(cards);
        m_connections = std::move(connections);
        m_groups = std::move(groups);
    } catch (...) {
        return false;
    }
    contentChanged();
    return true;
}

const IdeaMapCard *IdeaMapBoardController::card(qint64 id) const
{
    const auto index = m_scene.cardIndex(id);
    return index ? &m_cards[size_t(*index)] : nullptr;
}

const IdeaMapGroup *IdeaMapBoardController::group(qint64 id) const
{
    return findById(m_groups, id);
}

void IdeaMapBoardController::setReferences(IdeaMapReferences references)
{
    m_references = std::move(references);
    contentChanged();
}

void IdeaMapBoardController::setImages(const std::vector<BookImageAsset> &images)
{
    m_thumbnails.clear();
    for (const BookImageAsset &image : images)
        m_thumbnails.emplace(image.id, image.thumbnail);
    emit changed();
}

void IdeaMapBoardController::setThumbnails(const std::map<qint64, QByteArray> &thumbnails)
{
    m_thumbnails = {thumbnails.begin(), thumbnails.end()};
    emit changed();
}

const QByteArray *IdeaMapBoardController::thumbnail(qint64 imageId) const
{
    const auto found = m_thumbnails.find(imageId);
    return found == m_thumbnails.end() ? nullptr : &found->second;
}

void IdeaMapBoardController::setFilter(IdeaMapFilter filter)
{
    m_filter = filter;
    contentChanged();
}

void IdeaMapBoardController::setSearchQuery(const QString &trimmedQuery)
{
    m_searchQuery = trimmedQuery;
    contentChanged();
}

void IdeaMapBoardController::contentChanged()
{
    m_scene.rebuild(m_cards, m_connections, m_groups, m_filter, m_searchQuery, m_references);
    emit changed();
}

IdeaMapSnapshot IdeaMapBoardController::snapshot() const
{
    return {m_cards, m_connections, m_groups};
}

void IdeaMapBoardController::rememberState()
{
    m_history.remember(snapshot());
}

bool IdeaMapBoardController::write(const std::function<void()> &steps)
{
    try {
        m_database.inIdeaMapTransaction(steps);
        return true;
    } catch (...) {
        const QString error = currentErrorText();
        // The canvas must not keep showing what was never stored.
        reloadMap();
        emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + error);
        return false;
    }
}

// ---------------------------------------------------------------- view

void IdeaMapBoardController::changeView(const std::function<void(IdeaMapViewState &)> &change)
{
    change(m_view);
    emit viewChanged();
}

void IdeaMapBoardController::fitCards()
{
    changeView([this](IdeaMapViewState &view) { view.fitCards(m_cards, m_groups); });
}

void IdeaMapBoardController::setMinimapVisible(bool visible)
{
    m_minimapVisible = visible;
    emit viewChanged();
}

bool IdeaMapBoardController::viewLocked() const
{
    return m_activeCardId || m_draggedGroupId || m_selectMode || m_connectMode;
}

double IdeaMapBoardController::dragScale() const
{
    return std::max(m_view.scale(), kMinDragScale);
}

// ---------------------------------------------------------------- selection

bool IdeaMapBoardController::isSelected(qint64 cardId) const
{
    return contains(m_selectedCardIds, cardId);
}

void IdeaMapBoardController::selectOnly(qint64 cardId)
{
    m_selectedCardIds.assign(1, cardId);
}

void IdeaMapBoardController::setSelectMode(bool on)
{
    m_selectMode = on;
    m_selectionStart.reset();
    m_selectionRect.reset();
    emit changed();
}

void IdeaMapBoardController::setConnectMode(bool on)
{
    m_connectMode = on;
    forgetConnectPicks();
    m_selectMode = false;
    m_selectionStart.reset();
    m_selectionRect.reset();
    emit changed();
}

void IdeaMapBoardController::forgetConnectPicks()
{
    m_connectSourceCardId.reset();
    m_connectDragCardId.reset();
    m_connectDragPoint.reset();
}

void IdeaMapBoardController::selectCard(qint64 cardId, bool additive)
{
    if (m_connectMode) {
        selectConnectionCard(cardId);
        return;
    }
    if (!additive)
        selectOnly(cardId);
    else if (const auto found = std::find(m_selectedCardIds.begin(), m_selectedCardIds.end(), cardId);
             found != m_selectedCardIds.end())
        m_selectedCardIds.erase(found);
    else
        m_selectedCardIds.push_back(cardId);
    emit changed();
}

void IdeaMapBoardController::selectGroup(qint64 groupId)
{
    m_selectedGroupId = groupId;
    emit changed();
}

void IdeaMapBoardController::tapBackground()
{
    if (m_connectMode)
        return;
    m_selectedCardIds.clear();
    m_selectedGroupId.reset();
    emit changed();
}

void IdeaMapBoardController::selectConnectionCard(qint64 cardId)
{
    if (!m_connectSourceCardId) {
        m_connectSourceCardId = cardId;
        emit changed();
    } else if (*m_connectSourceCardId == cardId) {
        m_connectSourceCardId.reset();
        emit changed();
    } else {
        connectCards(*m_connectSourceCardId, cardId);
    }
}

// ---------------------------------------------------------------- card drags

void IdeaMapBoardController::startCardDrag(qint64 cardId)
{
    const IdeaMapCard *dragged = card(cardId);
    if (!dragged)
        return;
    if (m_connectMode) {
        m_connectSourceCardId = cardId;
        m_connectDragCardId = cardId;
        m_connectDragPoint = idea_map_rules::cardCentre(*dragged);
        emit changed();
        return;
    }
    rememberState();
    if (!isSelected(cardId))
        selectOnly(cardId);
    m_draggedCardIds = m_selectedCardIds;
    m_activeCardId = cardId;
    emit changed();
}

void IdeaMapBoardController::dragCard(const QPointF &delta)
{
    const QPointF v = delta / dragScale();
    if (m_connectMode) {
        if (!m_connectDragCardId)
            return;
        const IdeaMapCard *source = card(*m_connectDragCardId);
        const QPointF from = m_connectDragPoint ? *m_connectDragPoint
                                                : (source ? idea_map_rules::cardCentre(*source) : QPointF());
        m_connectDragPoint = from + v;
        emit changed();
        return;
    }
    if (m_draggedCardIds.empty())
        return;
    const QSizeF canvas = m_scene.canvasSize();
    for (IdeaMapCard &c : m_cards) {
        if (!contains(m_draggedCardIds, c.id))
            continue;
        c.x = std::clamp(c.x + v.x(), 0.0, std::max(0.0, canvas.width() - c.width));
        c.y = std::clamp(c.y + v.y(), 0.0, std::max(0.0, canvas.height() - c.height));
    }
    contentChanged();
}

void IdeaMapBoardController::endCardDrag()
{
    if (m_connectMode) {
        const std::optional<qint64> source = m_connectDragCardId;
        std::optional<qint64> target;
        if (m_connectDragPoint)
            target = cardAt(*m_connectDragPoint, source);
        m_connectDragCardId.reset();
        m_connectDragPoint.reset();
        if (source && target) {
            emit changed();
            connectCards(*source, *target);
        } else {
            m_connectSourceCardId.reset();
            emit changed();
        }
        return;
    }
    const std::vector<qint64> moved = std::exchange(m_draggedCardIds, {});
    m_activeCardId.reset();
    emit changed();
    if (moved.empty())
        return;
    std::vector<IdeaMapCard> toWrite;
    for (const IdeaMapCard &c : m_cards) {
        if (contains(moved, c.id))
            toWrite.push_back(c);
    }
    write([&] {
        for (const IdeaMapCard &c : toWrite)
            m_database.updateIdeaMapCard(c.id, {.x = c.x, .y = c.y});
    });
}

void IdeaMapBoardController::startCardResize(qint64 cardId)
{
    if (!card(cardId))
        return;
    rememberState();
    selectOnly(cardId);
    m_activeCardId = cardId;
    emit changed();
}

void IdeaMapBoardController::resizeCard(const QPointF &delta)
{
    if (!m_activeCardId)
        return;
    IdeaMapCard *resized = findById(m_cards, *m_activeCardId);
    if (!resized)
        return;
    const QPointF v = delta / dragScale();
    resized->width = std::clamp(resized->width + v.x(), kCardMinWidth, kCardMaxWidth);
    resized->height = std::clamp(resized->height + v.y(), kCardMinHeight, kCardMaxHeight);
    contentChanged();
}

void IdeaMapBoardController::endCardResize()
{
    const std::optional<qint64> id = std::exchange(m_activeCardId, std::nullopt);
    emit changed();
    const IdeaMapCard *resized = id ? card(*id) : nullptr;
    if (!resized)
        return;
    const IdeaMapCard written = *resized;
    write([&] { m_database.updateIdeaMapCard(written.id, {.width = written.width, .height = written.height}); });
}

// ---------------------------------------------------------------- groups

void IdeaMapBoardController::startGroupDrag(qint64 groupId)
{
    const IdeaMapGroup *dragged = group(groupId);
    if (!dragged)
        return;
    rememberState();
    m_selectedGroupId = groupId;
    m_draggedGroupId = groupId;
    m_draggedGroupCardIds = idea_map_rules::cardsInGroup(*dragged, m_cards);
    emit changed();
}

void IdeaMapBoardController::dragGroup(const QPointF &delta)
{
    if (!m_draggedGroupId)
        return;
    IdeaMapGroup *dragged = findById(m_groups, *m_draggedGroupId);
    if (!dragged)
        return;
    const QPointF v = delta / dragScale();
    const QSizeF before = m_scene.canvasSize();
    dragged->x = std::clamp(dragged->x + v.x(), 0.0, std::max(0.0, before.width() - dragged->width));
    dragged->y = std::clamp(dragged->y + v.y(), 0.0, std::max(0.0, before.height() - dragged->height));
    // A group stopped at the edge does not stop its cards.
    const QSizeF after = IdeaMapCanvasGeometry::canvasSize(m_cards, m_groups);
    for (IdeaMapCard &c : m_cards) {
        if (!contains(m_draggedGroupCardIds, c.id))
            continue;
        c.x = std::clamp(c.x + v.x(), 0.0, std::max(0.0, after.width() - c.width));
        c.y = std::clamp(c.y + v.y(), 0.0, std::max(0.0, after.height() - c.height));
    }
    contentChanged();
}

void IdeaMapBoardController::endGroupDrag()
{
    const std::optional<qint64> id = std::exchange(m_draggedGroupId, std::nullopt);
    const std::vector<qint64> carried = std::exchange(m_draggedGroupCardIds, {});
    emit changed();
    const IdeaMapGroup *dragged = id ? group(*id) : nullptr;
    if (!dragged)
        return;
    const IdeaMapGroup written = *dragged;
    std::vector<IdeaMapCard> cards;
    for (const IdeaMapCard &c : m_cards) {
        if (contains(carried, c.id))
            cards.push_back(c);
    }
    write([&] {
        m_database.updateIdeaMapGroup(written.id, {.x = written.x, .y = written.y});
        for (const IdeaMapCard &c : cards)
            m_database.updateIdeaMapCard(c.id, {.x = c.x, .y = c.y});
    });
}

void IdeaMapBoardController::startGroupResize(qint64 groupId)
{
    if (!group(groupId))
        return;
    rememberState();
    m_resizedGroupId = groupId;
}

void IdeaMapBoardController::resizeGroup(const QPointF &delta)
{
    if (!m_resizedGroupId)
        return;
    IdeaMapGroup *resized = findById(m_groups, *m_resizedGroupId);
    if (!resized)
        return;
    const QPointF v = delta / dragScale();
    resized->width = std::clamp(resized->width + v.x(), kGroupMinWidth, kGroupMaxWidth);
    resized->height = std::clamp(resized->height + v.y(), kGroupMinHeight, kGroupMaxHeight);
    contentChanged();
}

void IdeaMapBoardController::endGroupResize()
{
    const std::optional<qint64> id = std::exchange(m_resizedGroupId, std::nullopt);
    const IdeaMapGroup *resized = id ? group(*id) : nullptr;
    if (!resized)
        return;
    const IdeaMapGroup written = *resized;
    write([&] { m_database.updateIdeaMapGroup(written.id, {.width = written.width, .height = written.height}); });
}

// ---------------------------------------------------------------- rubber band

void IdeaMapBoardController::startSelection(const QPointF &point)
{
    m_selectionStart = point;
    m_selectionRect = QRectF(point, QSizeF(0, 0));
    emit changed();
}

void IdeaMapBoardController::updateSelection(const QPointF &point)
{
    if (!m_selectionStart)
        return;
    m_selectionRect = QRectF(*m_selectionStart, point).normalized();
    emit changed();
}

void IdeaMapBoardController::finishSelection(bool additive)
{
    if (!m_selectMode || !m_selectionRect)
        return;
    const QRectF band = *m_selectionRect;
    if (!additive)
        m_selectedCardIds.clear();
    // Hidden cards count; a band that only touches a card's edge does not.
    for (int index : m_scene.cardsIn(band)) {
        const QRectF r = IdeaMapCanvasGeometry::cardRect(m_cards[size_t(index)]);
        const bool overlaps = band.right() > r.left() && r.right() > band.left() && band.bottom() > r.top()
                              && r.bottom() > band.top();
        const qint64 id = m_cards[size_t(index)].id;
        if (overlaps && !isSelected(id))
            m_selectedCardIds.push_back(id);
    }
    m_selectionStart.reset();
    m_selectionRect.reset();
    emit changed();
}

std::optional<qint64> IdeaMapBoardController::cardAt(const QPointF &point, std::optional<qint64> skip) const
{
    const auto index = m_scene.cardAt(point, skip, m_cards);
    if (!index)
        return std::nullopt;
    return m_cards[size_t(*index)].id;
}

// ---------------------------------------------------------------- commands

void IdeaMapBoardController::createNote(const QPointF &topLeft)
{
    const std::optional<qint64> board = m_boardId;
    if (!board)
        return;
    const auto draft = m_prompts.noteDraft(std::nullopt);
    if (!draft || draft->title.isEmpty() || m_boardId != board)
        return;
    rememberState();
    const QPointF at = freePlace(topLeft);
    qint64 id = 0;
    if (!write([&] {
            id = m_database.createIdeaMapCard(*board, IdeaMapCardKind::note, draft->title, draft->body, at.x(), at.y(),
                                              kNoteWidth, kNoteHeight, std::nullopt, std::nullopt, kNoteColor);
        }))
        return;
    reloadMap();
    selectOnly(id);
    emit changed();
}

void IdeaMapBoardController::editNote(qint64 cardId)
{
    const IdeaMapCard *edited = card(cardId);
    if (!edited)
        return;
    const auto draft = m_prompts.noteDraft(*edited);
    if (!draft || draft->title.isEmpty() || !card(cardId))
        return;
    rememberState();
    if (write([&] { m_database.updateIdeaMapCard(cardId, {.title = draft->title, .body = draft->body}); }))
        reloadMap();
}

void IdeaMapBoardController::openCard(qint64 cardId)
{
    const IdeaMapCard *opened = card(cardId);
    if (!opened)
        return;
    if (opened->kind == IdeaMapCardKind::note)
        editNote(cardId);
    else
        emit openReferenceRequested(*opened);
}

void IdeaMapBoardController::deleteCard(qint64 cardId)
{
    if (!card(cardId))
        return;
    rememberState();
    if (!write([&] { m_database.deleteIdeaMapCard(cardId); }))
        return;
    std::erase(m_selectedCardIds, cardId);
    if (m_connectSourceCardId == cardId)
        m_connectSourceCardId.reset();
    reloadMap();
}

void IdeaMapBoardController::deleteSelectedCards()
{
    if (m_selectedCardIds.empty())
        return;
    const bool anyHidden = std::any_of(m_selectedCardIds.begin(), m_selectedCardIds.end(), [this](qint64 id) {
        const auto index = m_scene.cardIndex(id);
        return index && !m_scene.isVisible(*index);
    });
    // A rubber band also takes cards the author cannot see: say so first.
    if (anyHidden
        && !m_prompts.confirm(QString::fromUtf8(uiKey("Remove selected cards from map")),
                              QString::fromUtf8(uiKey("Some of the selected cards are hidden on the map. Remove them too?")),
                              QString::fromUtf8(uiKey("Remove from map"))))
        return;
    const std::vector<qint64> removed = m_selectedCardIds;
    rememberState();
    if (!write([&] {
            for (qint64 id : removed)
                m_database.deleteIdeaMapCard(id);
        }))
        return;
    m_selectedCardIds.clear();
    if (m_connectSourceCardId && contains(removed, *m_connectSourceCardId))
        m_connectSourceCardId.reset();
    reloadMap();
}

void IdeaMapBoardController::toggleGroup(qint64 groupId)
{
    const IdeaMapGroup *toggled = group(groupId);
    if (!toggled)
        return;
    const bool collapsed = !toggled->collapsed;
    rememberState();
    if (write([&] { m_database.updateIdeaMapGroup(groupId, {.collapsed = collapsed}); }))
        reloadMap();
}

void IdeaMapBoardController::editGroup(qint64 groupId)
{
    const IdeaMapGroup *renamed = group(groupId);
    if (!renamed)
        return;
    const QString before = renamed->title;
    const auto title = m_prompts.askName(QString::fromUtf8(uiKey("Rename group")), before);
    if (!title || title->isEmpty() || *title == before || !group(groupId))
        return;
    rememberState();
    if (write([&] { m_database.updateIdeaMapGroup(groupId, {.title = *title}); }))
        reloadMap();
}

void IdeaMapBoardController::deleteGroup(qint64 groupId)
{
    if (!group(groupId))
        return;
    rememberState();
    if (!write([&] { m_database.deleteIdeaMapGroup(groupId); }))
        return;
    if (m_selectedGroupId == groupId)
        m_selectedGroupId.reset();
    reloadMap();
}

void IdeaMapBoardController::connectCards(qint64 fromCardId, qint64 toCardId)
{
    const std::optional<qint64> board = m_boardId;
    const auto draft = m_prompts.connectionDraft(std::nullopt);
    // Cancelled: a source picked by a tap stays picked.
    if (!draft || !board || m_boardId != board)
        return;
    rememberState();
    if (!write([&] { m_database.createIdeaMapConnection(*board, fromCardId, toCardId, draft->label, draft->directed); }))
        return;
    m_connectSourceCardId.reset();
    reloadMap();
}

void IdeaMapBoardController::editConnection(qint64 connectionId)
{
    const IdeaMapConnection *edited = findById(m_connections, connectionId);
    if (!edited)
        return;
    const auto draft = m_prompts.connectionDraft(*edited);
    if (!draft || !findById(m_connections, connectionId))
        return;
    rememberState();
    const bool stored = write([&] {
        if (draft->deleteRequested)
            m_database.deleteIdeaMapConnection(connectionId);
        else
            m_database.updateIdeaMapConnection(connectionId, draft->directed, draft->label);
    });
    if (stored)
        reloadMap();
}

void IdeaMapBoardController::dropReference(const IdeaMapReference &reference, const QPointF &canvasPoint)
{
    emit referenceDropped(reference, canvasPoint - kDropOffset);
}

// ---------------------------------------------------------------- undo

void IdeaMapBoardController::applySnapshot(const IdeaMapSnapshot &restored)
{
    m_cards = restored.cards;
    m_connections = restored.connections;
    m_groups = restored.groups;
    std::erase_if(m_selectedCardIds, [&restored](qint64 id) {
        return std::none_of(restored.cards.begin(), restored.cards.end(), [id](const IdeaMapCard &c) { return c.id == id; });
    });
    forgetConnectPicks();
    contentChanged();
}

bool IdeaMapBoardController::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (command && key == Qt::Key_Z) {
        if (modifiers & Qt::ShiftModifier)
            redo();
        else
            undo();
    } else if (command && key == Qt::Key_Y) {
        redo();
    } else if (command && key == Qt::Key_C) {
        emit copyRequested();
    } else if (command && key == Qt::Key_V) {
        emit pasteRequested();
    } else if (command && key == Qt::Key_D) {
        emit duplicateRequested();
    } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        deleteSelectedCards();
    } else {
        return false;
    }
    return true;
}

void IdeaMapBoardController::undo()
{
    if (!m_boardId || !m_history.canUndo())
        return;
    if (const auto restored = m_history.undo(snapshot(), m_database, *m_boardId))
        applySnapshot(*restored);
    else
        emit changed(); // the stacks moved all the same
}

void IdeaMapBoardController::redo()
{
    if (!m_boardId || !m_history.canRedo())
        return;
    if (const auto restored = m_history.redo(snapshot(), m_database, *m_boardId))
        applySnapshot(*restored);
    else
        emit changed();
}

} // namespace zembra
