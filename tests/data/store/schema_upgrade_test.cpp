// Files of every older schema version are made here by undoing the upgrade
// steps on a current file that holds one row of every kind, then opened
// through ProjectDatabase, which must bring them back to the current tables
// with their rows.
#include "data/store/project_database_internal.h"
#include "project_fixture.h"

#include "data/util/errors.h"

#include <QRegularExpression>
#include <gmock/gmock.h>

#include <map>
#include <set>

using namespace zembra;
using zembra::testing::ProjectFixture;

namespace {

// The values that an upgrade step fills in differ here from the fill, so a test can tell a kept
// value from a refilled one: the mood is 'horror' where an upgrade gives neutral, the link's
// updated_at is 200 where it gives the created_at of 100, and analysis_kind is 'tone' where it
// gives 'audience'. Ids are written out because later rows refer to them. Node 11 is the one node
// in the trash, and it is its own trash root.
constexpr const char *kSeedRows = R"sql(
INSERT INTO project_metadata (id, project_uuid, title, language_code, writing_mood, status, created_at, updated_at)
  VALUES (1, 'project-uuid', 'Old book', 'en', 'horror', 'editing', 10, 20);
INSERT INTO book_nodes (id, node_uuid, parent_id, node_type, title, position, include_in_export,
  include_title_in_export, start_on_new_page, status, created_at, updated_at, trashed_at, trash_root_id,
  target_word_count) VALUES
  (1, 'uuid-1', NULL, 'book', 'Book', 0, 1, 0, 1, 'drafting', 1, 2, NULL, NULL, 90000),
  (2, 'uuid-2', 1, 'folder', 'Folder', 0, 0, 0, 1, 'planned', 1, 2, NULL, NULL, NULL),
  (3, 'uuid-3', 1, 'part', 'Part', 1, 1, 0, 0, 'planned', 1, 2, NULL, NULL, NULL),
  (4, 'uuid-4', 3, 'introduction', 'Intro', 0, 1, 0, 0, 'planned', 1, 2, NULL, NULL, NULL),
  (5, 'uuid-5', 3, 'authorNote', 'Note from me', 1, 1, 0, 0, 'planned', 1, 2, NULL, NULL, NULL),
  (6, 'uuid-6', 3, 'section', 'Section', 2, 1, 0, 0, 'planned', 1, 2, NULL, NULL, NULL),
  (7, 'uuid-7', 6, 'chapter', 'Chapter', 0, 1, 0, 0, 'ready', 1, 2, NULL, NULL, 3000),
  (8, 'uuid-8', 7, 'subchapter', 'Sub', 0, 1, 0, 1, 'planned', 1, 2, NULL, NULL, NULL),
  (9, 'uuid-9', 8, 'scene', 'Scene', 0, 1, 0, 1, 'drafting', 1, 2, NULL, NULL, NULL),
  (10, 'uuid-10', 1, 'note', 'Note', 2, 0, 0, 1, 'planned', 1, 2, NULL, NULL, NULL),
  (11, 'uuid-11', 1, 'appendix', 'Appendix', 3, 1, 0, 0, 'hidden', 1, 2, 500, 11, NULL);
INSERT INTO node_versions (id, node_id, label, content, source, word_count, character_count, is_current,
  created_at, updated_at) VALUES (1, 7, 'Draft', 'Hello there', 'manual', 2, 11, 1, 3, 4);
INSERT INTO planning_items (id, item_type, name, attributes_json, created_at, updated_at)
  VALUES (1, 'character', 'Anna', '{"age":"30"}', 5, 6), (2, 'character', 'Mark', '{}', 5, 6);
INSERT INTO node_planning_links (node_id, item_id, plot_note, created_at, updated_at) VALUES (7, 1, 'beat', 100, 200);
INSERT INTO character_relationships (character_a_id, character_b_id, label, created_at, updated_at)
  VALUES (1, 2, 'siblings', 7, 8);
INSERT INTO character_arc_points (node_id, character_id, note, created_at, updated_at) VALUES (7, 1, 'arc', 7, 8);
INSERT INTO writing_goals (id, target_word_count, updated_at) VALUES (1, 80000, 9);
INSERT INTO writing_sessions (node_id, day_key, started_at, updated_at, words_added) VALUES (7, '2024-01-02', 1, 2, 30);
INSERT INTO version_comments (version_id, body, anchor_text, anchor_start, anchor_end, created_at, updated_at)
  VALUES (1, 'Nice', 'there', 6, 11, 3, 3);
INSERT INTO project_images (id, name, mime_type, data, thumbnail, width, height, created_at, updated_at)
  VALUES (1, 'cover', 'image/png', x'89504e47', x'89504e47', 1, 1, 4, 4);
INSERT INTO publishing_package (id, synopsis, updated_at) VALUES (1, 'All of it', 4);
INSERT INTO idea_map_boards (id, title, is_default, created_at, updated_at) VALUES (1, 'Board', 1, 4, 4);
INSERT INTO idea_map_cards (id, board_id, card_kind, book_node_id, image_id, x, y, created_at, updated_at)
  VALUES (1, 1, 'bookNode', 7, 1, 1.5, 2.5, 4, 4), (2, 1, 'note', NULL, NULL, 0, 0, 4, 4);
INSERT INTO idea_map_connections (board_id, from_card_id, to_card_id, created_at) VALUES (1, 1, 2, 4);
INSERT INTO idea_map_groups (board_id, title, x, y, created_at, updated_at) VALUES (1, 'Group', 0, 0, 4, 4);
INSERT INTO project_collections (id, title, collection_kind, created_at, updated_at) VALUES (1, 'Picks', 'manual', 4, 4);
INSERT INTO project_collection_nodes (collection_id, node_id, position, added_at) VALUES (1, 9, 0, 4);
INSERT INTO ai_audience_reports (scope_node_id, scope_title, analysis_kind, document_kind, source_snapshot_json,
  report_json, model, created_at) VALUES (7, 'Chapter', 'tone', 'fiction', '{}', '{}', 'model', 4);
)sql";

