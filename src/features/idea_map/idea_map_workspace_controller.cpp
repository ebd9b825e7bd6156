/*
 * Keeps one board of the idea map on screen and moves between boards without letting a late result
 * overwrite a newer one. load() and switchBoard() are coroutines that empty the board, await
 * m_reader and apply what came back only if m_serial still has the number they took. The result
 * goes to m_board, whose document also gets the references and thumbnails that the cards draw on.
 * The board commands write to the repository, read the list into m_boards again and, where another
 * board has to be shown, end in switchBoard(). A focus request waits in m_focusTarget until the
 * state is ready and revealFocusTarget() can deal with it.
 */
#include "features/idea_map/idea_map_workspace_controller.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "data/store/repositories/project_planning_repository.h"
#include "data/util/error_text.h"
#include "features/idea_map/idea_map_prompts.h"
#include "features/idea_map/idea_map_reference.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace zembra {

namespace {

// The images are the project's, not the board's: they are read when the
// workspace loads, and again only after they changed.
IdeaMapBoardContent readBoard(ProjectIdeaMapRepository &database, qint64 boardId)
{
    // With no thumbnails here, load() uses the map it read itself and switchBoard() leaves the
    // document's as they are.
    return {{database.listIdeaMapCards(boardId), database.listIdeaMapConnections(boardId),
             database.listIdeaMapGroups(boardId)},
            std::nullopt};
}

// Ids are compared only within one kind: a target of kind bookNode with id 7 matches a book node
// card whose bookNodeId is 7, but not a planning item card with planningItemId 7. A note never
// matches.
bool matches(const IdeaMapCard &card, const IdeaMapFocusTarget &target)
{
    if (card.kind != target.kind)
        return false;
    const std::optional<qint64> reference =
        card.kind == IdeaMapCardKind::planningItem ? card.planningItemId : card.bookNodeId;
    return card.kind != IdeaMapCardKind::note && reference == target.id;
}

} // namespace

IdeaMapWorkspaceController::IdeaMapWorkspaceController(ProjectIdeaMapRepository &database,
                                                       ProjectPlanningRepository *planning, IdeaMapPrompts &prompts,
                                                       QObject *parent)
    : QObject(parent), m_database(database), m_planning(planning), m_prompts(prompts), m_board(database, prompts)
{
    // This reader never suspends, so with it a load or a switch runs to its end within the call.
    m_reader = [this](qint64 boardId) -> QCoro::Task<IdeaMapBoardContent> { co_return readBoard(m_database, boardId); };
    connect(&m_board, &IdeaMapBoardController::messageRequested, this, &IdeaMapWorkspaceController::messageRequested);
}

IdeaMapWorkspaceController::~IdeaMapWorkspaceController() = default;

// The pointer leads into m_boards and dies when that list is replaced, so callers copy what they
// need before a prompt or a reread. It is null when no board is shown or the shown one is not in
// the list.
const IdeaMapBoard *IdeaMapWorkspaceController::currentBoard() const
{
    const std::optional<qint64> id = m_board.document().boardId();
    const auto found = std::find_if(m_boards.begin(), m_boards.end(), [&](const IdeaMapBoard &b) { return b.id == id; });
    return found == m_boards.end() ? nullptr : &*found;
}

void IdeaMapWorkspaceController::setNodes(std::vector<BookNode> nodes)
{
    m_nodes = std::move(nodes);
    // The references depend on the nodes and the planning items together, so load() rebuilds them
    // too once the items are in.
    m_board.document().setReferences(IdeaMapReferences::from(m_nodes, m_planningItems));
}

void IdeaMapWorkspaceController::setState(State state)
{
    m_state = state;
    emit changed();
}

void IdeaMapWorkspaceController::requestFocus(const std::optional<IdeaMapFocusTarget> &target,
                                              std::function<void()> handled)
{
    // Asking again for a target that is still pending only replaces the callback. Once it was
    // revealed m_focusTarget is empty, so the same target counts as new again.
    const bool fresh = target && target != m_focusTarget;
    m_focusTarget = target;
    m_focusHandled = std::move(handled);
    if (!fresh || m_state != State::ready)
        return;
    // The controller is a parameter, not a capture: parameters are kept in the coroutine's frame,
    // while the lambda object is gone after this statement. The QPointer turns null if the
    // controller is destroyed during the await, which the catch block tests.
    [](QPointer<IdeaMapWorkspaceController> self) -> QCoro::Task<> {
        try {
            co_await self->revealFocusTarget();
        } catch (...) {
            if (self)
                emit self->messageRequested(UiText(uiKey("Idea map could not be saved: ")) + currentErrorText());
        }
    }(this);
}

