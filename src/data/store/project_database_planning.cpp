/*
 * Reads and writes the planning side of a project: planning items, their links to book nodes,
 * character relationships, arc notes and plot grid cells. Each method takes the connection from
 * database() and runs bound SQL through the sql helpers, and writes take their times from
 * m_context.now(). The table node_planning_links is shared: one row is both the plain link between
 * a node and an item and the place where a plot note lives. So linking, arc notes and grid cells
 * all touch it, and removing a row through one method is seen by the others.
 */
#include "data/store/project_database.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace zembra {

namespace {

// Items in the order every listing of planning items uses: by stored type
// name, then name with ASCII case folded, then id.
constexpr const char *kItemOrder = " ORDER BY p.item_type, p.name COLLATE NOCASE, p.id";

// Inserts the link row of a node and an item unless the pair is linked
// already; an existing link keeps its plot note and times.
void insertLinkIfMissing(SQLite::Database &db, qint64 nodeId, qint64 itemId, qint64 now)
{
    // The conflict clause names the pair, so SQLite needs a unique index over exactly those two
    // columns or it rejects the statement. It covers only that uniqueness clash; a failure of
    // another constraint is still an error.
    sql::execute(db,
                 "INSERT INTO node_planning_links (node_id, item_id, plot_note, created_at, updated_at) "
                 "VALUES (?, ?, '', ?, ?) ON CONFLICT (node_id, item_id) DO NOTHING",
                 nodeId, itemId, now, now);
}

} // namespace

// Lists the items of one type, or of each type when none is given.
std::vector<PlanningItem> ProjectDatabase::listPlanningItems(std::optional<PlanningItemType> type)
{
    // This tests whether a type was given, not its value, so an enumerator equal to 0 still
    // filters.
    if (!type) {
        const std::string query = std::string("SELECT p.* FROM planning_items p") + kItemOrder;
        return sql::queryRecords<PlanningItem>(database(), query.c_str());
    }
    // The order text starts with a space and uses the alias p, so a query it is added to must end
    // before ORDER BY and call the table p.
    const std::string query = std::string("SELECT p.* FROM planning_items p WHERE p.item_type = ?") + kItemOrder;
    return sql::queryRecords<PlanningItem>(database(), query.c_str(), enumName(*type));
}

// Joins through the link table, where a pair occurs once, so an item is listed once. The node's
// trash state is not looked at: a trashed node still gives its items.
std::vector<PlanningItem> ProjectDatabase::listPlanningItemsForNode(qint64 nodeId)
{
    const std::string query = std::string("SELECT p.* FROM planning_items p "
                                          "JOIN node_planning_links l ON l.item_id = p.id "
                                          "WHERE l.node_id = ?")
        + kItemOrder;
    return sql::queryRecords<PlanningItem>(database(), query.c_str(), nodeId);
}

// Position counts only among siblings, so nodes with different parents can share one. If the first
// scenes of two chapters are both at 0, the title and then the id decide between them.
std::vector<BookNode> ProjectDatabase::listNodesForPlanningItem(qint64 itemId)
{
    return sql::queryRecords<BookNode>(database(),
                                            "SELECT n.* FROM book_nodes n "
                                            "JOIN node_planning_links l ON l.node_id = n.id "
                                            "WHERE l.item_id = ? AND n.trashed_at IS NULL "
                                            "ORDER BY n.position, n.title COLLATE NOCASE, n.id",
                                            itemId);
}

// Gives the linked ids alone, without joining nodes or items. Unlike listPlanningItemIdsByNode it
// does not leave out a trashed node.
std::set<qint64> ProjectDatabase::listPlanningItemIdsForNode(qint64 nodeId)
{
    std::set<qint64> ids;
    for (const auto &row : sql::queryRows(database(), "SELECT item_id FROM node_planning_links WHERE node_id = ?",
                                          nodeId))
        ids.insert(row.requiredInt(u"item_id"));
    return ids;
}

