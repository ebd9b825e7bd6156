#include "features/idea_map/idea_map_board_document.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "features/idea_map/idea_map_board_sizes.h"
#include "data/util/error_text.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace zembra {

using namespace idea_map_board;

IdeaMapBoardDocument::IdeaMapBoardDocument(ProjectIdeaMapRepository &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    contentChanged();
}

void IdeaMapBoardDocument::show(qint64 boardId, IdeaMapSnapshot content)
{
    m_boardId = boardId;
    m_content = std::move(content);
    m_gestureOpen = false;
    m_history.clear();
    contentChanged();
}

bool IdeaMapBoardDocument::reload()
{
    if (!m_boardId)
        return true;
    m_gestureOpen = false;
    try {
        IdeaMapSnapshot read{m_database.listIdeaMapCards(*m_boardId), m_database.listIdeaMapConnections(*m_boardId),
                             m_database.listIdeaMapGroups(*m_boardId)};
        m_content = std::move(read);
    } catch (...) {
        return false;
    }
    contentChanged();
    return true;
}

const IdeaMapCard *IdeaMapBoardDocument::card(qint64 id) const
{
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

QPointF IdeaMapBoardDocument::freePlace(const QPointF &topLeft) const
{
    QPointF at(std::max(0.0, topLeft.x()), std::max(0.0, topLeft.y()));
    const auto taken = [&at](const IdeaMapCard &card) {
        return std::abs(card.x - at.x()) < kStackStep && std::abs(card.y - at.y()) < kStackStep;
    };
    // A card stands in the way of at most two places along the walk, so
    // the walk ends after at most twice as many steps as there are cards.
    for (std::size_t tries = 0; tries <= 2 * m_content.cards.size(); ++tries) {
        if (std::none_of(m_content.cards.begin(), m_content.cards.end(), taken))
            break;
        at += QPointF(kStackStep, kStackStep);
    }
    return at;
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
    beginGesture();
    m_gestureOpen = false;
    return store(steps);
}

bool IdeaMapBoardDocument::writeUnrecorded(const std::function<void()> &steps)
{
    return store(steps);
}

void IdeaMapBoardDocument::beginWriteElsewhere()
{
    m_gestureOpen = false;
    m_history.remember(m_content);
}

bool IdeaMapBoardDocument::store(const std::function<void()> &steps)
{
    try {
        m_database.inIdeaMapTransaction(steps);
        return true;
    } catch (...) {
        const QString error = currentErrorText();
        // The canvas must not keep showing what was never stored.
        reload();
        emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + error);
        return false;
    }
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
    std::optional<IdeaMapSnapshot> shown;
    try {
        shown = undoing ? m_history.undo(m_content, m_database, *m_boardId)
                        : m_history.redo(m_content, m_database, *m_boardId);
    } catch (...) {
        const QString error = currentErrorText();
        // The stacks moved all the same; the board shows what the store holds.
        reload();
        emit messageRequested(UiText(uiKey("Idea map could not be saved: ")) + error);
        return std::nullopt;
    }
    if (shown) {
        m_content = *shown;
        contentChanged();
    }
    return shown;
}

} // namespace zembra