// ---------------------------------------------------------------- loading

QCoro::Task<> IdeaMapWorkspaceController::load()
{
    const quint64 serial = ++m_serial;
    // Whatever raises m_serial later, be it another load, a switch or holdForWrite(), makes this
    // guard false, and the code after the await then leaves everything alone.
    const AwaitGuard current(this, [this, serial] { return m_serial == serial; });
    m_state = State::loading;
    m_board.show(0, {});
    emit changed();
    try {
        // This comes before the listing, so that a default board made here is in the list as well.
        // The reads go into locals, and a failing one leaves the previous lists in place.
        const IdeaMapBoard board = m_database.getOrCreateIdeaMapBoard();
        std::vector<IdeaMapBoard> boards = m_database.listIdeaMapBoards();
        std::vector<PlanningItem> items = m_planning ? m_planning->listPlanningItems() : std::vector<PlanningItem>{};
        std::map<qint64, QByteArray> thumbnails = m_database.listImageThumbnails();
        IdeaMapBoardContent content = co_await m_reader(board.id);
        if (!current)
            co_return;
        // Sorted by type, then by name without regard to case, then by id, which makes the order
        // definite: "anna" with id 5 and "Anna" with id 2 compare equal by name, so id 2 comes
        // first.
        std::sort(items.begin(), items.end(), [](const PlanningItem &a, const PlanningItem &b) {
            if (a.type != b.type)
                return a.type < b.type;
            if (const int byName = a.name.compare(b.name, Qt::CaseInsensitive); byName != 0)
                return byName < 0;
            return a.id < b.id;
        });
        m_boards = std::move(boards);
        m_planningItems = std::move(items);
        // References and thumbnails go in before the cards that need them are shown.
        m_board.document().setReferences(IdeaMapReferences::from(m_nodes, m_planningItems));
        m_board.document().setThumbnails(content.thumbnails ? *content.thumbnails : thumbnails);
        m_board.show(board.id, std::move(content.content));
        // The state has to be ready first, because revealFocusTarget() returns at once in any
        // other state.
        setState(State::ready);
        co_await revealFocusTarget();
    } catch (...) {
        const QString error = currentErrorText();
        // A load that was overtaken stays silent: the state now belongs to whatever took the newer
        // number.
        if (current) {
            qWarning("The idea map could not be read: %s", qPrintable(error));
            setState(State::failed);
        }
    }
}

QCoro::Task<> IdeaMapWorkspaceController::switchBoard(qint64 boardId, std::optional<IdeaMapBoardContent> read)
{
    const auto found = std::find_if(m_boards.begin(), m_boards.end(), [&](const IdeaMapBoard &b) { return b.id == boardId; });
    // The board on screen is skipped only while ready. After a failed read the same id passes, so
    // choosing the board again retries it.
    if (found == m_boards.end() || (m_state == State::ready && m_board.document().boardId() == boardId))
        co_return;
    const quint64 serial = ++m_serial;
    const AwaitGuard current(this, [this, serial] { return m_serial == serial; });
    // The modes outlast a switch; only their picks on the old board go.
    const bool connecting = m_board.selection().connectMode;
    // Both modes are read before the empty board is shown and set again only after the content is
    // in.
    const bool selecting = m_board.selection().selectMode;
    // Until the board's content arrives nothing of the old one may be
    // undone or acted on.
    m_state = State::loading;
    m_board.show(boardId, {});
    emit changed();
    try {
        IdeaMapBoardContent content;
        // Content handed in skips the await, so the switch is then complete when the call returns.
        if (read)
            content = std::move(*read);
        else
            content = co_await m_reader(boardId);
        if (!current)
            co_return;
        if (content.thumbnails)
            m_board.document().setThumbnails(*content.thumbnails);
        m_board.show(boardId, std::move(content.content));
        if (connecting)
            m_board.setConnectMode(true);
        m_board.setSelectMode(selecting);
        setState(State::ready);
        m_board.fitCards();
    } catch (...) {
        const QString error = currentErrorText();
        if (current) {
            qWarning("The idea map could not be read: %s", qPrintable(error));
            setState(State::failed);
        }
    }
}