// Collects the links of the nodes outside the trash in one query. A node without a matching link
// has no key in the map, so callers must treat a missing key as an empty set. An empty set of
// types means no filter, not an empty result.
std::map<qint64, std::set<qint64>> ProjectDatabase::listPlanningItemIdsByNode(const std::set<PlanningItemType> &types)
{
    // The type filter holds one placeholder per type; the names are bound.
    std::string query = "SELECT l.node_id, l.item_id FROM node_planning_links l "
                        "JOIN book_nodes n ON n.id = l.node_id "
                        "JOIN planning_items p ON p.id = l.item_id "
                        "WHERE n.trashed_at IS NULL";
    if (!types.empty()) {
        // Two types give " AND p.item_type IN (?, ?)". The guard above keeps an empty list out of
        // the query.
        query += " AND p.item_type IN (";
        for (size_t i = 0; i < types.size(); ++i)
            query += i == 0 ? "?" : ", ?";
        query += ")";
    }
    query += " ORDER BY l.node_id, l.item_id";

    SQLite::Statement statement(database(), query);
    // SQLite numbers parameters from 1. The loop walks the same set that set the number of
    // placeholders, so each one gets a value.
    int index = 1;
    for (PlanningItemType type : types)
        sql::bindValue(statement, index++, enumName(type));
    // Indexing the map makes the set on the first row of a node, and later rows of that node add
    // to it.
    std::map<qint64, std::set<qint64>> result;
    while (statement.executeStep())
        result[statement.getColumn(0).getInt64()].insert(statement.getColumn(1).getInt64());
    return result;
}

// Both directions can be repeated without harm: a second link changes nothing, and unlinking a
// pair that is not linked deletes no row. Unlinking drops the plot note with the row, so a later
// link starts with an empty note.
void ProjectDatabase::setPlanningItemLinked(qint64 nodeId, qint64 itemId, bool linked)
{
    SQLite::Database &db = database();
    if (linked)
        insertLinkIfMissing(db, nodeId, itemId, m_context.now());
    else
        sql::execute(db, "DELETE FROM node_planning_links WHERE node_id = ? AND item_id = ?", nodeId, itemId);
}

// The name is stored as given, without the trimming that relationship labels and notes get. One
// reading of the clock fills both time columns, so a new item has equal created and updated times.
qint64 ProjectDatabase::createPlanningItem(PlanningItemType type, const QString &name,
                                           const std::optional<QString> &summary,
                                           const std::optional<QString> &details, const StringMap &attributes)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    return sql::insert(db,
                       "INSERT INTO planning_items (item_type, name, summary, details, attributes_json, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       enumName(type), name, summary, details, stringMapToJson(attributes), now, now);
}

// Type, name and attributes are always overwritten, and the attributes replace the stored map
// rather than merge into it. With a summary given and no details, the flags are 1 and 0: the
// summary changes and the details stay. An unknown id updates no row.
void ProjectDatabase::updatePlanningItem(qint64 id, PlanningItemType type, const QString &name,
                                         const std::optional<QString> &summary,
                                         const std::optional<QString> &details, const StringMap &attributes)
{
    // An absent summary or details keeps the stored value; the columns are
    // nullable, so the choice is made with a flag rather than COALESCE.
    sql::execute(database(),
                 "UPDATE planning_items SET item_type = ?, name = ?, "
                 "summary = CASE WHEN ? THEN ? ELSE summary END, "
                 "details = CASE WHEN ? THEN ? ELSE details END, "
                 "attributes_json = ?, updated_at = ? WHERE id = ?",
                 enumName(type), name, summary.has_value(), summary, details.has_value(), details,
                 stringMapToJson(attributes), m_context.now(), id);
}

// Names only the item's own row; what happens to rows that refer to it is left to the table
// definitions. An unknown id deletes nothing.
void ProjectDatabase::deletePlanningItem(qint64 id)
{
    sql::execute(database(), "DELETE FROM planning_items WHERE id = ?", id);
}

// A relationship is stored once with the smaller id in the first column, so the character may
// stand on either side. Both columns are tested, and the id is bound twice.
std::vector<CharacterRelationship> ProjectDatabase::listCharacterRelationships(qint64 characterId)
{
    return sql::queryRecords<CharacterRelationship>(database(),
                                                         "SELECT * FROM character_relationships "
                                                         "WHERE character_a_id = ? OR character_b_id = ? "
                                                         "ORDER BY label COLLATE NOCASE, id",
                                                         characterId, characterId);
}

// The ids are sorted before storing, so a call with 9 and 4 and a call with 4 and 9 both write 4
// then 9. Equal ids throw before the database is touched. The label is trimmed, but an empty one
// is not refused.
qint64 ProjectDatabase::createCharacterRelationship(qint64 firstCharacterId, qint64 secondCharacterId,
                                                    const QString &label, const std::optional<QString> &details)
{
    if (firstCharacterId == secondCharacterId)
        throw ArgumentError(QStringLiteral("A character cannot have a relationship with itself."));
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    return sql::insert(db,
                       "INSERT INTO character_relationships (character_a_id, character_b_id, label, details, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                       std::min(firstCharacterId, secondCharacterId), std::max(firstCharacterId, secondCharacterId),
                       ecma::trim(label), details, now, now);
}

