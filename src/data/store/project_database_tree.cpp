// The project's metadata row and the book tree: nodes, their order among
// siblings, export flags and the trash.
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"

#include "data/util/errors.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <unordered_set>

namespace zembra {

namespace {

// The columns that listNodes, getNode and listTrashedRoots read. trash_root_id is not among them,
// so the nodes they return come from rows without it. A new column must be added here to reach
// those readers.
constexpr const char *kNodeColumns =
    "id, node_uuid, parent_id, node_type, title, summary, position, include_in_export, "
    "include_title_in_export, start_on_new_page, status, created_at, updated_at, trashed_at, "
    "target_word_count";

// Folders and notes only organise the work, so the export flags of a new node of these types are
// forced off in createNode.
bool isExportable(BookNodeType type)
{
    return type != BookNodeType::folder && type != BookNodeType::note;
}

// The tail is the rest of the statement, starting at WHERE; the space before it is added here.
std::string nodeQuery(const char *tail)
{
    return std::string("SELECT ") + kNodeColumns + " FROM book_nodes " + tail;
}

// An absent status stays absent, which lets COALESCE in updateNode keep the stored one.
std::optional<QString> statusName(const std::optional<BookNodeStatus> &status)
{
    if (!status)
        return std::nullopt;
    return enumName(*status);
}

} // namespace

// Scenes are exported, but their titles are left out unless asked for: the default is true for a
// chapter and false for a scene.
bool detail::defaultIncludeTitleInExport(BookNodeType type)
{
    return type != BookNodeType::scene && type != BookNodeType::folder && type != BookNodeType::note;
}

// Types not listed here, such as a scene, run on from the text before them.
bool detail::defaultStartOnNewPage(BookNodeType type)
{
    switch (type) {
    case BookNodeType::part:
    case BookNodeType::section:
    case BookNodeType::chapter:
    case BookNodeType::introduction:
    case BookNodeType::authorNote:
    case BookNodeType::appendix:
        return true;
    default:
        return false;
    }
}

// Writes the one metadata row, with id 1. Running it again on the same project keeps a usable uuid
// but resets the rest: subtitle, description and genre become NULL, the status returns to 'draft'
// and created_at is set to now.
void ProjectDatabase::initializeProject(const QString &title, const QString &languageCode, WritingMood writingMood)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    std::optional<QString> stored;
    // The old uuid has to be read before the write below, because REPLACE deletes the old row. A
    // new one is made only when no stored identifier can be kept.
    if (auto row = sql::queryRow(db, "SELECT project_uuid FROM project_metadata WHERE id = 1 LIMIT 1"))
        stored = row->optionalText(u"project_uuid");
    const auto kept = detail::nonEmptyIdentifier(stored);
    const QString uuid = kept ? *kept : m_context.newUuidV4();
    sql::execute(db,
                 "INSERT OR REPLACE INTO project_metadata (id, project_uuid, title, subtitle, description, genre, "
                 "language_code, writing_mood, status, created_at, updated_at) "
                 "VALUES (1, ?, ?, NULL, NULL, NULL, ?, ?, 'draft', ?, ?)",
                 uuid, title, languageCode, enumName(writingMood), now, now);
}

// Empty until initializeProject has written the row.
std::optional<ProjectMetadata> ProjectDatabase::getMetadata()
{
    auto row = sql::queryRow(database(),
                             "SELECT project_uuid, title, subtitle, description, genre, language_code, writing_mood, "
                             "status, created_at, updated_at, archived_at FROM project_metadata WHERE id = 1 LIMIT 1");
    if (!row)
        return std::nullopt;
    return ProjectMetadata::fromMap(*row);
}

// An absent field reaches COALESCE as NULL and keeps its stored value. The updated time moves even
// when neither field is given. Without a metadata row nothing is written.
void ProjectDatabase::updateMetadata(const MetadataChanges &changes)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    std::optional<QString> mood;
    if (changes.writingMood)
        mood = enumName(*changes.writingMood);
    sql::execute(db,
                 "UPDATE project_metadata SET language_code = COALESCE(?1, language_code), "
                 "writing_mood = COALESCE(?2, writing_mood), updated_at = ?3 WHERE id = 1",
                 changes.languageCode, mood, now);
}

// Top-level nodes come first, because "parent_id IS NOT NULL" is 0 for them, then the children
// grouped by parent id and sorted by position. This is not reading order: with top-level nodes 5
// and 2, in that order, the children of 2 still come before those of 5. Callers build the tree
// from parent_id.
std::vector<BookNode> ProjectDatabase::listNodes()
{
    static const std::string query =
        nodeQuery("WHERE trashed_at IS NULL ORDER BY parent_id IS NOT NULL, parent_id, position, id");
    return sql::queryRecords<BookNode>(database(), query.c_str());
}

// A trashed node counts as not found.
std::optional<BookNode> ProjectDatabase::getNode(qint64 nodeId)
{
    static const std::string query = nodeQuery("WHERE id = ? AND trashed_at IS NULL");
    const std::vector<BookNode> nodes = sql::queryRecords<BookNode>(database(), query.c_str(), nodeId);
    if (nodes.empty())
        return std::nullopt;
    return nodes.front();
}

