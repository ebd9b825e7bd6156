// The upgrade ladder: brings a project file written by an earlier release
// (schema version 1 to 17) to the current tables without losing a row. Each
// step is guarded by the file's old version and runs in order; the whole
// ladder runs inside the opening's exclusive transaction, so a failing step
// leaves the file exactly as it was.
#include "data/store/project_schema.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/enum_names.h"
#include "data/records/records.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace zembra {

namespace {

bool tableExists(SQLite::Database &db, const char *table)
{
    return sql::queryRow(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", table).has_value();
}

bool columnExists(SQLite::Database &db, const char *table, const char *column)
{
    return sql::queryRow(db, "SELECT name FROM pragma_table_info(?) WHERE name = ?", table, column).has_value();
}

void _createTrashSchema(SQLite::Database &db)
{
    db.exec("ALTER TABLE book_nodes ADD COLUMN trashed_at INTEGER");
    db.exec("ALTER TABLE book_nodes ADD COLUMN trash_root_id INTEGER");
    db.exec("CREATE INDEX IF NOT EXISTS book_nodes_trash ON book_nodes(trashed_at, trash_root_id)");
}

// Files of version 2 and 3 have links without the plot note; version 1 files
// receive the link table already complete from the planning step.
void _createPlotGridSchema(SQLite::Database &db)
{
    db.exec("ALTER TABLE node_planning_links ADD COLUMN plot_note TEXT NOT NULL DEFAULT ''");
    db.exec("ALTER TABLE node_planning_links ADD COLUMN updated_at INTEGER");
    db.exec("UPDATE node_planning_links SET updated_at = created_at WHERE updated_at IS NULL");
}

void _upgradeCharacterSchema(SQLite::Database &db)
{
    db.exec("ALTER TABLE planning_items ADD COLUMN attributes_json TEXT NOT NULL DEFAULT '{}'");
    createCharacterTables(db);
}

void _upgradeWritingGoalsSchema(SQLite::Database &db)
{
    db.exec("ALTER TABLE book_nodes ADD COLUMN target_word_count INTEGER");
    createWritingGoalsSchema(db);
}

void _upgradePageLayoutSchema(SQLite::Database &db)
{
    db.exec("ALTER TABLE book_nodes ADD COLUMN start_on_new_page INTEGER NOT NULL DEFAULT 0");
    // Nodes that open a new part of the book started on a new page before the
    // flag existed; keep them that way.
    sql::execute(db, "UPDATE book_nodes SET start_on_new_page = 1 WHERE node_type IN (?, ?, ?, ?, ?, ?)",
                 enumName(BookNodeType::part), enumName(BookNodeType::section), enumName(BookNodeType::chapter),
                 enumName(BookNodeType::introduction), enumName(BookNodeType::authorNote),
                 enumName(BookNodeType::appendix));
}

void _upgradeExportTitleSchema(SQLite::Database &db)
{
    db.exec("ALTER TABLE book_nodes ADD COLUMN include_title_in_export INTEGER NOT NULL DEFAULT 1");
}

void _upgradeIdeaMapWorkspaceSchema(SQLite::Database &db)
{
    if (!columnExists(db, "idea_map_cards", "image_id"))
        db.exec("ALTER TABLE idea_map_cards ADD COLUMN image_id INTEGER REFERENCES project_images(id) ON DELETE SET NULL");
    createIdeaMapGroupsSchema(db);
}

void _upgradeWritingMoodSchema(SQLite::Database &db)
{
    if (tableExists(db, "project_metadata") && !columnExists(db, "project_metadata", "writing_mood"))
        db.exec("ALTER TABLE project_metadata ADD COLUMN writing_mood TEXT NOT NULL DEFAULT 'neutral'");
}

// Gives every row of table a UUID in column unless it holds a non-blank one.
// The uniqueness comes from an index, since an added column cannot carry a
// UNIQUE constraint.
void addStableIdentifiers(SQLite::Database &db, const char *table, const char *column, const char *addColumn,
                          const char *select, const char *update, const char *createIndex,
                          const std::function<QString()> &newUuid)
{
    if (!tableExists(db, table))
        return;
    if (!columnExists(db, table, column))
        db.exec(addColumn);
    std::vector<qint64> missing;
    {
        SQLite::Statement rows(db, select);
        while (rows.executeStep()) {
            const SQLite::Column value = rows.getColumn(1);
            const bool blank = value.isNull()
                || (value.isText() && ecma::isBlank(QString::fromUtf8(value.getString().c_str())));
            if (blank)
                missing.push_back(rows.getColumn(0).getInt64());
        }
    }
    for (const qint64 id : missing)
        sql::execute(db, update, newUuid(), id);
    db.exec(createIndex);
}

void _upgradeStableIdentifiersSchema(SQLite::Database &db, const std::function<QString()> &newUuid)
{
    addStableIdentifiers(db, "project_metadata", "project_uuid",
                         "ALTER TABLE project_metadata ADD COLUMN project_uuid TEXT",
                         "SELECT id, project_uuid FROM project_metadata",
                         "UPDATE project_metadata SET project_uuid = ? WHERE id = ?",
                         "CREATE UNIQUE INDEX IF NOT EXISTS project_metadata_uuid ON project_metadata(project_uuid)",
                         newUuid);
    addStableIdentifiers(db, "book_nodes", "node_uuid", "ALTER TABLE book_nodes ADD COLUMN node_uuid TEXT",
                         "SELECT id, node_uuid FROM book_nodes", "UPDATE book_nodes SET node_uuid = ? WHERE id = ?",
                         "CREATE UNIQUE INDEX IF NOT EXISTS book_nodes_uuid ON book_nodes(node_uuid)", newUuid);
}

void _upgradeAiAnalysisReportsSchema(SQLite::Database &db)
{
    if (!columnExists(db, "ai_audience_reports", "analysis_kind"))
        db.exec("ALTER TABLE ai_audience_reports ADD COLUMN analysis_kind TEXT NOT NULL DEFAULT 'audience'");
}

} // namespace

void upgradeSchema(SQLite::Database &db, int v, const std::function<QString()> &newUuid)
{
    if (v < 2)
        createPlanningSchema(db); // with the character tables
    if (v < 3)
        _createTrashSchema(db);
    // Version 1 files got complete planning tables above; these steps would
    // add columns that already exist.
    if (v > 1 && v < 4)
        _createPlotGridSchema(db);
    if (v > 1 && v < 5)
        _upgradeCharacterSchema(db);
    if (v < 6)
        _upgradeWritingGoalsSchema(db);
    if (v < 7)
        createVersionCommentsSchema(db);
    if (v < 8)
        _upgradePageLayoutSchema(db);
    if (v < 9)
        _upgradeExportTitleSchema(db);
    if (v < 10)
        createImagesSchema(db);
    if (v < 11)
        createPublishingPackageSchema(db);
    if (v < 12)
        createIdeaMapSchema(db);
    if (v < 13)
        _upgradeIdeaMapWorkspaceSchema(db);
    if (v < 14)
        _upgradeWritingMoodSchema(db);
    if (v < 15)
        createCollectionsSchema(db);
    if (v < 16)
        _upgradeStableIdentifiersSchema(db, newUuid);
    if (v < 17)
        createAiAudienceReportsSchema(db);
    if (v < 18)
        _upgradeAiAnalysisReportsSchema(db);
}

} // namespace zembra