// ---------------------------------------------------------------- focus

std::optional<qint64> IdeaMapWorkspaceController::findFocusCard(const std::vector<IdeaMapCard> &cards) const
{
    for (const IdeaMapCard &card : cards) {
        if (m_focusTarget && matches(card, *m_focusTarget))
            return card.id;
    }
    return std::nullopt;
}

// Looks for the target on the shown board, then on the others in list order, and only if no board
// has it adds a card for it at the visible centre.
QCoro::Task<> IdeaMapWorkspaceController::revealFocusTarget()
{
    const std::optional<IdeaMapFocusTarget> target = m_focusTarget;
    if (!target || m_state != State::ready || !m_board.document().boardId())
        co_return;
    const AwaitGuard alive(this);
    std::optional<qint64> cardId = findFocusCard(m_board.document().cards());
    if (!cardId) {
        const qint64 shown = *m_board.document().boardId();
        // The loop runs over a copy, since m_boards may be replaced while the switch is awaited.
        for (const IdeaMapBoard &other : std::vector<IdeaMapBoard>(m_boards)) {
            // Only the cards of the other boards are read here; a whole board is loaded just for
            // the one that holds a match.
            if (other.id == shown || !findFocusCard(m_database.listIdeaMapCards(other.id)))
                continue;
            co_await switchBoard(other.id);
            if (!alive)
                co_return;
            cardId = findFocusCard(m_board.document().cards());
            break;
        }
    }
    if (!cardId) {
        std::optional<IdeaMapReference> reference;
        if (target->kind == IdeaMapCardKind::bookNode) {
            // A trashed node gets no new card, though a card that already shows it is still found
            // above.
            const auto node = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const BookNode &n) {
                return n.id == target->id && !n.trashedAt;
            });
            if (node != m_nodes.end())
                reference = ideaMapReferenceForNode(*node);
        } else if (target->kind == IdeaMapCardKind::planningItem) {
            const auto item = std::find_if(m_planningItems.begin(), m_planningItems.end(),
                                           [&](const PlanningItem &i) { return i.id == target->id; });
            if (item != m_planningItems.end())
                reference = ideaMapReferenceForPlanningItem(*item);
        }
        // switchBoard() reports a failed read through the state and does not throw, so the state
        // is checked again before a card is added.
        if (reference && m_state == State::ready)
            cardId = m_board.addReferenceCard(*reference, m_board.visibleCenter());
    }
    if (cardId && m_board.document().card(*cardId)) {
        // The groups are opened first, so that the card is visible when it gets the focus.
        m_board.expandGroupsContaining(*cardId);
        m_board.focusCard(*cardId);
        emit cardFocused(*cardId);
    }
    // The request ends here even if nothing was found. It is cleared before the callback runs, so
    // that a new request made from there is not wiped, and the callback is called through a copy
    // because it may be replaced while running.
    m_focusTarget.reset();
    // The window answers by handing new inputs, which replace the callback.
    if (const std::function<void()> handled = m_focusHandled)
        handled();
}

// ---------------------------------------------------------------- boards

void IdeaMapWorkspaceController::readBoards()
{
    // If the read throws, the old list stays and no change is announced.
    m_boards = m_database.listIdeaMapBoards();
    emit changed();
}

void IdeaMapWorkspaceController::reloadBoards()
{
    // The new list is held back until the thumbnails are read too, so m_boards changes only if
    // both reads succeed.
    std::vector<IdeaMapBoard> boards = m_database.listIdeaMapBoards();
    m_board.document().setThumbnails(m_database.listImageThumbnails());
    m_boards = std::move(boards);
    emit changed();
}

void IdeaMapWorkspaceController::holdForWrite()
{
    // No read follows this new number, so it just cancels the pending ones. The board's content
    // stays in the document for showHeldBoard().
    ++m_serial;
    setState(State::loading);
}

void IdeaMapWorkspaceController::setWritten(std::vector<IdeaMapBoard> boards,
                                            const std::map<qint64, QByteArray> &thumbnails)
{
    m_board.document().setThumbnails(thumbnails);
    m_boards = std::move(boards);
    emit changed();
}

void IdeaMapWorkspaceController::showHeldBoard()
{
    // The state turns ready even if the reload fails, or the workspace would stay held.
    if (!m_board.document().reload())
        qWarning("The idea map could not be read again.");
    setState(State::ready);
}

