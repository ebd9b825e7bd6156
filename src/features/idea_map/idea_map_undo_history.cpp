#include "features/idea_map/idea_map_undo_history.h"

namespace zembra {

namespace {

// What the store throws goes to the caller: its transaction left the stored
// board as it was.
IdeaMapSnapshot restore(IdeaMapSnapshot snapshot, ProjectIdeaMapRepository &database, qint64 boardId)
{
    database.replaceIdeaMapState(boardId, snapshot.cards, snapshot.connections, snapshot.groups);
    return snapshot;
}

} // namespace

void IdeaMapUndoHistory::remember(IdeaMapSnapshot current)
{
    m_undo.push_back(std::move(current));
    if (m_undo.size() > kLimit)
        m_undo.pop_front();
    m_redo.clear();
}

void IdeaMapUndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

std::optional<IdeaMapSnapshot> IdeaMapUndoHistory::undo(IdeaMapSnapshot current, ProjectIdeaMapRepository &database,
                                                        qint64 boardId)
{
    if (m_undo.empty())
        return std::nullopt;
    IdeaMapSnapshot previous = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(std::move(current));
    return restore(std::move(previous), database, boardId);
}

std::optional<IdeaMapSnapshot> IdeaMapUndoHistory::redo(IdeaMapSnapshot current, ProjectIdeaMapRepository &database,
                                                        qint64 boardId)
{
    if (m_redo.empty())
        return std::nullopt;
    IdeaMapSnapshot next = std::move(m_redo.back());
    m_redo.pop_back();
    // No limit check here: the redo stack never holds more than the undo
    // stack once did.
    m_undo.push_back(std::move(current));
    return restore(std::move(next), database, boardId);
}

std::set<qint64> IdeaMapUndoHistory::survivingSelection(const std::set<qint64> &selectedIds,
                                                        const IdeaMapSnapshot &restored)
{
    std::set<qint64> kept;
    for (const IdeaMapCard &card : restored.cards) {
        if (selectedIds.contains(card.id))
            kept.insert(card.id);
    }
    return kept;
}

} // namespace zembra
