/*
 * Stores two kinds of collections of text sections and lists the sections of either. A manual
 * collection has fixed members in project_collection_nodes, ordered by position; a saved search
 * keeps a query and filters that are run against the nodes on each listing, so it needs no member
 * rows. Member changes run in one transaction together with the new updated_at of the collections
 * concerned, by which collections are sorted. Trashed nodes and folders are filtered out both when
 * members join and when a collection is listed.
 */
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <unordered_set>

namespace zembra {

namespace {

// Candidates of a listing: text sections outside the trash (every type but
// folder), each with its current version when it has one.
constexpr const char *kEntrySelect =
    "SELECT n.*, COALESCE(v.word_count, 0) AS current_word_count, "
    "COALESCE(substr(v.content, 1, 180), '') AS current_preview "
    "FROM book_nodes n "
    "LEFT JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 ";

// Ids per statement when a list of ids is bound one parameter each; keeps
// long lists well below SQLite's limit on bound parameters.
constexpr size_t kIdsPerStatement = 500;

// An empty optional stays empty and is bound as NULL, which the listing query reads as "no
// filter". The names are stored as text, and the SQL here compares them with literals such as
// 'folder' and 'manual', so the two must stay in step.
std::optional<QString> optionalName(const auto &value)
{
    if (!value)
        return std::nullopt;
    return enumName(*value);
}

} // namespace

std::vector<ProjectCollection> ProjectDatabase::listCollections()
{
    std::vector<ProjectCollection> collections;
    for (const auto &row : sql::queryRows(database(),
                                          "SELECT * FROM project_collections ORDER BY updated_at DESC, id DESC"))
        collections.push_back(ProjectCollection::fromMap(row));
    return collections;
}

// An unknown collection id gives an empty list, just like a collection without matches.
std::vector<ProjectCollectionEntry> ProjectDatabase::listCollectionEntries(qint64 collectionId)
{
    SQLite::Database &db = database();
    const auto row = sql::queryRow(db, "SELECT * FROM project_collections WHERE id = ?", collectionId);
    if (!row)
        return {};
    const ProjectCollection collection = ProjectCollection::fromMap(*row);

    if (collection.kind == ProjectCollectionKind::manual) {
        // A member that was trashed after joining keeps its row and position but is hidden here,
        // so it shows up again in its old place once trashed_at is cleared.
        const std::string query = std::string(kEntrySelect)
            + "JOIN project_collection_nodes m ON m.node_id = n.id AND m.collection_id = ? "
              "WHERE n.trashed_at IS NULL AND n.node_type <> 'folder' "
              "ORDER BY m.position, n.id";
        return sql::queryRecords<ProjectCollectionEntry>(db, query.c_str(), collectionId);
    }

    // A saved search. The user's text is bound as the LIKE pattern: its own
    // % and _ act as wildcards, and nothing of it becomes SQL.
    const QString trimmedQuery = ecma::trim(collection.queryText);
    // Blank text gives no pattern at all, which switches the text condition off; " fog " becomes
    // "%fog%".
    const std::optional<QString> pattern = trimmedQuery.isEmpty()
        ? std::nullopt
        : std::optional<QString>(QLatin1Char('%') + trimmedQuery + QLatin1Char('%'));
    // The numbered parameters let one bound value serve several places: ?1 is tested for NULL and
    // then matched against title, summary and content. Each condition passes when its parameter is
    // NULL, so a search without text or filters lists all active text sections. A section without
    // a current version is sorted by the node's own updated_at.
    const std::string query = std::string(kEntrySelect)
        + "WHERE n.trashed_at IS NULL AND n.node_type <> 'folder' "
          "AND (?1 IS NULL OR n.title LIKE ?1 OR COALESCE(n.summary, '') LIKE ?1 "
          "OR COALESCE(v.content, '') LIKE ?1) "
          "AND (?2 IS NULL OR n.status = ?2) "
          "AND (?3 IS NULL OR n.node_type = ?3) "
          "ORDER BY COALESCE(v.updated_at, n.updated_at) DESC, n.id DESC";
    return sql::queryRecords<ProjectCollectionEntry>(db, query.c_str(), pattern, optionalName(collection.nodeStatus),
                                      optionalName(collection.nodeType));
}

qint64 ProjectDatabase::createCollection(const QString &title, ProjectCollectionKind kind, const QString &query,
                                         std::optional<BookNodeStatus> status,
                                         std::optional<BookNodeType> nodeType)
{
    const QString trimmedTitle = ecma::trim(title);
    if (trimmedTitle.isEmpty())
        throw ArgumentError(QStringLiteral("Collection title cannot be empty."));
    // Query and filters are kept for a saved search only; for a manual collection whatever the
    // caller passed is dropped.
    const bool savedSearch = kind == ProjectCollectionKind::savedSearch;
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    return sql::insert(db,
                       "INSERT INTO project_collections (title, collection_kind, query_text, node_status, "
                       "node_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       trimmedTitle, enumName(kind), savedSearch ? ecma::trim(query) : QString(),
                       savedSearch ? optionalName(status) : std::nullopt,
                       savedSearch ? optionalName(nodeType) : std::nullopt, now, now);
}

// Title and query are overwritten on each call, so the caller must pass the present query to keep
// it. Only the two filters can be left as they are.
void ProjectDatabase::updateCollection(qint64 id, const QString &title, const QString &query,
                                       std::optional<BookNodeStatus> status, std::optional<BookNodeType> nodeType,
                                       bool clearStatus, bool clearNodeType)
{
    const QString trimmedTitle = ecma::trim(title);
    if (trimmedTitle.isEmpty())
        throw ArgumentError(QStringLiteral("Collection title cannot be empty."));
    // A filter is written when given, cleared when asked, kept otherwise.
    const bool writeStatus = status.has_value() || clearStatus;
    // A given value wins over its clear flag. With no value and the flag set, the CASE below is
    // true and writes NULL; with neither, the column keeps its content.
    const bool writeType = nodeType.has_value() || clearNodeType;
    SQLite::Database &db = database();
    sql::execute(db,
                 "UPDATE project_collections SET title = ?, query_text = ?, updated_at = ?, "
                 "node_status = CASE WHEN ? THEN ? ELSE node_status END, "
                 "node_type = CASE WHEN ? THEN ? ELSE node_type END "
                 "WHERE id = ?",
                 trimmedTitle, ecma::trim(query), m_context.now(), writeStatus, optionalName(status), writeType,
                 optionalName(nodeType), id);
}

void ProjectDatabase::deleteCollection(qint64 id)
{
    sql::execute(database(), "DELETE FROM project_collections WHERE id = ?", id);
}

// Guards the methods that write a whole member list. A missing collection and a saved search end
// in the same StateError, because both leave no "manual" text to compare.
void detail::requireManualCollection(SQLite::Database &db, qint64 collectionId)
{
    const auto row = sql::queryRow(db, "SELECT collection_kind FROM project_collections WHERE id = ?",
                                   collectionId);
    const SqlValue *kind = row ? row->find(u"collection_kind") : nullptr;
    const QString *name = kind ? std::get_if<QString>(kind) : nullptr;
    if (!name || *name != QLatin1String("manual"))
        throw StateError(QStringLiteral("Only manual collections can contain fixed nodes."));
}

// Positions come from the index in nodeIds, so the list should name every member: one left out
// keeps its old position and may tie with another, in which case the listing falls back to node
// id. An id that is not a member matches no row and is not added.
void ProjectDatabase::reorderCollectionNodes(qint64 collectionId, const std::vector<qint64> &nodeIds)
{
    const qint64 now = m_context.now();
    SQLite::Database &db = database();
    sql::inTransaction(db, [&] {
        detail::requireManualCollection(database(), collectionId);
        SQLite::Statement update(db, "UPDATE project_collection_nodes SET position = ? "
                                     "WHERE collection_id = ? AND node_id = ?");
        for (size_t i = 0; i < nodeIds.size(); ++i) {
            // One prepared statement serves all ids; it has to be reset after each run before it
            // can take new values.
            sql::bindAll(update, qint64(i), collectionId, nodeIds[i]);
            update.exec();
            update.reset();
        }
        sql::execute(db, "UPDATE project_collections SET updated_at = ? WHERE id = ?", now, collectionId);
    });
}

// The given list becomes the complete membership, in its order. Duplicates count once, at their
// first place, and ids that are trashed, folders or unknown are skipped without an error. An empty
// list empties the collection.
void ProjectDatabase::replaceCollectionNodes(qint64 collectionId, const std::vector<qint64> &nodeIds)
{
    const qint64 now = m_context.now();
    std::vector<qint64> unique;
    {
        std::unordered_set<qint64> seen;
        for (qint64 id : nodeIds) {
            // The second part of the result is true only for an id not seen before, so the first
            // occurrence sets the order.
            if (seen.insert(id).second)
                unique.push_back(id);
        }
    }
    SQLite::Database &db = database();
    sql::inTransaction(db, [&] {
        detail::requireManualCollection(database(), collectionId);

        // Which of the ids are active text sections.
        std::unordered_set<qint64> eligible;
        // With 1200 ids this runs three times, for 500, 500 and 200 ids, and each statement gets
        // exactly as many placeholders as it binds.
        for (size_t start = 0; start < unique.size(); start += kIdsPerStatement) {
            const size_t count = std::min(kIdsPerStatement, unique.size() - start);
            std::string query = "SELECT id FROM book_nodes WHERE trashed_at IS NULL AND node_type <> 'folder' "
                                "AND id IN (";
            for (size_t i = 0; i < count; ++i)
                query += i == 0 ? "?" : ", ?";
            query += ")";
            SQLite::Statement select(db, query);
            // SQL parameters count from 1, the vector from 0.
            for (size_t i = 0; i < count; ++i)
                sql::bindValue(select, int(i + 1), unique[start + i]);
            while (select.executeStep())
                eligible.insert(select.getColumn(0).getInt64());
        }

        sql::execute(db, "DELETE FROM project_collection_nodes WHERE collection_id = ?", collectionId);
        SQLite::Statement insert(db, "INSERT INTO project_collection_nodes (collection_id, node_id, position, "
                                     "added_at) VALUES (?, ?, ?, ?)");
        qint64 position = 0;
        // Walks the caller's list rather than the query result, whose row order means nothing. The
        // position advances only for inserted ids, so it has no gaps: for 7, 3, 9 with 3 in the
        // trash, 7 gets 0 and 9 gets 1.
        for (qint64 id : unique) {
            if (!eligible.contains(id))
                continue;
            sql::bindAll(insert, collectionId, id, position++, now);
            insert.exec();
            insert.reset();
        }
        sql::execute(db, "UPDATE project_collections SET updated_at = ? WHERE id = ?", now, collectionId);
    });
}

// The result is a sorted set, which updateNodeCollections relies on when it compares memberships.
std::set<qint64> ProjectDatabase::listManualCollectionIdsForNode(qint64 nodeId)
{
    std::set<qint64> ids;
    for (const auto &row : sql::queryRows(database(),
                                          "SELECT c.id FROM project_collections c "
                                          "JOIN project_collection_nodes m ON m.collection_id = c.id "
                                          "WHERE m.node_id = ? AND c.collection_kind = 'manual'",
                                          nodeId))
        ids.insert(row.requiredInt(u"id"));
    return ids;
}

// Makes collectionIds the full set of manual collections the node belongs to, leaving and joining
// only where that differs from the present state. All checks come before the first write, and one
// vanished or non-manual collection rejects the whole change.
void ProjectDatabase::updateNodeCollections(qint64 nodeId, const std::set<qint64> &collectionIds)
{
    SQLite::Database &db = database();
    sql::inTransaction(db, [&] {
        const auto active = sql::queryInt(db,
                                          "SELECT count(*) FROM book_nodes WHERE id = ? AND trashed_at IS NULL "
                                          "AND node_type <> 'folder'",
                                          nodeId);
        if (active.value_or(0) == 0)
            throw StateError(QStringLiteral("Only active text sections can join a collection."));
        for (qint64 id : collectionIds) {
            const auto manual = sql::queryInt(db,
                                              "SELECT count(*) FROM project_collections "
                                              "WHERE id = ? AND collection_kind = 'manual'",
                                              id);
            if (manual.value_or(0) == 0)
                throw StateError(QStringLiteral("A selected manual collection no longer exists."));
        }

        const std::set<qint64> current = listManualCollectionIdsForNode(nodeId);
        std::vector<qint64> toLeave;
        std::vector<qint64> toJoin;
        // Both inputs must be sorted, as std::set guarantees. With current {1, 2} and wanted {2,
        // 3}, the node leaves 1 and joins 3, while its place in 2 is untouched.
        std::set_difference(current.begin(), current.end(), collectionIds.begin(), collectionIds.end(),
                            std::back_inserter(toLeave));
        std::set_difference(collectionIds.begin(), collectionIds.end(), current.begin(), current.end(),
                            std::back_inserter(toJoin));
        // Ends only the lambda; an unchanged membership leaves updated_at alone and so does not
        // move any collection up the list.
        if (toLeave.empty() && toJoin.empty())
            return;

        for (qint64 id : toLeave)
            sql::execute(db, "DELETE FROM project_collection_nodes WHERE collection_id = ? AND node_id = ?", id,
                         nodeId);
        const qint64 now = m_context.now();
        for (qint64 id : toJoin) {
            // The node is appended after the highest position. Counting members would not do,
            // because leaving makes gaps: positions 0 and 2 give 3, where a count would give the
            // occupied 2. For an empty collection max() is NULL and the node starts at 0.
            const qint64 next = sql::queryInt(db,
                                              "SELECT max(position) + 1 FROM project_collection_nodes "
                                              "WHERE collection_id = ?",
                                              id)
                                    .value_or(0);
            sql::execute(db,
                         "INSERT INTO project_collection_nodes (collection_id, node_id, position, added_at) "
                         "VALUES (?, ?, ?, ?)",
                         id, nodeId, next, now);
        }
        for (qint64 id : toLeave)
            sql::execute(db, "UPDATE project_collections SET updated_at = ? WHERE id = ?", now, id);
        for (qint64 id : toJoin)
            sql::execute(db, "UPDATE project_collections SET updated_at = ? WHERE id = ?", now, id);
    });
}

} // namespace zembra