// Adds the node after the last of its siblings. The parent id is used as given, with no check here
// that the parent is outside the trash.
qint64 ProjectDatabase::createNode(const QString &title, BookNodeType nodeType, const CreateNodeOptions &options)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    const bool exportable = isExportable(nodeType);

    // An empty sibling list gives -1 + 1 = 0, and positions 0, 1 and 4 give 5. The aggregate
    // always returns one row and COALESCE keeps it from being NULL, so the result can be
    // dereferenced. Two queries are needed because "parent_id = NULL" matches no row in SQL.
    // Trashed siblings are not counted, so their positions can be taken again.
    const qint64 position = options.parentId
        ? *sql::queryInt(db,
                         "SELECT COALESCE(MAX(position), -1) + 1 FROM book_nodes "
                         "WHERE trashed_at IS NULL AND parent_id = ?",
                         *options.parentId)
        : *sql::queryInt(db,
                         "SELECT COALESCE(MAX(position), -1) + 1 FROM book_nodes "
                         "WHERE trashed_at IS NULL AND parent_id IS NULL");

    // The type is tested first, so a note stays unexported even when the options ask for it. For
    // the title and the new page, the default of the type applies only when the caller gave no
    // value.
    const bool includeInExport = exportable && options.includeInExport;
    const bool includeTitle =
        exportable && options.includeTitleInExport.value_or(detail::defaultIncludeTitleInExport(nodeType));
    const bool startOnNewPage = exportable && options.startOnNewPage.value_or(detail::defaultStartOnNewPage(nodeType));

    return sql::insert(db,
                       "INSERT INTO book_nodes (node_uuid, parent_id, node_type, title, summary, position, "
                       "include_in_export, include_title_in_export, start_on_new_page, status, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       m_context.newUuidV4(), options.parentId, enumName(nodeType), title, options.summary, position,
                       includeInExport, includeTitle, startOnNewPage, enumName(options.status), now, now);
}

// NULL means "keep" for each field, so this cannot set a summary back to NULL, though it can store
// an empty one. The node type is read from the stored row, since the caller does not pass it. The
// numbered parameters must stay in step with the argument order.
void ProjectDatabase::updateNode(qint64 nodeId, const NodeChanges &changes)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // Folders and notes are never exported: their flags are written as 0
    // whatever the caller gives.
    sql::execute(db,
                 "UPDATE book_nodes SET title = COALESCE(?1, title), summary = COALESCE(?2, summary), "
                 "status = COALESCE(?3, status), "
                 "include_in_export = CASE WHEN node_type IN ('folder', 'note') THEN 0 "
                 "ELSE COALESCE(?4, include_in_export) END, "
                 "include_title_in_export = CASE WHEN node_type IN ('folder', 'note') THEN 0 "
                 "ELSE COALESCE(?5, include_title_in_export) END, "
                 "start_on_new_page = CASE WHEN node_type IN ('folder', 'note') THEN 0 "
                 "ELSE COALESCE(?6, start_on_new_page) END, "
                 "updated_at = ?7 WHERE id = ?8",
                 changes.title, changes.summary, statusName(changes.status), changes.includeInExport,
                 changes.includeTitleInExport, changes.startOnNewPage, now, nodeId);
}

// Unlike updateNode, the type test is in the WHERE clause: a folder or note is not touched at all,
// and even its updated time stays.
void ProjectDatabase::setNodeIncludeInExport(bool includeInExport, qint64 nodeId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::execute(db,
                 "UPDATE book_nodes SET include_in_export = ?, updated_at = ? "
                 "WHERE id = ? AND node_type NOT IN (?, ?)",
                 includeInExport, now, nodeId, enumName(BookNodeType::folder), enumName(BookNodeType::note));
}

// Places the listed nodes under parentId in list order: [7, 3, 9] gives 7 position 0, 3 position 1
// and 9 position 2. Siblings missing from the list keep their old positions and may then share a
// number with a listed one, so pass the complete list.
void ProjectDatabase::reorderNodes(qint64 movedNodeId, const std::vector<qint64> &orderedSiblingIds,
                                   std::optional<qint64> parentId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        // A move to the top level has no ancestors and cannot form a loop, so the check is
        // skipped.
        if (parentId) {
            // The new parent and its ancestors must not be among the listed
            // nodes, which all take the new parent. UNION drops rows already
            // seen, so a damaged file whose parent links form a loop still
            // ends the walk.
            const std::unordered_set<qint64> moved(orderedSiblingIds.begin(), orderedSiblingIds.end());
            // The walk starts at the new parent itself. If 2 lies under 1 and 1 is to be moved
            // under 2, it yields 2 and then 1; 1 is in the list, so the call throws before the
            // first update.
            SQLite::Statement ancestors(db,
                                        "WITH RECURSIVE ancestors(id) AS (SELECT ? UNION "
                                        "SELECT b.parent_id FROM book_nodes b JOIN ancestors a ON b.id = a.id "
                                        "WHERE b.parent_id IS NOT NULL) SELECT id FROM ancestors");
            ancestors.bind(1, static_cast<int64_t>(*parentId));
            while (ancestors.executeStep()) {
                if (moved.count(ancestors.getColumn(0).getInt64()))
                    throw ArgumentError(QStringLiteral("A node cannot be moved into itself or its own descendants."));
            }
        }
        // One statement serves the whole list. SQLite accepts new bindings only after a reset, so
        // the reset must follow each run.
        SQLite::Statement update(db, "UPDATE book_nodes SET parent_id = ?, position = ?, updated_at = ? WHERE id = ?");
        for (size_t i = 0; i < orderedSiblingIds.size(); ++i) {
            sql::bindAll(update, parentId, qint64(i), now, orderedSiblingIds[i]);
            update.exec();
            update.reset();
        }
        // Has an effect of its own only when the moved node is not in the list; listed nodes have
        // already received this time.
        detail::touchNode(db, movedNodeId, now);
    });
}