// Rebuilds both tables without their UUID columns by create, copy, drop and rename. The copies
// have no column list on the INSERT, so each SELECT must name its columns in the order of the
// CREATE. DROP TABLE takes the table's indexes with it, so the two on book_nodes are made again;
// undoing step 2 drops book_nodes_trash by name and would fail without it. The new table's
// parent_id already refers to the final name book_nodes, which holds again after the rename.
constexpr const char *kBookNodesWithoutUuid = R"sql(
CREATE TABLE book_nodes_rebuilt (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent_id INTEGER REFERENCES book_nodes(id) ON DELETE CASCADE,
  node_type TEXT NOT NULL,
  title TEXT NOT NULL,
  summary TEXT,
  position INTEGER NOT NULL,
  include_in_export INTEGER NOT NULL DEFAULT 1,
  include_title_in_export INTEGER NOT NULL DEFAULT 1,
  start_on_new_page INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  trashed_at INTEGER,
  trash_root_id INTEGER,
  target_word_count INTEGER
);
INSERT INTO book_nodes_rebuilt SELECT id, parent_id, node_type, title, summary, position, include_in_export,
  include_title_in_export, start_on_new_page, status, created_at, updated_at, trashed_at, trash_root_id,
  target_word_count FROM book_nodes;
DROP TABLE book_nodes;
ALTER TABLE book_nodes_rebuilt RENAME TO book_nodes;
CREATE INDEX book_nodes_parent ON book_nodes(parent_id);
CREATE INDEX book_nodes_trash ON book_nodes(trashed_at, trash_root_id);
CREATE TABLE project_metadata_rebuilt (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  title TEXT NOT NULL,
  subtitle TEXT,
  description TEXT,
  genre TEXT,
  language_code TEXT NOT NULL DEFAULT 'ru',
  writing_mood TEXT NOT NULL DEFAULT 'neutral',
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  archived_at INTEGER
);
INSERT INTO project_metadata_rebuilt SELECT id, title, subtitle, description, genre, language_code, writing_mood,
  status, created_at, updated_at, archived_at FROM project_metadata;
DROP TABLE project_metadata;
ALTER TABLE project_metadata_rebuilt RENAME TO project_metadata;
)sql";

