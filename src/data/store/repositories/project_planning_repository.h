/*
 * Abstract access to planning items and to what ties them to the book's nodes and to each other.
 * Links can be read from the node's side, from the item's side or as one map over many nodes.
 * Items and relationships are addressed by the id their create call returns, while arc points and
 * grid cells are addressed by a pair of ids.
 */
#pragma once

#include "data/records/planning_records.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace zembra {

// Operations on planning items, their links, relationships, arcs and the plot grid.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectPlanningRepository
{
public:
    virtual ~ProjectPlanningRepository() = default;
    // --- operations ---
    virtual std::vector<PlanningItem> listPlanningItems(std::optional<PlanningItemType> type = std::nullopt) = 0;
    virtual std::vector<PlanningItem> listPlanningItemsForNode(qint64 nodeId) = 0;
    virtual std::vector<BookNode> listNodesForPlanningItem(qint64 itemId) = 0;
    virtual std::set<qint64> listPlanningItemIdsForNode(qint64 nodeId) = 0;
    virtual std::map<qint64, std::set<qint64>> listPlanningItemIdsByNode(const std::set<PlanningItemType> &types = {}) = 0;
    // One call serves both directions: linked chooses between making and removing the tie.
    virtual void setPlanningItemLinked(qint64 nodeId, qint64 itemId, bool linked) = 0;
    virtual qint64 createPlanningItem(PlanningItemType type, const QString &name,
                                      const std::optional<QString> &summary,
                                      const std::optional<QString> &details = std::nullopt,
                                      const StringMap &attributes = {}) = 0;
    // Unlike NodeChanges, this has no way to name only the changed fields, so a caller changing
    // one must pass the others too.
    virtual void updatePlanningItem(qint64 id, PlanningItemType type, const QString &name,
                                    const std::optional<QString> &summary, const std::optional<QString> &details,
                                    const StringMap &attributes) = 0;
    virtual void deletePlanningItem(qint64 id) = 0;
    virtual std::vector<CharacterRelationship> listCharacterRelationships(qint64 characterId) = 0;
    virtual qint64 createCharacterRelationship(qint64 firstCharacterId, qint64 secondCharacterId,
                                               const QString &label, const std::optional<QString> &details) = 0;
    virtual void deleteCharacterRelationship(qint64 id) = 0;
    virtual std::vector<CharacterArcPoint> listCharacterArcPoints() = 0;
    // The pair is the key, so no id is returned and deletion takes the same two ids.
    virtual void setCharacterArcPoint(qint64 characterId, qint64 nodeId, const QString &note) = 0;
    virtual void deleteCharacterArcPoint(qint64 characterId, qint64 nodeId) = 0;
    virtual std::vector<PlotGridCell> listPlotGridCells() = 0;
    // The node comes first here but second in setCharacterArcPoint; both ids are qint64, so
    // swapped arguments still compile.
    virtual void setPlotGridCell(qint64 nodeId, qint64 itemId, const QString &note) = 0;
    virtual void deletePlotGridCell(qint64 nodeId, qint64 itemId) = 0;
};

} // namespace zembra