void ProjectDatabase::deleteCharacterRelationship(qint64 id)
{
    sql::execute(database(), "DELETE FROM character_relationships WHERE id = ?", id);
}

// Notes at trashed nodes, and notes of items whose type is no longer 'character', are left out of
// the list but stay stored. They show again once the node is restored or the type is changed back.
std::vector<CharacterArcPoint> ProjectDatabase::listCharacterArcPoints()
{
    return sql::queryRecords<CharacterArcPoint>(database(),
                                                     "SELECT a.node_id, a.character_id, a.note "
                                                     "FROM character_arc_points a "
                                                     "JOIN book_nodes n ON n.id = a.node_id "
                                                     "JOIN planning_items p ON p.id = a.character_id "
                                                     "WHERE n.trashed_at IS NULL AND p.item_type = 'character' "
                                                     "ORDER BY n.position, n.id, p.name COLLATE NOCASE, p.id");
}

// Sets the one note a character has at a node. A note that trims to nothing is still stored as a
// row; removing it takes deleteCharacterArcPoint.
void ProjectDatabase::setCharacterArcPoint(qint64 characterId, qint64 nodeId, const QString &note)
{
    const QString trimmed = ecma::trim(note);
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // The note and the character's link to the node are written together, so
    // a character with a note at a node is always linked to it.
    sql::inTransaction(db, [&] {
        // "excluded" is the row the insert tried to add. A second call for the pair replaces the
        // note and the updated time and keeps created_at.
        sql::execute(db,
                     "INSERT INTO character_arc_points (node_id, character_id, note, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?) ON CONFLICT (node_id, character_id) "
                     "DO UPDATE SET note = excluded.note, updated_at = excluded.updated_at",
                     nodeId, characterId, trimmed, now, now);
        // If the pair is linked already, its plot note must survive, so this inserts only when
        // missing instead of overwriting.
        insertLinkIfMissing(db, nodeId, characterId, now);
    });
}

// Removes the note alone; the link made with it stays. The statement takes the node first, while
// the parameters of this method start with the character.
void ProjectDatabase::deleteCharacterArcPoint(qint64 characterId, qint64 nodeId)
{
    sql::execute(database(), "DELETE FROM character_arc_points WHERE node_id = ? AND character_id = ?", nodeId,
                 characterId);
}

// Each link of a 'plotThread' item to a node outside the trash is a cell, including links made
// without a note, whose text is empty.
std::vector<PlotGridCell> ProjectDatabase::listPlotGridCells()
{
    return sql::queryRecords<PlotGridCell>(database(),
                                                "SELECT l.node_id, l.item_id, l.plot_note "
                                                "FROM node_planning_links l "
                                                "JOIN book_nodes n ON n.id = l.node_id "
                                                "JOIN planning_items p ON p.id = l.item_id "
                                                "WHERE n.trashed_at IS NULL AND p.item_type = 'plotThread' "
                                                "ORDER BY n.position, n.id, p.name COLLATE NOCASE, p.id");
}

// Writing a cell also links the pair if it was not linked. Unlike insertLinkIfMissing, it
// overwrites the note of an existing link.
void ProjectDatabase::setPlotGridCell(qint64 nodeId, qint64 itemId, const QString &note)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::execute(db,
                 "INSERT INTO node_planning_links (node_id, item_id, plot_note, created_at, updated_at) "
                 "VALUES (?, ?, ?, ?, ?) ON CONFLICT (node_id, item_id) "
                 "DO UPDATE SET plot_note = excluded.plot_note, updated_at = excluded.updated_at",
                 nodeId, itemId, ecma::trim(note), now, now);
}

// Runs the same delete as unlinking in setPlanningItemLinked, so the link goes with the note. To
// clear the text and keep the link, set the cell to an empty note instead.
void ProjectDatabase::deletePlotGridCell(qint64 nodeId, qint64 itemId)
{
    sql::execute(database(), "DELETE FROM node_planning_links WHERE node_id = ? AND item_id = ?", nodeId, itemId);
}

} // namespace zembra