// The same kind of rebuild, leaving out image_id. The CHECK ties each card kind to its own
// reference: seed card 1 is a 'bookNode' with node 7 and card 2 a 'note' with neither, so both
// pass the copy. The three indexes go with the dropped table and are made again, because the test
// compares the indexes of an upgraded file with those of a new one.
constexpr const char *kIdeaMapCardsWithoutImage = R"sql(
CREATE TABLE idea_map_cards_rebuilt (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  board_id INTEGER NOT NULL REFERENCES idea_map_boards(id) ON DELETE CASCADE,
  card_kind TEXT NOT NULL CHECK (card_kind IN ('note', 'bookNode', 'planningItem')),
  book_node_id INTEGER REFERENCES book_nodes(id) ON DELETE CASCADE,
  planning_item_id INTEGER REFERENCES planning_items(id) ON DELETE CASCADE,
  x REAL NOT NULL,
  y REAL NOT NULL,
  width REAL NOT NULL DEFAULT 220,
  height REAL NOT NULL DEFAULT 140,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  color_value INTEGER NOT NULL DEFAULT 4294964416,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE(id, board_id),
  CHECK (
    (card_kind = 'note' AND book_node_id IS NULL AND planning_item_id IS NULL)
    OR (card_kind = 'bookNode' AND book_node_id IS NOT NULL AND planning_item_id IS NULL)
    OR (card_kind = 'planningItem' AND planning_item_id IS NOT NULL AND book_node_id IS NULL)
  )
);
INSERT INTO idea_map_cards_rebuilt SELECT id, board_id, card_kind, book_node_id, planning_item_id, x, y, width,
  height, title, body, color_value, created_at, updated_at FROM idea_map_cards;
DROP TABLE idea_map_cards;
ALTER TABLE idea_map_cards_rebuilt RENAME TO idea_map_cards;
CREATE UNIQUE INDEX one_idea_map_book_node_card ON idea_map_cards(board_id, book_node_id) WHERE book_node_id IS NOT NULL;
CREATE UNIQUE INDEX one_idea_map_planning_item_card ON idea_map_cards(board_id, planning_item_id) WHERE planning_item_id IS NOT NULL;
CREATE INDEX idea_map_cards_board ON idea_map_cards(board_id, created_at, id);
)sql";

// Undoes the step that brought a file from version `to` to `to` + 1.
void undoStep(SQLite::Database &raw, int to)
{
    // A case expects the tables as the higher cases leave them, so the steps must be undone from
    // 17 downwards without gaps. For example, case 15 copies writing_mood and target_word_count,
    // which cases 13 and 5 drop only later. A new schema version needs a new case here and a
    // higher start in makeFileAtVersion.
    switch (to) {
    case 17: raw.exec("ALTER TABLE ai_audience_reports DROP COLUMN analysis_kind"); break;
    case 16: raw.exec("DROP TABLE ai_audience_reports"); break;
    case 15: raw.exec(kBookNodesWithoutUuid); break;
    case 14: raw.exec("DROP TABLE project_collection_nodes; DROP TABLE project_collections"); break;
    case 13: raw.exec("ALTER TABLE project_metadata DROP COLUMN writing_mood"); break;
    case 12:
        raw.exec("DROP TABLE idea_map_groups");
        raw.exec(kIdeaMapCardsWithoutImage);
        break;
    case 11: raw.exec("DROP TABLE idea_map_connections; DROP TABLE idea_map_cards; DROP TABLE idea_map_boards"); break;
    case 10: raw.exec("DROP TABLE publishing_package"); break;
    case 9: raw.exec("DROP TABLE project_images"); break;
    case 8: raw.exec("ALTER TABLE book_nodes DROP COLUMN include_title_in_export"); break;
    case 7: raw.exec("ALTER TABLE book_nodes DROP COLUMN start_on_new_page"); break;
    case 6: raw.exec("DROP TABLE version_comments"); break;
    case 5:
        // One exec call runs every statement in its string. This step had added two tables and a
        // column, and all three have to go for a true version-5 file.
        raw.exec("DROP TABLE writing_sessions; DROP TABLE writing_goals");
        raw.exec("ALTER TABLE book_nodes DROP COLUMN target_word_count");
        break;
    case 4:
        raw.exec("DROP TABLE character_arc_points; DROP TABLE character_relationships");
        raw.exec("ALTER TABLE planning_items DROP COLUMN attributes_json");
        break;
    case 3:
        // created_at stays in the table, and it is the value from which the upgrade later fills
        // updated_at.
        raw.exec("ALTER TABLE node_planning_links DROP COLUMN plot_note");
        raw.exec("ALTER TABLE node_planning_links DROP COLUMN updated_at");
        break;
    case 2:
        // SQLite refuses to drop a column that an index uses, so the index has to go before its
        // two columns.
        raw.exec("DROP INDEX book_nodes_trash");
        raw.exec("ALTER TABLE book_nodes DROP COLUMN trashed_at");
        raw.exec("ALTER TABLE book_nodes DROP COLUMN trash_root_id");
        break;
    case 1: raw.exec("DROP TABLE node_planning_links; DROP TABLE planning_items"); break;
    // FAIL() returns from the function it stands in, which therefore has to return void.
    default: FAIL() << "no step to undo for " << to;
    }
}