// To be called from a catch block, as the message is made from the exception being handled. The
// reread has its own try, so that a second failure does not escape from the caller's handler.
void IdeaMapWorkspaceController::storeFailed()
{
    emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + currentErrorText());
    // Show what is stored, not what was meant to be.
    try {
        readBoards();
    } catch (...) {
        qWarning("The idea map boards could not be read: %s", qPrintable(currentErrorText()));
    }
}

QCoro::Task<> IdeaMapWorkspaceController::createBoard()
{
    const auto title = m_prompts.askName(QString::fromUtf8(uiKey("New idea map")), QString());
    if (!title || title->isEmpty())
        co_return;
    qint64 id = 0;
    try {
        id = m_database.createIdeaMapBoard(*title).id;
        // The list must hold the new board before the switch, which ignores ids it does not find
        // there.
        readBoards();
    } catch (...) {
        storeFailed();
        co_return;
    }
    co_await switchBoard(id);
}

void IdeaMapWorkspaceController::renameBoard()
{
    const IdeaMapBoard *board = currentBoard();
    if (!board)
        return;
    // Id and title are copied before the prompt, because the list may be replaced while it is open
    // and the pointer would dangle.
    const qint64 id = board->id;
    const QString before = board->title;
    const auto title = m_prompts.askName(QString::fromUtf8(uiKey("Rename idea map")), before);
    if (!title || title->isEmpty() || *title == before)
        return;
    try {
        m_database.updateIdeaMapBoard(id, *title);
        readBoards();
    } catch (...) {
        storeFailed();
    }
}

void IdeaMapWorkspaceController::setDefaultBoard()
{
    const IdeaMapBoard *board = currentBoard();
    if (!board || board->isDefault)
        return;
    try {
        // No title is passed, as only the default mark is to change.
        m_database.updateIdeaMapBoard(board->id, std::nullopt, true);
        readBoards();
    } catch (...) {
        storeFailed();
    }
}

QCoro::Task<> IdeaMapWorkspaceController::deleteBoard()
{
    const IdeaMapBoard *board = currentBoard();
    // The last board cannot be deleted, so there is one left to switch to.
    if (!board || m_boards.size() < 2)
        co_return;
    const qint64 id = board->id;
    if (!m_prompts.confirm(QString::fromUtf8(uiKey("Delete idea map")),
                           QString::fromUtf8(uiKey("Delete this board and all of its cards?")),
                           QString::fromUtf8(uiKey("Delete"))))
        co_return;
    try {
        m_database.deleteIdeaMapBoard(id);
        readBoards();
    } catch (...) {
        storeFailed();
        co_return;
    }
    // The list was read again without the deleted board: if it held 3, 5 and 8 and 3 went, the
    // front is now 5.
    if (!m_boards.empty())
        co_await switchBoard(m_boards.front().id);
}

// ---------------------------------------------------------------- images

void IdeaMapWorkspaceController::refreshImages()
{
    // A failed read keeps the old thumbnails and does not stop the callers from setting the image.
    try {
        m_board.document().setThumbnails(m_database.listImageThumbnails());
    } catch (...) {
        qWarning("The project's images could not be read: %s", qPrintable(currentErrorText()));
    }
}

void IdeaMapWorkspaceController::createImageCard()
{
    if (!m_board.document().boardId() || !m_pickImage)
        return;
    const std::optional<qint64> board = m_board.document().boardId();
    // A copy: the picker is a dialog, and a redraw of the window while it is
    // open may give this controller another picker.
    const auto pickImage = m_pickImage;
    const std::optional<BookImageAsset> image = pickImage();
    // If another board came up while the picker was open, the image is dropped and not placed on a
    // board it was not picked for.
    if (!image || m_board.document().boardId() != board)
        return;
    // Read before the card is made, so that the thumbnail of an image new to the project is there
    // when the card appears.
    refreshImages();
    m_board.createImageCard(*image);
}

void IdeaMapWorkspaceController::changeCardImage(qint64 cardId, bool remove)
{
    // Removing needs no picker, so it is handled before the check for one.
    if (remove) {
        m_board.setCardImage(cardId, std::nullopt);
        return;
    }
    if (!m_pickImage)
        return;
    // A copy, as above.
    const auto pickImage = m_pickImage;
    const std::optional<BookImageAsset> image = pickImage();
    if (!image)
        return;
    refreshImages();
    m_board.setCardImage(cardId, image->id);
}

} // namespace zembra
