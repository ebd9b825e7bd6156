/*
 * Keeps the shown board in memory, derives its scene and puts its changes into the database, with
 * undo and a waiting list for writes that a busy database refuses. Whatever replaces or edits the
 * lists ends in contentChanged, because card lookups go through the scene's index. Writes, undo
 * and redo run in a repository transaction that first replays m_heldBack, so new steps build on
 * what the user sees. A commit that succeeds ends the wait; one that meets a busy database can
 * leave the board with holdBack and the retry timer; other failures return to the stored content
 * with a message.
 */
#include "features/idea_map/idea_map_board_document.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "features/idea_map/idea_map_board_sizes.h"
#include "data/util/error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/error_words.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zembra {

using namespace idea_map_board;

IdeaMapBoardDocument::IdeaMapBoardDocument(ProjectIdeaMapRepository &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kHeldBackRetryDelay);
    connect(&m_retry, &DisplayTimer::timeout, this, &IdeaMapBoardDocument::retryHeldBack);
    contentChanged();
}

void IdeaMapBoardDocument::show(qint64 boardId, IdeaMapSnapshot content)
{
    m_boardId = boardId;
    // A change still held back is what the user sees of that board.
    const auto held = m_heldBack.find(boardId);
    m_content = held != m_heldBack.end() ? held->second : std::move(content);
    m_gestureOpen = false;
    m_history.clear();
    contentChanged();
}

bool IdeaMapBoardDocument::reload()
{
    if (!m_boardId)
        return true;
    m_gestureOpen = false;
    // The held copy is newer than the store, so it wins here; reading the store would make the
    // user's waiting change vanish from the canvas.
    if (const auto held = m_heldBack.find(*m_boardId); held != m_heldBack.end()) {
        m_content = held->second;
        contentChanged();
        return true;
    }
    try {
        // The three lists are read in full before the assignment, so a read that throws halfway
        // leaves the old content whole.
        m_content = readStored(*m_boardId);
    } catch (...) {
        return false;
    }
    contentChanged();
    return true;
}

IdeaMapSnapshot IdeaMapBoardDocument::readStored(qint64 boardId) const
{
    return {m_database.listIdeaMapCards(boardId), m_database.listIdeaMapConnections(boardId),
            m_database.listIdeaMapGroups(boardId)};
}

const IdeaMapCard *IdeaMapBoardDocument::card(qint64 id) const
{
    // The index comes from the last rebuild of the scene and the pointer leads into m_content, so
    // neither outlasts a change of the card list. Inside an adjust callback the scene still
    // describes the lists as they were before it.
    const auto index = m_scene.cardIndex(id);
    return index ? &m_content.cards[size_t(*index)] : nullptr;
}

const IdeaMapGroup *IdeaMapBoardDocument::group(qint64 id) const
{
    const auto found = std::find_if(m_content.groups.begin(), m_content.groups.end(),
                                    [id](const IdeaMapGroup &g) { return g.id == id; });
    return found == m_content.groups.end() ? nullptr : &*found;
}

bool IdeaMapBoardDocument::anyNoteCard(const std::vector<qint64> &cardIds) const
{
    return std::any_of(cardIds.begin(), cardIds.end(), [this](qint64 id) {
        const IdeaMapCard *c = card(id);
        return c && c->kind == IdeaMapCardKind::note;
    });
}

QPointF IdeaMapBoardDocument::freePlace(const QPointF &topLeft, const QSizeF &size) const
{
    const QPointF wanted(std::max(0.0, topLeft.x()), std::max(0.0, topLeft.y()));
    const auto isFree = [this, &size](const QPointF &at) {
        // The gap is added on all four sides, and rectangles that only share an edge do not
        // intersect, so a card exactly one gap away leaves the place free.
        const QRectF room =
            QRectF(at, size).adjusted(-kPlacementGap, -kPlacementGap, kPlacementGap, kPlacementGap);
        return std::none_of(m_content.cards.begin(), m_content.cards.end(), [&room](const IdeaMapCard &card) {
            return room.intersects(QRectF(card.x, card.y, card.width, card.height));
        });
    };
    if (isFree(wanted))
        return wanted;
    // The places around the one asked for, a card and a gap apart, ring by
    // ring and the nearest first within a ring, so that the new card lands
    // beside the ones in the way rather than on them.
    const double stepX = size.width() + kPlacementGap;
    const double stepY = size.height() + kPlacementGap;
    std::vector<QPointF> places;
    for (int ring = 1; ring <= kPlacementRings; ++ring) {
        places.clear();
        for (int row = -ring; row <= ring; ++row) {
            for (int column = -ring; column <= ring; ++column) {
                // Only the outline of the square is taken, as inner places were tried in earlier
                // rings: ring 1 offers 8 places, ring 2 offers 16, less those with a negative
                // coordinate.
                if (std::max(std::abs(row), std::abs(column)) != ring)
                    continue;
                const QPointF at = wanted + QPointF(double(column) * stepX, double(row) * stepY);
                if (at.x() >= 0 && at.y() >= 0)
                    places.push_back(at);
            }
        }
        const auto distance = [&wanted](const QPointF &at) {
            const QPointF off = at - wanted;
            return QPointF::dotProduct(off, off);
        };
        // With steps of 220 across and 120 down, the squared distances in ring 1 are 14400 above
        // and below, 48400 left and right, and 62800 on the diagonals. The stable sort keeps row
        // order on ties, so above is tried before below.
        std::stable_sort(places.begin(), places.end(),
                         [&distance](const QPointF &a, const QPointF &b) { return distance(a) < distance(b); });
        for (const QPointF &at : places) {
            if (isFree(at))
                return at;
        }
    }
    // A board crowded all around: below every card there is room.
    double bottom = 0;
    for (const IdeaMapCard &card : m_content.cards)
        bottom = std::max(bottom, card.y + card.height);
    return {wanted.x(), bottom + kPlacementGap};
}

