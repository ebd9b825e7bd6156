/*
 * Turns the user's actions on an idea map board into changes of the document, the selection and
 * the view. Most commands follow one path: look the item up by id, ask a prompt where needed,
 * check again that the target is still there, write to the store, then reload the document. A
 * failed write ends the command before the selection is touched. Changes to content and selection
 * are announced by changed, those to the view by viewChanged.
 */
#include "features/idea_map/idea_map_board_controller.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "features/idea_map/idea_map_prompts.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace zembra {

using namespace idea_map_board;

namespace {

bool contains(const std::vector<qint64> &ids, qint64 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// One undo or redo step: only cards that exist after it stay selected, and
// the connect mode's picks are forgotten.
void stepThroughHistory(IdeaMapBoardController &board, IdeaMapBoardDocument &document, IdeaMapSelection &selection,
                        bool undoing)
{
    // Without a board or a step to take nothing happens, and no signal is sent.
    if (!document.boardId() || !(undoing ? document.canUndo() : document.canRedo()))
        return;
    if (undoing ? document.undo() : document.redo()) {
        std::erase_if(selection.selectedCardIds, [&document](qint64 id) { return !document.card(id); });
        selection.forgetConnectPicks();
    }
    // The stacks moved even when the store refused the step.
    emit board.changed();
}

} // namespace

IdeaMapBoardController::IdeaMapBoardController(ProjectIdeaMapRepository &database, IdeaMapPrompts &prompts,
                                               QObject *parent)
    : QObject(parent), m_database(database), m_prompts(prompts), m_document(database)
{
    // The document's own signals are passed on, so listeners need to know just the controller.
    // Commands that end in a reload rely on this instead of emitting changed themselves.
    connect(&m_document, &IdeaMapBoardDocument::changed, this, &IdeaMapBoardController::changed);
    connect(&m_document, &IdeaMapBoardDocument::messageRequested, this, &IdeaMapBoardController::messageRequested);
}

// ---------------------------------------------------------------- content

void IdeaMapBoardController::load(qint64 boardId)
{
    // All three lists are read before anything on display is replaced; if a read throws, the
    // previous board stays as it was.
    IdeaMapSnapshot content{m_database.listIdeaMapCards(boardId), m_database.listIdeaMapConnections(boardId),
                            m_database.listIdeaMapGroups(boardId)};
    show(boardId, std::move(content));
}

void IdeaMapBoardController::show(qint64 boardId, IdeaMapSnapshot content)
{
    // The modes stay; everything picked on the board before goes.
    m_selection = {.selectMode = m_selection.selectMode};
    // Comes after the selection is reset, so listeners told of the new content do not meet ids
    // picked on the previous board.
    m_document.show(boardId, std::move(content));
}

// ---------------------------------------------------------------- view

void IdeaMapBoardController::changeView(const std::function<void(IdeaMapViewState &)> &change)
{
    // The view is altered in place and the signal follows even if the values came out the same.
    change(m_view);
    emit viewChanged();
}

void IdeaMapBoardController::fitCards()
{
    changeView([this](IdeaMapViewState &view) { view.fitCards(m_document.cards(), m_document.groups()); });
}

void IdeaMapBoardController::setMinimapVisible(bool visible)
{
    m_minimapVisible = visible;
    emit viewChanged();
}

// True while a card is active, a group is being dragged, or one of the two modes is on. The ids
// are optionals, so it is their presence that counts, not their value.
bool IdeaMapBoardController::viewLocked() const
{
    const IdeaMapSelection &s = m_selection;
    return s.activeCardId || s.draggedGroupId || s.selectMode || s.connectMode;
}

// ---------------------------------------------------------------- modes

void IdeaMapBoardController::setSelectMode(bool on)
{
    m_selection.selectMode = on;
    // Switching in either direction discards a half-drawn selection rectangle; the cards already
    // selected stay.
    m_selection.selectionStart.reset();
    m_selection.selectionRect.reset();
    emit changed();
}

void IdeaMapBoardController::setConnectMode(bool on)
{
    // Earlier picks are forgotten both on entering and on leaving, so a connection cannot start
    // from a card picked in a previous round. Select mode ends too.
    m_selection.connectMode = on;
    m_selection.forgetConnectPicks();
    m_selection.selectMode = false;
    m_selection.selectionStart.reset();
    m_selection.selectionRect.reset();
    emit changed();
}

// ---------------------------------------------------------------- commands

void IdeaMapBoardController::createNote(const QPointF &topLeft)
{
    // Remembered for the comparison after the prompt: if board 3 was shown when it opened and
    // board 5 is shown when it closes, no note is created.
    const std::optional<qint64> board = m_document.boardId();
    if (!board)
        return;
    const auto draft = m_prompts.noteDraft(std::nullopt);
    if (!draft || draft->title.isEmpty() || m_document.boardId() != board)
        return;
    // Looked for after the prompt, so the place is free in the content as it is now.
    const QPointF at = m_document.freePlace(topLeft, {kNoteWidth, kNoteHeight});
    qint64 id = 0;
    if (!m_document.write([&] {
            id = m_database.createIdeaMapCard(*board, IdeaMapCardKind::note, draft->title, draft->body, at.x(), at.y(),
                                              kNoteWidth, kNoteHeight, std::nullopt, std::nullopt, kNoteColor);
        }))
        return;
    m_document.reload();
    m_selection.selectOnly(id);
    emit changed();
}

void IdeaMapBoardController::editNote(qint64 cardId)
{
    const IdeaMapCard *edited = m_document.card(cardId);
    if (!edited)
        return;
    const auto draft = m_prompts.noteDraft(*edited);
    // The card is looked up again by id, because it may have gone while the prompt was open. The
    // earlier pointer must not be used from here on, as the content it points into may have been
    // replaced.
    if (!draft || draft->title.isEmpty() || !m_document.card(cardId))
        return;
    if (m_document.write([&] { m_database.updateIdeaMapCard(cardId, {.title = draft->title, .body = draft->body}); }))
        m_document.reload();
}

void IdeaMapBoardController::openCard(qint64 cardId)
{
    const IdeaMapCard *opened = m_document.card(cardId);
    if (!opened)
        return;
    // Notes are edited on the spot; other kinds stand for something elsewhere, so opening them is
    // left to whoever handles the signal.
    if (opened->kind == IdeaMapCardKind::note)
        editNote(cardId);
    else
        emit openReferenceRequested(*opened);
}

void IdeaMapBoardController::deleteCard(qint64 cardId)
{
    if (!m_document.card(cardId))
        return;
    if (!m_document.write([&] { m_database.deleteIdeaMapCard(cardId); }))
        return;
    // The id leaves the selection and the connect mode's source before the reload, so that
    // listeners do not find a selected card that no longer exists.
    std::erase(m_selection.selectedCardIds, cardId);
    if (m_selection.connectSourceCardId == cardId)
        m_selection.connectSourceCardId.reset();
    m_document.reload();
}

void IdeaMapBoardController::deleteSelectedCards()
{
    if (m_selection.selectedCardIds.empty())
        return;
    const IdeaMapScene &scene = m_document.scene();
    // Ids that have no index in the scene do not count as hidden and do not trigger the question.
    const bool anyHidden = std::any_of(m_selection.selectedCardIds.begin(), m_selection.selectedCardIds.end(),
                                       [&scene](qint64 id) {
                                           const auto index = scene.cardIndex(id);
                                           return index && !scene.isVisible(*index);
                                       });
    // A rubber band also takes cards the author cannot see: say so first.
    if (anyHidden
        && !m_prompts.confirm(QString::fromUtf8(uiKey("Remove selected cards from map")),
                              QString::fromUtf8(uiKey("Some of the selected cards are hidden on the map. Remove them too?")),
                              QString::fromUtf8(uiKey("Remove from map"))))
        return;
    // A copy, because the selection is cleared below while the list is still needed to check the
    // connect source.
    const std::vector<qint64> removed = m_selection.selectedCardIds;
    if (!m_document.write([&] {
            for (qint64 id : removed)
                m_database.deleteIdeaMapCard(id);
        }))
        return;
    m_selection.selectedCardIds.clear();
    if (m_selection.connectSourceCardId && contains(removed, *m_selection.connectSourceCardId))
        m_selection.connectSourceCardId.reset();
    m_document.reload();
}

void IdeaMapBoardController::toggleGroup(qint64 groupId)
{
    const IdeaMapGroup *toggled = m_document.group(groupId);
    if (!toggled)
        return;
    // Worked out before the write, so the stored value is the opposite of what the board showed
    // when the command began.
    const bool collapsed = !toggled->collapsed;
    if (m_document.write([&] { m_database.updateIdeaMapGroup(groupId, {.collapsed = collapsed}); }))
        m_document.reload();
}

void IdeaMapBoardController::editGroup(qint64 groupId)
{
    const IdeaMapGroup *renamed = m_document.group(groupId);
    if (!renamed)
        return;
    // Copied out of the group, since the pointer may no longer be valid after the prompt. The copy
    // also serves to recognise an unchanged title, which like an empty one is not written.
    const QString before = renamed->title;
    const auto title = m_prompts.askName(QString::fromUtf8(uiKey("Rename group")), before);
    if (!title || title->isEmpty() || *title == before || !m_document.group(groupId))
        return;
    if (m_document.write([&] { m_database.updateIdeaMapGroup(groupId, {.title = *title}); }))
        m_document.reload();
}

void IdeaMapBoardController::deleteGroup(qint64 groupId)
{
    if (!m_document.group(groupId))
        return;
    if (!m_document.write([&] { m_database.deleteIdeaMapGroup(groupId); }))
        return;
    // Other selected groups stay selected; just the deleted one is let go, ahead of the reload.
    if (m_selection.selectedGroupId == groupId)
        m_selection.selectedGroupId.reset();
    m_document.reload();
}

void IdeaMapBoardController::connectCards(qint64 fromCardId, qint64 toCardId)
{
    const std::optional<qint64> board = m_document.boardId();
    const auto draft = m_prompts.connectionDraft(std::nullopt);
    // Cancelled: a source picked by a tap stays picked.
    if (!draft || !board || m_document.boardId() != board)
        return;
    if (!m_document.write(
            [&] { m_database.createIdeaMapConnection(*board, fromCardId, toCardId, draft->label, draft->directed); }))
        return;
    // Cleared only after the connection is stored, so a failed write, like a cancelled prompt,
    // leaves the picked source in place for another try.
    m_selection.connectSourceCardId.reset();
    m_document.reload();
}

void IdeaMapBoardController::editConnection(qint64 connectionId)
{
    // Searches the current list on each call. It runs once for the prompt's values and again
    // afterwards to see whether the connection still exists; the first pointer is not used after
    // the prompt.
    const auto find = [this, connectionId]() -> const IdeaMapConnection * {
        const std::vector<IdeaMapConnection> &connections = m_document.connections();
        const auto found = std::find_if(connections.begin(), connections.end(),
                                        [connectionId](const IdeaMapConnection &c) { return c.id == connectionId; });
        return found == connections.end() ? nullptr : &*found;
    };
    const IdeaMapConnection *edited = find();
    if (!edited)
        return;
    const auto draft = m_prompts.connectionDraft(*edited);
    if (!draft || !find())
        return;
    const bool stored = m_document.write([&] {
        // A delete request wins: label and direction from the same draft are then ignored.
        if (draft->deleteRequested)
            m_database.deleteIdeaMapConnection(connectionId);
        else
            m_database.updateIdeaMapConnection(connectionId, draft->directed, draft->label);
    });
    if (stored)
        m_document.reload();
}

void IdeaMapBoardController::dropReference(const IdeaMapReference &reference, const QPointF &canvasPoint)
{
    // Shifts the drop point by a fixed offset to get the card's top-left corner. No card is
    // created here; the receiver of the signal decides what becomes of the reference.
    emit referenceDropped(reference, canvasPoint - kDropOffset);
}

// ---------------------------------------------------------------- keys and undo

bool IdeaMapBoardController::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Either Control or Meta counts as the command key.
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (command && key == Qt::Key_Z) {
        // Shift turns undo into redo, so redo has two shortcuts: this one and the command key with
        // Y.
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
        // Reported as handled even when nothing is selected, and the same goes for undo with no
        // step left.
        deleteSelectedCards();
    } else {
        // Tells the caller that the key has no meaning here and can be used elsewhere.
        return false;
    }
    return true;
}

void IdeaMapBoardController::undo()
{
    stepThroughHistory(*this, m_document, m_selection, true);
}

void IdeaMapBoardController::redo()
{
    stepThroughHistory(*this, m_document, m_selection, false);
}

} // namespace zembra
