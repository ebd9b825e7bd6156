/*
 * Counts rows per node with one grouped query each and returns the result as a map from node id to
 * count.
 */
#include "data/store/project_database.h"

#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

namespace {

// The query must yield the node id first and the count second. A node without matching rows is
// absent from the map, so look-ups need a default of 0.
std::map<qint64, qint64> countsByNode(SQLite::Database &db, const char *query)
{
    std::map<qint64, qint64> counts;
    SQLite::Statement statement(db, query);
    while (statement.executeStep())
        counts.emplace(statement.getColumn(0).getInt64(), statement.getColumn(1).getInt64());
    return counts;
}

} // namespace

std::map<qint64, qint64> ProjectDatabase::countVersionsByNode()
{
    return countsByNode(database(), "SELECT node_id, count(*) FROM node_versions GROUP BY node_id");
}

std::map<qint64, qint64> ProjectDatabase::countOpenCommentsByNode()
{
    // Comments on superseded versions are left out by v.is_current = 1.
    return countsByNode(database(),
                        "SELECT v.node_id, count(*) FROM version_comments c "
                        "JOIN node_versions v ON v.id = c.version_id "
                        "WHERE v.is_current = 1 AND c.resolved = 0 GROUP BY v.node_id");
}

} // namespace zembra