void IdeaMapBoardDocument::setReferences(IdeaMapReferences references)
{
    m_references = std::move(references);
    contentChanged();
}

void IdeaMapBoardDocument::setImages(const std::vector<BookImageAsset> &images)
{
    m_thumbnails.clear();
    for (const BookImageAsset &image : images)
        m_thumbnails.emplace(image.id, image.thumbnail);
    // The scene is not built from thumbnails, so a redraw is enough and no rebuild is needed.
    emit changed();
}

void IdeaMapBoardDocument::setThumbnails(const std::map<qint64, QByteArray> &thumbnails)
{
    m_thumbnails = {thumbnails.begin(), thumbnails.end()};
    emit changed();
}

const QByteArray *IdeaMapBoardDocument::thumbnail(qint64 imageId) const
{
    const auto found = m_thumbnails.find(imageId);
    return found == m_thumbnails.end() ? nullptr : &found->second;
}

void IdeaMapBoardDocument::setFilter(IdeaMapFilter filter)
{
    m_filter = filter;
    contentChanged();
}

void IdeaMapBoardDocument::setSearchQuery(const QString &trimmedQuery)
{
    m_searchQuery = trimmedQuery;
    contentChanged();
}

void IdeaMapBoardDocument::clearFilterAndSearch()
{
    m_filter = IdeaMapFilter::all;
    m_searchQuery.clear();
    contentChanged();
}

void IdeaMapBoardDocument::contentChanged()
{
    m_scene.rebuild(m_content.cards, m_content.connections, m_content.groups, m_filter, m_searchQuery, m_references);
    emit changed();
}

void IdeaMapBoardDocument::beginGesture()
{
    // Repeated adjustments stop here, so three calls of adjust and the closing write leave a
    // single undo step holding the content from before the first.
    if (m_gestureOpen)
        return;
    m_history.remember(m_content);
    m_gestureOpen = true;
}

void IdeaMapBoardDocument::adjust(const std::function<void(IdeaMapSnapshot &)> &change)
{
    beginGesture();
    change(m_content);
    contentChanged();
}

bool IdeaMapBoardDocument::write(const std::function<void()> &steps)
{
    // Without an open gesture this records the step now, before the store changes; with one it
    // does nothing and the step from the gesture's start serves. On success the lists in memory
    // are not read back here.
    beginGesture();
    m_gestureOpen = false;
    return store(steps);
}

bool IdeaMapBoardDocument::writeWithBook(const std::function<void()> &steps)
{
    beginGesture();
    m_gestureOpen = false;
    // With holding back turned off, store takes no copy of the board, so a busy database ends in
    // its failure branch like any other error.
    return store(steps, false);
}

bool IdeaMapBoardDocument::writeUnrecorded(const std::function<void()> &steps)
{
    return store(steps);
}

void IdeaMapBoardDocument::beginWriteElsewhere()
{
    m_gestureOpen = false;
    // Recorded even when a gesture was open, so the outside change gets a step apart from that
    // gesture's.
    m_history.remember(m_content);
}

bool IdeaMapBoardDocument::store(const std::function<void()> &steps, bool holdsBack)
{
    // The board as the writes leave it, read inside their transaction: what
    // is held back when the commit meets a reader.
    std::optional<IdeaMapSnapshot> meant;
    try {
        m_database.inIdeaMapTransaction([&] {
            // Earlier held changes go in first, so the steps work on the rows the user sees and
            // the copy read afterwards contains both.
            writeHeldBack();
            steps();
            if (holdsBack && m_boardId)
                meant = readStored(*m_boardId);
        });
    } catch (...) {
        // The copy exists only if the steps and the reading all succeeded, so a busy error raised
        // earlier is reported as a failure. Answering true lets the caller go on as after a
        // commit, and a reload then finds the held copy.
        if (meant && isCurrentErrorDatabaseBusy()) {
            holdBack(*m_boardId, std::move(*meant));
            return true;
        }
        const UiText error = currentErrorWords();
        // The canvas must not keep showing what was never stored.
        reload();
        emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + error);
        return false;
    }
    endHoldBack();
    return true;
}