// Trashes the node with its descendants and marks each with the id of this root, so that
// restoreNode can bring back exactly this group. Nodes already in the trash are left out and keep
// their own root: if scene 5 is trashed first and then its chapter 2, scene 5 keeps root 5 and
// remains a separate entry. Trashing a trashed node changes nothing.
void ProjectDatabase::trashNode(qint64 nodeId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // UNION (not UNION ALL) keeps each node once, which also ends the walk on a
    // damaged file whose parent links form a loop.
    sql::execute(db,
                 "WITH RECURSIVE subtree(id) AS ("
                 "SELECT id FROM book_nodes WHERE id = ? AND trashed_at IS NULL "
                 "UNION SELECT b.id FROM book_nodes b JOIN subtree s ON b.parent_id = s.id "
                 "WHERE b.trashed_at IS NULL) "
                 "UPDATE book_nodes SET trashed_at = ?, trash_root_id = ?, updated_at = ? "
                 "WHERE id IN (SELECT id FROM subtree)",
                 nodeId, now, nodeId, now);
}

// A root is a trashed node whose trash_root_id is its own id. Descendants that went along with it
// are not listed, and the latest trashed comes first.
std::vector<BookNode> ProjectDatabase::listTrashedRoots()
{
    static const std::string query =
        nodeQuery("WHERE trashed_at IS NOT NULL AND trash_root_id = id ORDER BY trashed_at DESC, id DESC");
    return sql::queryRecords<BookNode>(database(), query.c_str());
}

// Takes the id of a trash root. The id of a descendant that was trashed with its parent matches no
// trash_root_id, so such a call restores nothing.
void ProjectDatabase::restoreNode(qint64 rootId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        // A root whose parent is not in the book would come back invisible and
        // be deleted with that parent later: bring it back at the top level,
        // after the last top-level node.
        const bool parentMissing = sql::queryInt(db,
                                                 "SELECT 1 FROM book_nodes r WHERE r.id = ?1 AND r.trash_root_id = ?1 "
                                                 "AND r.parent_id IS NOT NULL AND NOT EXISTS ("
                                                 "SELECT 1 FROM book_nodes p WHERE p.id = r.parent_id "
                                                 "AND p.trashed_at IS NULL)",
                                                 rootId)
                                       .has_value();
        if (parentMissing) {
            // The root is still marked as trashed at this point, so it is not counted in the
            // maximum. With top-level positions 0 to 2 it gets 3.
            const qint64 position = *sql::queryInt(db,
                                                   "SELECT COALESCE(MAX(position), -1) + 1 FROM book_nodes "
                                                   "WHERE trashed_at IS NULL AND parent_id IS NULL");
            sql::execute(db, "UPDATE book_nodes SET parent_id = NULL, position = ? WHERE id = ?", position, rootId);
        }
        // Clears the marks of the whole group at once. Apart from a root moved above, nodes keep
        // their old positions. A sibling created meanwhile may have the same number, since
        // createNode ignores trashed nodes; listNodes then orders the two by id.
        sql::execute(db,
                     "UPDATE book_nodes SET trashed_at = NULL, trash_root_id = NULL, updated_at = ? "
                     "WHERE trash_root_id = ?",
                     now, rootId);
    });
}

// Deletes the row for good, whether or not the node is in the trash.
void ProjectDatabase::deleteNode(qint64 nodeId)
{
    sql::execute(database(), "DELETE FROM book_nodes WHERE id = ?", nodeId);
}

// Takes the time from the caller, so the node gets the same stamp as the change that caused it,
// and opens no transaction itself, so it joins the one the caller has open. Trashed nodes are
// updated too.
void detail::touchNode(SQLite::Database &db, qint64 nodeId, qint64 now)
{
    sql::execute(db, "UPDATE book_nodes SET updated_at = ? WHERE id = ?", now, nodeId);
}

// Lets a caller group several steps into one transaction on this connection, for changes to the
// tree that must not be stored by halves. The steps report failure by throwing, since they return
// nothing.
void ProjectDatabase::inStructureTransaction(const std::function<void()> &steps)
{
    sql::inTransaction(database(), steps);
}

} // namespace zembra