// One column as SQLite describes it. The defaulted comparison covers all five fields, so two
// tables match only if names, types, nullability, defaults and key positions agree.
struct ColumnInfo
{
    std::string name, type;
    bool notNull;
    // The default as SQL text, quotes included: DEFAULT 'ru' is read as 'ru' with its quotes, and
    // DEFAULT '' as two quotes. An empty string therefore means that the column has no default.
    std::string defaultValue;
    // Zero for a column outside the primary key, otherwise its place in the key, counted from 1.
    int pk;
    bool operator==(const ColumnInfo &) const = default;
};

// GoogleTest uses this operator to print columns when a comparison fails, for example "title TEXT
// NN default= pk=0" for a required title.
std::ostream &operator<<(std::ostream &os, const ColumnInfo &c)
{
    return os << c.name << ' ' << c.type << (c.notNull ? " NN" : "") << " default=" << c.defaultValue << " pk=" << c.pk;
}

// Table names in sorted order, so that two files compare equal whatever order their tables were
// made in. sqlite_sequence is left out because SQLite makes it by itself for AUTOINCREMENT.
std::vector<std::string> tables(SQLite::Database &db)
{
    std::vector<std::string> names;
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY name");
    while (q.executeStep())
        names.push_back(q.getColumn(0).getString());
    return names;
}

// Reads the columns in table order, so comparing two results also checks the order. A table name
// that does not exist gives an empty vector, not an error.
std::vector<ColumnInfo> columns(SQLite::Database &db, const std::string &table)
{
    std::vector<ColumnInfo> result;
    SQLite::Statement q(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    q.bind(1, table);
    while (q.executeStep())
        result.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getInt() == 1,
                          q.getColumn(3).isNull() ? "" : q.getColumn(3).getString(), q.getColumn(4).getInt()});
    return result;
}

