#pragma once

#include "data/records/idea_map_records.h"
#include "data/store/repositories/project_idea_map_repository.h"

#include <deque>
#include <optional>
#include <set>
#include <vector>

namespace zembra {

// The content of one board at one moment. Records keep their ids and times,
// so a restored card is the same card as before.
struct IdeaMapSnapshot
{
    std::vector<IdeaMapCard> cards;
    std::vector<IdeaMapConnection> connections;
    std::vector<IdeaMapGroup> groups;

    bool operator==(const IdeaMapSnapshot &) const = default;
};

// Undo and redo of one board's cards, connections and groups. The history
// lives as long as the workspace shows one board; the owner empties it when
// it loads or switches boards. Every change records the state before it
// (remember); undo and redo move one snapshot between the stacks and write
// it back through replaceIdeaMapState in one transaction.
class IdeaMapUndoHistory
{
public:
    static constexpr size_t kLimit = 100;

    // Before a change: keeps the state, drops the oldest beyond the limit and
    // forgets everything that could be redone.
    void remember(IdeaMapSnapshot current);
    void clear();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // What the next undo or redo would restore; none when there is no step.
    const IdeaMapSnapshot *nextUndo() const { return m_undo.empty() ? nullptr : &m_undo.back(); }
    const IdeaMapSnapshot *nextRedo() const { return m_redo.empty() ? nullptr : &m_redo.back(); }
    size_t undoCount() const { return m_undo.size(); }
    size_t redoCount() const { return m_redo.size(); }

    // One step back or forward from the current state: the stacks move at
    // once (so quick repeated steps stay consistent), then the snapshot is
    // written to the board. Answers the snapshot to show, or none when there
    // was no step. A failed write throws what the store throws; it leaves the
    // stored board as it was, and the stacks moved all the same.
    std::optional<IdeaMapSnapshot> undo(IdeaMapSnapshot current, ProjectIdeaMapRepository &database, qint64 boardId);
    std::optional<IdeaMapSnapshot> redo(IdeaMapSnapshot current, ProjectIdeaMapRepository &database, qint64 boardId);

    // The selection that survives a restore: only cards that exist in it.
    static std::set<qint64> survivingSelection(const std::set<qint64> &selectedIds, const IdeaMapSnapshot &restored);

private:
    std::deque<IdeaMapSnapshot> m_undo;
    std::vector<IdeaMapSnapshot> m_redo;
};

} // namespace zembra