void IdeaMapBoardDocument::writeHeldBack()
{
    // Each board is replaced whole, so trying again after a rollback gives the same result. The
    // map is not emptied here, since the transaction may still fail; endHoldBack does that after
    // the commit.
    for (const auto &[boardId, content] : m_heldBack)
        m_database.replaceIdeaMapState(boardId, content.cards, content.connections, content.groups);
}

void IdeaMapBoardDocument::holdBack(qint64 boardId, IdeaMapSnapshot meant)
{
    // A later change to the same board overwrites the earlier copy, which it already includes.
    m_heldBack[boardId] = meant;
    if (m_boardId == boardId) {
        m_content = std::move(meant);
        contentChanged();
    }
    // A running timer is left alone, so a quick series of edits cannot keep pushing the retry
    // back.
    if (!m_retry.isActive())
        m_retry.start();
}

void IdeaMapBoardDocument::endHoldBack()
{
    m_heldBack.clear();
    m_retry.stop();
    m_heldBackTries = 0;
    // The end of the wait is announced only if its beginning was, and the flag is reset for the
    // next one.
    if (std::exchange(m_heldBackTold, false))
        emit heldBackNoticeChanged(false);
}

void IdeaMapBoardDocument::retryHeldBack()
{
    if (m_heldBack.empty())
        return;
    try {
        m_database.inIdeaMapTransaction([this] { writeHeldBack(); });
    } catch (...) {
        if (isCurrentErrorDatabaseBusy()) {
            // Tries 1 to 19 stay silent and the 20th, after about five seconds of 250 ms waits,
            // sends the notice; the exchanged flag keeps later tries from sending it again.
            if (++m_heldBackTries >= kHeldBackNoticeTries && !std::exchange(m_heldBackTold, true))
                emit heldBackNoticeChanged(true);
            // The timer is single-shot, so each busy try has to start it again.
            m_retry.start();
            return;
        }
        // Refused for another reason: what the store holds is shown again.
        const UiText error = currentErrorWords();
        // This must come before reload, which would otherwise show the held copy again instead of
        // the stored board.
        endHoldBack();
        reload();
        emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + error);
        return;
    }
    endHoldBack();
}

void IdeaMapBoardDocument::flushHeldBack()
{
    if (m_heldBack.empty())
        return;
    // An exception leaves this method before endHoldBack, so the held changes are kept and can
    // still be written later.
    m_database.inIdeaMapTransaction([this] { writeHeldBack(); });
    endHoldBack();
}

UiText IdeaMapBoardDocument::heldBackText()
{
    return UiText("Another program is reading the book; your latest changes to the idea map will be saved as soon "
                  "as it lets go");
}

std::optional<IdeaMapSnapshot> IdeaMapBoardDocument::undo()
{
    return restored(true);
}

std::optional<IdeaMapSnapshot> IdeaMapBoardDocument::redo()
{
    return restored(false);
}

std::optional<IdeaMapSnapshot> IdeaMapBoardDocument::restored(bool undoing)
{
    if (!m_boardId || !(undoing ? m_history.canUndo() : m_history.canRedo()))
        return std::nullopt;
    // A gesture still open is over: its step is the one undone.
    m_gestureOpen = false;
    const IdeaMapSnapshot *next = undoing ? m_history.nextUndo() : m_history.nextRedo();
    // Copied before the transaction, because the history moves its stacks during the step, and the
    // busy branch below needs the content the step leads to.
    const std::optional<IdeaMapSnapshot> target = next ? std::optional<IdeaMapSnapshot>(*next) : std::nullopt;
    std::optional<IdeaMapSnapshot> shown;
    try {
        m_database.inIdeaMapTransaction([&] {
            writeHeldBack();
            shown = undoing ? m_history.undo(m_content, m_database, *m_boardId)
                            : m_history.redo(m_content, m_database, *m_boardId);
        });
    } catch (...) {
        // A reader kept the step from the file: it is held back, and shown.
        if (target && isCurrentErrorDatabaseBusy()) {
            holdBack(*m_boardId, *target);
            return target;
        }
        const UiText error = currentErrorWords();
        // The stacks moved all the same; the board shows what the store holds.
        reload();
        emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + error);
        return std::nullopt;
    }
    endHoldBack();
    // The lists change only after the commit, so a step that is rolled back does not reach the
    // canvas from here.
    if (shown) {
        m_content = *shown;
        contentChanged();
    }
    return shown;
}

} // namespace zembra