// Named indexes with their SQL, white space collapsed and IF NOT EXISTS left out.
std::map<std::string, std::string> indexes(SQLite::Database &db)
{
    std::map<std::string, std::string> result;
    // The indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have no SQL text, so
    // this condition leaves them out.
    SQLite::Statement q(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    while (q.executeStep()) {
        QString sqlText = QString::fromStdString(q.getColumn(1).getString());
        sqlText.replace(QStringLiteral("IF NOT EXISTS "), QString());
        sqlText.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        result[q.getColumn(0).getString()] = sqlText.toStdString();
    }
    return result;
}

// The columns that the ladder adds to each table of a file of version v, in
// the order it adds them.
std::map<std::string, std::vector<std::string>> addedColumns(int v)
{
    // A table that gains no columns gets no entry, and the caller reads that as an empty list. For
    // version 7, book_nodes gets start_on_new_page, include_title_in_export and node_uuid, and
    // project_metadata gets writing_mood and project_uuid. The order of the add calls is the
    // expected column order, so a new call belongs where its step runs.
    std::map<std::string, std::vector<std::string>> added;
    auto add = [&](bool when, const char *table, std::initializer_list<const char *> names) {
        if (when)
            for (const char *name : names)
                added[table].push_back(name);
    };
    add(v < 3, "book_nodes", {"trashed_at", "trash_root_id"});
    // A version-1 file has no planning tables. The ladder creates them, and they are expected to
    // look as in a new file, so nothing counts as appended; hence the lower bound here and on the
    // next line.
    add(v > 1 && v < 4, "node_planning_links", {"plot_note", "updated_at"});
    add(v > 1 && v < 5, "planning_items", {"attributes_json"});
    add(v < 6, "book_nodes", {"target_word_count"});
    add(v < 8, "book_nodes", {"start_on_new_page"});
    add(v < 9, "book_nodes", {"include_title_in_export"});
    // Only version 12 has the card table without this column. Below it the whole table is created
    // with image_id in its usual place, and above it the column is there already.
    add(v == 12, "idea_map_cards", {"image_id"});
    add(v < 14, "project_metadata", {"writing_mood"});
    add(v < 16, "project_metadata", {"project_uuid"});
    add(v < 16, "book_nodes", {"node_uuid"});
    // By the same reasoning only version 17 applies: older files have no report table and get the
    // complete one.
    add(v == 17, "ai_audience_reports", {"analysis_kind"});
    return added;
}

// Makes old files in the fixture's directory. A test gets a path from oldFile and opens it with
// makeDatabase, which leads to the upgrade; userVersion and plain SQLite connections look at a
// file without upgrading it.
class SchemaUpgradeTest : public ProjectFixture
{
protected:
    // A file of schema version `version` holding the seed rows that each
    // version has tables for.
    void makeFileAtVersion(const QString &file, int version)
    {
        {
            // Using the database creates the current tables in the new file. The block closes this
            // connection before the plain one below starts to change the schema.
            ProjectDatabase current(file);
            sql::Transaction seeding(current.database());
            current.database().exec(kSeedRows);
            seeding.commit();
        }
        SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA foreign_keys = OFF");
        raw.exec("PRAGMA synchronous = OFF");
        raw.exec("BEGIN");
        // Undoing step `to` leaves a file of version `to`, so the step numbered `version` is
        // included: for 15 the loop undoes 17, 16 and 15.
        for (int to = 17; to >= version; --to)
            undoStep(raw, to);
        raw.exec("PRAGMA user_version = " + std::to_string(version));
        raw.exec("COMMIT");
    }

    // Returns the path of a closed file that is ready to be opened. `adjust` can change it once it
    // has reached the old version; this happens on a separate connection after the commit, so it
    // sees the old tables.
    QString oldFile(int version, const std::function<void(SQLite::Database &)> &adjust = {})
    {
        // The serial keeps names apart when a test makes several files of one version: the first
        // file made for version 5 is v5-1.zembra.
        const QString file = dir.filePath(QStringLiteral("v%1-%2.zembra").arg(version).arg(++fileSerial));
        makeFileAtVersion(file, version);
        if (adjust) {
            SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE);
            adjust(raw);
        }
        return file;
    }

    // Reads the number over a read-only connection of its own. Opening the file through
    // ProjectDatabase would upgrade it first.
    static int userVersion(const QString &file)
    {
        SQLite::Database raw(file.toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet("PRAGMA user_version").getInt();
    }

    // The UUID expected from the fixture for its serial-th request after uuidCounter is set to 0.
    // The serial fills the last twelve digits in lower-case hexadecimal, so serial 12 ends in
    // 00000000000c.
    QString uuid(int serial) const
    {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(serial, 12, 16, QLatin1Char('0'));
    }

    int fileSerial = 0;
};

// A new file serves as the model for the schema, and the seed rows for the data. The version
// limits below follow from undoStep: what step n had added is lost in files of version n and
// lower, so the checks read v < n + 1. Comments on versions, for instance, go in step 6, so files
// below version 7 have none.
TEST_F(SchemaUpgradeTest, EveryOlderVersionEndsWithTheCurrentTablesIndexesAndRows)
{
    SQLite::Database &fresh = raw(); // a new file made by this program
    const auto freshTables = tables(fresh);
    const auto freshIndexes = indexes(fresh);

    for (int v = 1; v <= 17; ++v) {
        SCOPED_TRACE("from version " + std::to_string(v));
        const QString file = oldFile(v);
        // Restarting the count makes the UUIDs handed out during each upgrade predictable.
        uuidCounter = 0;
        auto upgradedDb = makeDatabase(file);
        SQLite::Database &upgradedSql = upgradedDb->database();

        EXPECT_EQ(upgradedSql.execAndGet("PRAGMA user_version").getInt(), 18);
        EXPECT_EQ(upgradedSql.execAndGet("PRAGMA integrity_check").getString(), "ok");
        EXPECT_FALSE(sql::queryRow(upgradedSql, "PRAGMA foreign_key_check"));
        // The column checks below go through the new file's table list, so a difference in tables
        // ends the test here.
        ASSERT_EQ(tables(upgradedSql), freshTables);

        // Columns: those of a new file, with the added ones appended in the
        // order of the steps; added identifiers and the plot-grid time are
        // nullable.
        const auto added = addedColumns(v);
        // Builds the expected layout from the new file in two passes: first the columns that the
        // old file had, in their usual order, then the added ones.
        for (const auto &table : freshTables) {
            std::vector<ColumnInfo> expected;
            std::vector<ColumnInfo> appended;
            const auto found = added.find(table);
            // One branch is a temporary, so the expression yields a copy, and the const reference
            // keeps that copy alive for the loop body.
            const auto &names = found == added.end() ? std::vector<std::string>() : found->second;
            for (auto column : columns(fresh, table)) {
                // Below version 16 both columns are among the added names and are handled in the
                // second pass, so this line has an effect only from version 16 on, where they must
                // be NOT NULL.
                if (column.name == "node_uuid" || column.name == "project_uuid")
                    column.notNull = v >= 16;
                if (table == "node_planning_links" && column.name == "updated_at")
                    column.notNull = !(v > 1 && v < 4);
                if (std::find(names.begin(), names.end(), column.name) == names.end())
                    expected.push_back(column);
            }
            // The outer loop runs over the names, not the columns, to keep the order of the
            // ladder's steps.
            for (const auto &name : names) {
                for (auto column : columns(fresh, table)) {
                    if (column.name != name)
                        continue;
                    // SQLite adds a NOT NULL column only together with a non-null default. These
                    // columns hold a value of each row's own, so they are expected to stay
                    // nullable. The only updated_at among the added names is that of
                    // node_planning_links.
                    if (name == "node_uuid" || name == "project_uuid" || name == "updated_at")
                        column.notNull = false;
                    expected.push_back(column);
                }
            }
            EXPECT_EQ(columns(upgradedSql, table), expected) << table;
        }

        auto expectedIndexes = freshIndexes;
        // SQLite cannot add a column with a UNIQUE constraint, so in upgraded files the
        // identifiers are kept unique by these two named indexes.
        if (v < 16) {
            expectedIndexes["project_metadata_uuid"] =
                "CREATE UNIQUE INDEX project_metadata_uuid ON project_metadata(project_uuid)";
            expectedIndexes["book_nodes_uuid"] = "CREATE UNIQUE INDEX book_nodes_uuid ON book_nodes(node_uuid)";
        }
        EXPECT_EQ(indexes(upgradedSql), expectedIndexes);

        // Rows.
        EXPECT_EQ(*sql::queryInt(upgradedSql, "SELECT count(*) FROM book_nodes"), 11);
        EXPECT_EQ(*sql::queryInt(upgradedSql, "SELECT count(*) FROM node_versions WHERE is_current = 1"), 1);
        const auto metadata = upgradedDb->getMetadata();
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->title, QStringLiteral("Old book"));
        EXPECT_EQ(metadata->writingMood, v < 14 ? WritingMood::neutral : WritingMood::horror);
        EXPECT_EQ(metadata->projectUuid, v < 16 ? uuid(1) : QStringLiteral("project-uuid"));

        const auto nodes = sql::queryRows(upgradedSql, "SELECT * FROM book_nodes ORDER BY id");
        for (const auto &row : nodes) {
            const qint64 id = row.requiredInt(u"id");
            const QString type = row.requiredText(u"node_type");
            SCOPED_TRACE(type.toStdString());
            // The seeded chapter holds 0, so it reads 1 after an upgrade from version 7, where the
            // type decides, and still 0 from version 8, where the stored value is kept.
            const bool pageType = detail::defaultStartOnNewPage(requireEnum<BookNodeType>(type));
            // The seeds hold the opposite of the type's page rule and titles left out.
            EXPECT_EQ(row.requiredInt(u"start_on_new_page"), v < 8 ? pageType : !pageType);
            EXPECT_EQ(row.requiredInt(u"include_title_in_export"), v < 9 ? 1 : 0);
            // The project takes the first UUID and the nodes follow in id order, which is why node
            // 1 gets serial 2 and node 11 serial 12.
            EXPECT_EQ(row.optionalText(u"node_uuid"), v < 16 ? uuid(int(id) + 1) : QStringLiteral("uuid-%1").arg(id));
            // Versions 1 and 2 cannot store that a node is in the trash, so node 11 comes back as
            // an ordinary one. That is why listNodes gives 11 nodes for them and 10 for later
            // versions.
            if (id == 11) {
                EXPECT_EQ(row.optionalInt(u"trashed_at"), v < 3 ? std::nullopt : std::optional<qint64>(500));
                EXPECT_EQ(row.optionalInt(u"trash_root_id"), v < 3 ? std::nullopt : std::optional<qint64>(11));
            }
            if (id == 1) {
                EXPECT_EQ(row.optionalInt(u"target_word_count"), v < 6 ? std::nullopt : std::optional<qint64>(90000));
            }
        }
        // Every node reads as a record, and the trash works on the result.
        EXPECT_EQ(upgradedDb->listNodes().size(), v < 3 ? 11u : 10u);

        // Planning rows exist from version 2; the link of a version-2 or -3
        // file gets an empty plot note and its creation time.
        const auto link = sql::queryRow(upgradedSql, "SELECT plot_note, updated_at FROM node_planning_links");
        const auto attributes = sql::queryRow(upgradedSql, "SELECT attributes_json FROM planning_items WHERE id = 1");
        if (v == 1) {
            EXPECT_FALSE(link);
            EXPECT_FALSE(attributes);
        } else {
            // A fatal check, because the lines below dereference the row.
            ASSERT_TRUE(link);
            EXPECT_EQ(link->requiredText(u"plot_note"), v < 4 ? QString() : QStringLiteral("beat"));
            EXPECT_EQ(link->requiredInt(u"updated_at"), v < 4 ? 100 : 200);
            EXPECT_EQ(attributes->requiredText(u"attributes_json"),
                      v < 5 ? QStringLiteral("{}") : QStringLiteral("{\"age\":\"30\"}"));
        }

        auto count = [&](const char *query) { return *sql::queryInt(upgradedSql, query); };
        EXPECT_EQ(count("SELECT count(*) FROM character_arc_points"), v < 5 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM writing_sessions"), v < 6 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM version_comments"), v < 7 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM project_images"), v < 10 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM publishing_package"), v < 11 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM idea_map_connections"), v < 12 ? 0 : 1);
        // A version-12 file keeps its cards but not their images, and an older one has no cards at
        // all; both give 0.
        EXPECT_EQ(count("SELECT count(*) FROM idea_map_cards WHERE image_id = 1"), v < 13 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM idea_map_groups"), v < 13 ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM project_collection_nodes"), v < 15 ? 0 : 1);
        // The loop ends at 17, so the last branch is version 17 alone: its report row survives
        // without a kind and gets 'audience', not the seeded 'tone'.
        const auto report = sql::queryRow(upgradedSql, "SELECT analysis_kind FROM ai_audience_reports");
        if (v < 17)
            EXPECT_FALSE(report);
        else
            EXPECT_EQ(report->requiredText(u"analysis_kind"), QStringLiteral("audience"));

        // The upgraded file works: a node and a version can be written.
        const qint64 node = upgradedDb->createNode(QStringLiteral("New"), BookNodeType::chapter);
        upgradedDb->createVersion(QStringLiteral("text"), QStringLiteral("v1"), node);
        EXPECT_EQ(upgradedDb->getCurrentVersion(node)->content, QStringLiteral("text"));
    }
}

// A version-15 file normally lacks both UUID columns. Here they exist already with mixed values,
// so the step has to accept the columns and decide row by row.
TEST_F(SchemaUpgradeTest, StableIdentifiersFillOnlyMissingOrBlankValues)
{
    const QString file = oldFile(15, [](SQLite::Database &raw) {
        raw.exec("ALTER TABLE book_nodes ADD COLUMN node_uuid TEXT");
        raw.exec("UPDATE book_nodes SET node_uuid = 'kept-' || id");
        raw.exec("UPDATE book_nodes SET node_uuid = NULL WHERE id = 2");
        raw.exec("UPDATE book_nodes SET node_uuid = '' WHERE id = 3");
        // A tab and a no-break space count as blank, so this value is replaced, while the padded
        // text of node 5 is kept with its spaces.
        raw.exec("UPDATE book_nodes SET node_uuid = ' \t\u00a0' WHERE id = 4");
        raw.exec("UPDATE book_nodes SET node_uuid = ' spaced ' WHERE id = 5");
        raw.exec("ALTER TABLE project_metadata ADD COLUMN project_uuid TEXT");
        raw.exec("UPDATE project_metadata SET project_uuid = '  '");
    });
    uuidCounter = 0;
    auto upgraded = makeDatabase(file);
    const auto rows = sql::queryRows(upgraded->database(), "SELECT id, node_uuid FROM book_nodes ORDER BY id");
    std::map<qint64, QString> uuids;
    for (const auto &row : rows)
        uuids[row.requiredInt(u"id")] = row.requiredText(u"node_uuid");
    EXPECT_EQ(upgraded->getMetadata()->projectUuid, uuid(1));
    EXPECT_EQ(uuids[2], uuid(2));
    EXPECT_EQ(uuids[3], uuid(3));
    EXPECT_EQ(uuids[4], uuid(4));
    EXPECT_EQ(uuids[5], QStringLiteral(" spaced "));
    EXPECT_EQ(uuids[6], QStringLiteral("kept-6"));
    // One UUID for the project and three for nodes 2, 3 and 4. A higher count would mean that
    // UUIDs were also drawn for rows that keep theirs.
    EXPECT_EQ(uuidCounter, 4);
}

// The upgrade runs on first use, so makeDatabase succeeds and listNodes throws. The same object is
// then used again after the repair, which shows that a failed opening leaves nothing behind in it
// that blocks a new try.
TEST_F(SchemaUpgradeTest, AFailingStepLeavesTheFileAtItsOldVersionAndTheNextOpeningRetries)
{
    struct Case
    {
        const char *name;
        int version;
        std::function<void(SQLite::Database &)> damage;
        std::function<void(SQLite::Database &)> repair;
    };
    // The first case breaks the unique index on node UUIDs, since 'same' is not blank and is kept
    // twice. The second breaks step 7 in a version-5 file, after steps 5 and 6 have added tables,
    // so it also shows that earlier steps are rolled back.
    const std::vector<Case> cases = {
        {"two nodes share a UUID", 15,
         [](SQLite::Database &raw) {
             raw.exec("ALTER TABLE book_nodes ADD COLUMN node_uuid TEXT");
             raw.exec("UPDATE book_nodes SET node_uuid = 'same' WHERE id IN (3, 4)");
         },
         [](SQLite::Database &raw) { raw.exec("UPDATE book_nodes SET node_uuid = NULL WHERE id = 4"); }},
        {"a column that an unprobed step adds exists already", 5,
         [](SQLite::Database &raw) { raw.exec("ALTER TABLE book_nodes ADD COLUMN start_on_new_page INTEGER"); },
         [](SQLite::Database &raw) { raw.exec("ALTER TABLE book_nodes DROP COLUMN start_on_new_page"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = oldFile(c.version, c.damage);
        std::vector<std::string> before;
        {
            SQLite::Database raw(file.toStdString(), SQLite::OPEN_READONLY);
            before = tables(raw);
        }
        auto database = makeDatabase(file);
        EXPECT_THROW(database->listNodes(), SQLite::Exception);
        EXPECT_FALSE(database->isOpen());
        EXPECT_EQ(userVersion(file), c.version);
        {
            SQLite::Database raw(file.toStdString(), SQLite::OPEN_READONLY);
            EXPECT_EQ(tables(raw), before);
            EXPECT_FALSE(sql::queryRow(raw, "SELECT name FROM sqlite_master WHERE name = 'book_nodes_uuid'"));
        }
        // The damage is still there, so another call tries the upgrade again and fails again.
        EXPECT_THROW(database->getMetadata(), SQLite::Exception);
        {
            SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE);
            c.repair(raw);
        }
        EXPECT_EQ(database->listNodes().size(), 10u);
        EXPECT_EQ(userVersion(file), 18);
    }
}

// The step from version 12 adds the image column and the group table. With the column there
// already, it has to skip that part and still do the rest.
TEST_F(SchemaUpgradeTest, AVersion12FileWhoseCardsHaveImagesAlreadyKeepsThem)
{
    const QString file = oldFile(12, [](SQLite::Database &raw) {
        raw.exec("ALTER TABLE idea_map_cards ADD COLUMN image_id INTEGER REFERENCES project_images(id) ON DELETE SET NULL");
        // Card 2 has no image in the seed rows, so a 1 read after the upgrade can only be the
        // value set here.
        raw.exec("UPDATE idea_map_cards SET image_id = 1 WHERE id = 2");
    });
    auto upgraded = makeDatabase(file);
    SQLite::Database &upgradedSql = upgraded->database();
    EXPECT_EQ(*sql::queryInt(upgradedSql, "SELECT image_id FROM idea_map_cards WHERE id = 2"), 1);
    EXPECT_TRUE(sql::queryRow(upgradedSql, "SELECT name FROM sqlite_master WHERE name = 'idea_map_groups'"));
    EXPECT_FALSE(sql::queryRow(upgradedSql, "PRAGMA foreign_key_check"));
}

} // namespace
