// The project file: creation, opening rules, closing, integrity, snapshots and
// the shared helpers, checked against the file with a second, raw connection.
#include "data/util/errors.h"
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"
#include "data/store/project_schema.h"
#include "data/store/sql_helpers.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace zembra;

namespace {

// An independent reader: a plain SQLite connection without any of our setup.
std::set<std::string> namesOf(const QString &path, const char *type)
{
    // Opened read-only and without the create flag, so a missing file throws here instead of
    // coming into being as an empty database. The connection closes when the function returns and
    // leaves no lock behind for the test.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    // The name filter drops what SQLite makes by itself, such as the sqlite_autoindex entries
    // behind UNIQUE constraints. What remains are objects that the schema names, so a test can
    // compare the set exactly.
    SQLite::Statement query(raw, "SELECT name FROM sqlite_schema WHERE type = ? AND name NOT LIKE 'sqlite_%'");
    query.bind(1, type);
    std::set<std::string> names;
    while (query.executeStep())
        names.insert(query.getColumn(0).getString());
    return names;
}

// SQLite reports 0 for a file whose version was never set, which lets a test tell a finished
// schema from a creation that was undone. It throws if the file does not exist.
int rawUserVersion(const QString &path)
{
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    return raw.execAndGet("PRAGMA user_version").getInt();
}

// A file that cannot be read gives the same empty array as an empty file. A before-and-after
// comparison therefore needs a file known to have content, as the tests here arrange by writing it
// first.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProjectDatabaseTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so files of the same name in two tests
    // never meet. The directory outlives the locals of the test body, so databases declared there
    // are gone before it is removed.
    QTemporaryDir dir;
    QString pathOf(const QString &name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(ProjectDatabaseTest, ReadOnlyFirstUseCreatesTheWholeSchema)
{
    const QString path = pathOf(QStringLiteral("new.zembra"));
    ProjectDatabase db(path);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QFile::exists(path)); // construction does no input or output
    // The check is the first call that needs a connection. Although it only reads, it has to make
    // the file and run the whole schema on the way.
    EXPECT_TRUE(db.checkIntegrity());
    db.close();

    // 18 is the version a finished schema carries. The refusal test further down uses 19, one past
    // it, so a schema change that raises this number must raise that one as well.
    EXPECT_EQ(rawUserVersion(path), 18);
    const std::set<std::string> tables{
        "project_metadata", "book_nodes", "node_versions", "planning_items", "node_planning_links",
        "character_relationships", "character_arc_points", "writing_goals", "writing_sessions",
        "version_comments", "project_images", "publishing_package", "idea_map_boards", "idea_map_cards",
        "idea_map_connections", "idea_map_groups", "project_collections", "project_collection_nodes",
        "ai_audience_reports"};
    std::set<std::string> created = namesOf(path, "table");
    created.erase("sqlite_sequence");
    // The sets must be equal, so a table too many fails just as a missing one does. A table added
    // to the schema has to be added to this list, and a new named index to the one below.
    EXPECT_EQ(created, tables);
    const std::set<std::string> indexes{
        "one_current_version_per_node", "book_nodes_parent", "book_nodes_trash", "node_versions_node",
        "planning_items_type", "node_planning_links_item", "character_relationships_b",
        "character_arc_character", "writing_sessions_day", "version_comments_version", "one_cover_image",
        "one_default_idea_map_board", "one_idea_map_book_node_card", "one_idea_map_planning_item_card",
        "idea_map_cards_board", "idea_map_connections_board", "idea_map_groups_board",
        "project_collection_nodes_order", "ai_audience_reports_created", "ai_audience_reports_scope"};
    EXPECT_EQ(namesOf(path, "index"), indexes);

    // A new file has empty tables.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    // A table name cannot be bound as a parameter, so it is joined into the statement. The names
    // come from the literal list above.
    for (const auto &table : tables)
        EXPECT_EQ(raw.execAndGet("SELECT count(*) FROM " + table).getInt(), 0) << table;
}

TEST_F(ProjectDatabaseTest, ConnectionEnforcesForeignKeysAndIsHardened)
{
    ProjectDatabase db(pathOf(QStringLiteral("fk.zembra")));
    SQLite::Database &connection = db.database();
    EXPECT_EQ(connection.execAndGet("PRAGMA foreign_keys").getInt(), 1);
    EXPECT_EQ(connection.execAndGet("PRAGMA trusted_schema").getInt(), 0);
    EXPECT_EQ(connection.execAndGet("PRAGMA journal_mode").getString(), "delete");
    // A version of a node that does not exist violates its foreign key.
    EXPECT_THROW(sql::execute(connection,
                              "INSERT INTO node_versions (node_id, label, source, created_at, updated_at) "
                              "VALUES (42, 'Draft 1', 'manual', 0, 0)"),
                 SQLite::Exception);
    // Defensive mode: the schema cannot be rewritten through this connection.
    EXPECT_THROW(connection.exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '' WHERE name = 'book_nodes'"),
                 SQLite::Exception);
}

TEST_F(ProjectDatabaseTest, SchemaConstraintsRefuseInvalidRows)
{
    ProjectDatabase db(pathOf(QStringLiteral("constraints.zembra")));
    auto &c = db.database();
    // These rows are accepted and give the refused statements something to collide with: node 1
    // already has a current version, and board 1 is already the default.
    sql::execute(c, "INSERT INTO book_nodes (id, node_uuid, node_type, title, position, status, created_at, updated_at) "
                    "VALUES (1, 'u1', 'chapter', 'One', 0, 'drafting', 0, 0)");
    sql::execute(c, "INSERT INTO node_versions (node_id, label, source, is_current, created_at, updated_at) "
                    "VALUES (1, 'Draft 1', 'manual', 1, 0, 0)");
    sql::execute(c, "INSERT INTO idea_map_boards (id, title, is_default, created_at, updated_at) VALUES (1, 'A', 1, 0, 0)");
    sql::execute(c, "INSERT INTO idea_map_boards (id, title, created_at, updated_at) VALUES (2, 'B', 0, 0)");
    // Cards 1 and 3 lie on board 1 and card 2 on board 2. The connection from 1 to 2 thus crosses
    // boards, while the one from 1 to 3 stays within a board.
    sql::execute(c, "INSERT INTO idea_map_cards (id, board_id, card_kind, x, y, created_at, updated_at) VALUES (1, 1, 'note', 0, 0, 0, 0)");
    sql::execute(c, "INSERT INTO idea_map_cards (id, board_id, card_kind, x, y, created_at, updated_at) VALUES (2, 2, 'note', 0, 0, 0, 0)");
    sql::execute(c, "INSERT INTO idea_map_cards (id, board_id, card_kind, x, y, created_at, updated_at) VALUES (3, 1, 'note', 0, 0, 0, 0)");

    // The check accepts any SQLite::Exception, and a misspelt column raises one too. A statement
    // added here must therefore be valid in everything but the one rule it breaks.
    const char *refused[] = {
        // a second current version of one node
        "INSERT INTO node_versions (node_id, label, source, is_current, created_at, updated_at) VALUES (1, 'Draft 2', 'manual', 1, 0, 0)",
        // single-row tables accept only id 1
        "INSERT INTO project_metadata (id, project_uuid, title, status, created_at, updated_at) VALUES (2, 'p', 'T', 'draft', 0, 0)",
        "INSERT INTO writing_goals (id, updated_at) VALUES (2, 0)",
        "INSERT INTO publishing_package (id, updated_at) VALUES (2, 0)",
        // a second default board
        "INSERT INTO idea_map_boards (title, is_default, created_at, updated_at) VALUES ('C', 1, 0, 0)",
        // a note card that refers to a node
        "INSERT INTO idea_map_cards (board_id, card_kind, book_node_id, x, y, created_at, updated_at) VALUES (1, 'note', 1, 0, 0, 0, 0)",
        // a connection from a card to itself, and one between two boards
        "INSERT INTO idea_map_connections (board_id, from_card_id, to_card_id, created_at) VALUES (1, 1, 1, 0)",
        "INSERT INTO idea_map_connections (board_id, from_card_id, to_card_id, created_at) VALUES (1, 1, 2, 0)",
    };
    for (const char *statement : refused)
        EXPECT_THROW(sql::execute(c, statement), SQLite::Exception) << statement;
    // This is the counterpart to the two refused connections: same table, same columns, but two
    // different cards of one board. It shows that the refusals come from the choice of cards and
    // not from the form of the statement.
    EXPECT_NO_THROW(sql::execute(c, "INSERT INTO idea_map_connections (board_id, from_card_id, to_card_id, created_at) VALUES (1, 1, 3, 0)"));

    sql::execute(c, "INSERT INTO project_images (name, mime_type, data, thumbnail, width, height, is_cover, created_at, updated_at) "
                    "VALUES ('a', 'image/png', x'00', x'00', 1, 1, 1, 0, 0)");
    // The row repeats the accepted one except for its name, again with is_cover set to 1. A
    // project can have one cover at most.
    EXPECT_THROW(sql::execute(c, "INSERT INTO project_images (name, mime_type, data, thumbnail, width, height, is_cover, created_at, updated_at) "
                                 "VALUES ('b', 'image/png', x'00', x'00', 1, 1, 1, 0, 0)"),
                 SQLite::Exception);
}

TEST_F(ProjectDatabaseTest, DeletingANodeCascadesThroughItsSubtree)
{
    ProjectDatabase db(pathOf(QStringLiteral("cascade.zembra")));
    auto &c = db.database();
    // The rows form a chain three levels deep: part 1 holds chapter 2, which holds scene 3. The
    // version, its comment and the writing session hang on the scene, so the deletion has to
    // travel the full depth to reach them.
    c.exec("INSERT INTO book_nodes (id, node_uuid, parent_id, node_type, title, position, status, created_at, updated_at) VALUES "
           "(1, 'a', NULL, 'part', 'Part', 0, 'drafting', 0, 0),"
           "(2, 'b', 1, 'chapter', 'Chapter', 0, 'drafting', 0, 0),"
           "(3, 'c', 2, 'scene', 'Scene', 0, 'drafting', 0, 0);"
           "INSERT INTO node_versions (id, node_id, label, source, created_at, updated_at) VALUES (1, 3, 'Draft 1', 'manual', 0, 0);"
           "INSERT INTO version_comments (version_id, body, created_at, updated_at) VALUES (1, 'Note', 0, 0);"
           "INSERT INTO writing_sessions (node_id, day_key, started_at, updated_at) VALUES (3, '2026-12-14', 0, 0);");
    sql::execute(c, "DELETE FROM book_nodes WHERE id = 1");
    // An aggregate without GROUP BY returns one row even for an empty table, so there is a value
    // to dereference.
    EXPECT_EQ(*sql::queryInt(c, "SELECT count(*) FROM book_nodes"), 0);
    EXPECT_EQ(*sql::queryInt(c, "SELECT count(*) FROM node_versions"), 0);
    EXPECT_EQ(*sql::queryInt(c, "SELECT count(*) FROM version_comments"), 0);
    // The session outlives its node with node_id set to NULL, so the record of the writing done
    // that day is not lost with the scene.
    EXPECT_EQ(*sql::queryInt(c, "SELECT count(*) FROM writing_sessions WHERE node_id IS NULL"), 1);
}

TEST_F(ProjectDatabaseTest, CloseAndReopen)
{
    const QString path = pathOf(QStringLiteral("reopen.zembra"));
    ProjectDatabase db(path);
    db.close(); // never opened: nothing happens
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QFile::exists(path));

    sql::execute(db.database(), "INSERT INTO writing_goals (id, updated_at) VALUES (1, 5)");
    EXPECT_TRUE(QFile::exists(path));
    db.close();
    EXPECT_FALSE(db.isOpen());
    // Asking for the connection again after close() opens the file anew, and the 5 written before
    // the close is read back from it.
    EXPECT_EQ(*sql::queryInt(db.database(), "SELECT updated_at FROM writing_goals"), 5);
    EXPECT_TRUE(db.isOpen());
}

TEST_F(ProjectDatabaseTest, InstancesHaveTheirOwnConnections)
{
    const QString path = pathOf(QStringLiteral("two.zembra"));
    ProjectDatabase first(path);
    ProjectDatabase second(path);
    // The reference is taken before the first instance opens and closes, so that the address can
    // be compared afterwards.
    SQLite::Database &secondConnection = second.database();
    first.database();
    first.close();
    // Closing one instance leaves the other one's connection working.
    EXPECT_TRUE(second.isOpen());
    // The same address means the second instance still holds the connection it had and did not
    // quietly open another.
    EXPECT_EQ(&second.database(), &secondConnection);
    EXPECT_EQ(*sql::queryInt(second.database(), "SELECT count(*) FROM book_nodes"), 0);
}

TEST_F(ProjectDatabaseTest, FailedCreationLeavesTheFileAsItWasAndIsRetried)
{
    const QString path = pathOf(QStringLiteral("failing.zembra"));
    ProjectDatabase db(path);
    int attempts = 0;
    // The hook runs inside the creation of the schema and throws on its first call only. It counts
    // before it throws, so the failed attempt is included in the total of 2 checked below.
    db.setSchemaHookForTesting([&](SQLite::Database &) {
        if (++attempts == 1)
            throw StateError(QStringLiteral("disk trouble"));
    });
    EXPECT_THROW(db.checkIntegrity(), StateError);
    EXPECT_FALSE(db.isOpen());
    // The read-only open needs the file to be there, so a failed creation leaves a file, but one
    // with version 0 and no tables. SQLite keeps user_version under the transaction, so it is
    // rolled back together with the tables.
    EXPECT_EQ(rawUserVersion(path), 0);
    EXPECT_TRUE(namesOf(path, "table").empty());

    EXPECT_TRUE(db.checkIntegrity()); // the next operation runs the whole opening again
    EXPECT_EQ(attempts, 2);
    db.close();
    EXPECT_EQ(rawUserVersion(path), 18);
}

TEST_F(ProjectDatabaseTest, ACurrentFileOpensWithoutSchemaStatements)
{
    // Making the file runs the schema statements; opening it again does not.
    const QString path = pathOf(QStringLiteral("current.zembra"));
    int schemaRuns = 0;
    ProjectDatabase created(path);
    created.setSchemaHookForTesting([&](SQLite::Database &) { ++schemaRuns; });
    created.database();
    EXPECT_EQ(schemaRuns, 1);
    created.close();

    ProjectDatabase again(path);
    // The hook belongs to one instance, so the second needs its own. Both add to the same counter:
    // had the second opening run the schema, it would stand at 2.
    again.setSchemaHookForTesting([&](SQLite::Database &) { ++schemaRuns; });
    again.database();
    EXPECT_TRUE(again.isOpen());
    EXPECT_EQ(schemaRuns, 1);
}

TEST_F(ProjectDatabaseTest, RefusedFilesAreLeftUntouched)
{
    // A file from a newer release.
    const QString newer = pathOf(QStringLiteral("newer.zembra"));
    {
        SQLite::Database raw(newer.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // 19 is one more than the version this program writes, the smallest number that must count
        // as newer.
        raw.exec("CREATE TABLE future (x); PRAGMA user_version = 19");
    }
    // Someone else's database.
    const QString foreign = pathOf(QStringLiteral("foreign.sqlite"));
    {
        SQLite::Database raw(foreign.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The version stays at 0 here, the same as in a file that was just created. It is the
        // content, not the number, that marks this database as someone else's.
        raw.exec("CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')");
    }
    struct Case { QString path; QString message; };
    for (const Case &c : {Case{newer, QStringLiteral("This project was created by a newer version of Zembra.")},
                          Case{foreign, QStringLiteral("This file is not a Zembra project.")}}) {
        const QByteArray before = fileBytes(c.path);
        ProjectDatabase db(c.path);
        // Both refusals are a StateError, so only the message tells them apart and it has to be
        // caught and compared. Any other exception type leaves the test and fails it.
        try {
            db.database();
            // This failure does not end the test, so the checks below and the remaining case still
            // run.
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(fileBytes(c.path), before);
    }
    EXPECT_EQ(namesOf(foreign, "table"), (std::set<std::string>{"contacts"}));
}

TEST_F(ProjectDatabaseTest, AFileThatIsNotSqliteFailsWithSqlitesError)
{
    const QString path = pathOf(QStringLiteral("text.zembra"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line is 45 bytes long, so the file has 9000, far more than SQLite's 100-byte header. It
    // is refused for what it contains and not for being short.
    file.write(QByteArray("These are not the pages you are looking for.\n").repeated(200));
    file.close();
    const QByteArray before = fileBytes(path);

    ProjectDatabase db(path);
    // SQLite opens a file without reading it, so the error comes with the first statement, when a
    // connection object already exists. The instance must still count as closed afterwards.
    EXPECT_THROW(db.database(), SQLite::Exception);
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(db.checkIntegrity(), SQLite::Exception); // nothing cached: it fails again
    EXPECT_EQ(fileBytes(path), before);
}

// A healthy file makes quick_check answer with the single row "ok", and one damaged row also
// yields a single row. Counting rows would not tell these two apart, so the test runs with 1
// damaged row as well as with 3.
TEST_F(ProjectDatabaseTest, IntegrityCheckReportsDamage)
{
    // quick_check reports one row per NULL found in a NOT NULL column; plant
    // such rows through a raw connection that may rewrite the schema.
    for (int damagedRows : {1, 3}) {
        const QString path = pathOf(QStringLiteral("damaged-%1.zembra").arg(damagedRows));
        // The temporary instance lives for this statement only: it creates a valid project file
        // and is gone before the raw connection writes to it.
        ProjectDatabase(path).database();
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            // The column starts without NOT NULL, because otherwise SQLite would refuse the NULL
            // rows that are to be planted.
            raw.exec("CREATE TABLE notes (body TEXT)");
            for (int i = 0; i < damagedRows; ++i)
                raw.exec("INSERT INTO notes VALUES (NULL)");
            // This changes the stored text of the definition and does not check the rows already
            // there. The next connection reads the new text and finds rows that contradict it.
            raw.exec("PRAGMA writable_schema = ON;"
                     "UPDATE sqlite_schema SET sql = 'CREATE TABLE notes (body TEXT NOT NULL)' WHERE name = 'notes';"
                     "PRAGMA writable_schema = OFF;");
        }
        ProjectDatabase db(path);
        // Damage is reported as false and not as an exception, since the file itself still opens
        // at the current version.
        EXPECT_FALSE(db.checkIntegrity()) << damagedRows;
    }
}

TEST_F(ProjectDatabaseTest, SnapshotWritesAConsistentCopy)
{
    ProjectDatabase db(pathOf(QStringLiteral("source.zembra")));
    sql::execute(db.database(), "INSERT INTO writing_goals (id, target_word_count, updated_at) VALUES (1, 90000, 7)");

    // A target whose name would break a quoted SQL string.
    const QString target = pathOf(QStringLiteral("it's a copy'; DROP TABLE book_nodes; --.zembra"));
    // The quote after "it" would end a quoted string and turn the rest of the name into SQL. The
    // snapshot must take the name as plain data and create a file called exactly that.
    db.createSnapshot(target);
    ASSERT_TRUE(QFile::exists(target));
    // The copy carries the version number too. Without it, a file that has tables at version 0
    // would be refused as not being a project.
    EXPECT_EQ(rawUserVersion(target), 18);
    ProjectDatabase copy(target);
    EXPECT_TRUE(copy.checkIntegrity());
    EXPECT_EQ(*sql::queryInt(copy.database(), "SELECT target_word_count FROM writing_goals"), 90000);

    // An existing target is refused and left as it was.
    const QString existing = pathOf(QStringLiteral("existing.zembra"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    EXPECT_THROW(db.createSnapshot(existing), SQLite::Exception);
    EXPECT_EQ(fileBytes(existing), QByteArray("keep me"));
}

TEST(ProjectDatabaseHelpers, UuidsAreRandomVersion4)
{
    // The tests of the helpers use only the context and never ask for the connection, so the path
    // is just a placeholder.
    ProjectDatabase db(QStringLiteral("unused.zembra"));
    // The third group starts with the version digit 4. The fourth starts with 8, 9, a or b, the
    // hex digits whose top two bits are 10, which is the variant.
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    std::set<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString uuid = db.context().newUuidV4();
        EXPECT_TRUE(shape.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 500u);

    std::array<quint8, 16> all{};
    all.fill(0xFF);
    // With all bits set, byte 6 goes from ff to 4f and byte 8 from ff to bf; with all bits clear
    // they become 40 and 80. Between them the two cases show that the fixed bits are both cleared
    // and set, and that the other bits pass through.
    EXPECT_EQ(ProjectContext::formatUuidV4(all), QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
    all.fill(0x00);
    EXPECT_EQ(ProjectContext::formatUuidV4(all), QStringLiteral("00000000-0000-4000-8000-000000000000"));

    db.setRandomBytes([](std::array<quint8, 16> &bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = quint8(i * 17);
    });
    // The bytes run 00, 11, 22 up to ff, so the text also shows their order. Byte 6 changes from
    // 66 to 46, while byte 8 is 88 and already has the right top bits.
    EXPECT_EQ(db.context().newUuidV4(), QStringLiteral("00112233-4455-4677-8899-aabbccddeeff"));
}

TEST(ProjectDatabaseHelpers, ClockIsInjectableAndDefaultsToNow)
{
    ProjectDatabase db(QStringLiteral("unused.zembra"));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The reading is held between two others because the clock may tick from one call to the next,
    // so an exact match cannot be expected.
    const qint64 now = db.context().now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
    db.setClock([] { return qint64(1234); });
    EXPECT_EQ(db.context().now(), 1234);
}

// Absent, empty and blank input all come out as no value, so callers have one case to handle.
// QString::trimmed() alone would not do, since Unicode does not count U+FEFF as white space. Space
// inside a text is kept, as in "Anna Karenina".
TEST(ProjectDatabaseHelpers, OptionalTextsAreTrimmedOrNone)
{
    struct Case { std::optional<QString> input; std::optional<QString> expected; };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("\t\u00A0\u3000\uFEFF\n"), std::nullopt}, // every kind of white space
        {QStringLiteral("  Anna  "), QStringLiteral("Anna")},
        {QStringLiteral("\u2003Anna Karenina\u2028"), QStringLiteral("Anna Karenina")},
    };
    for (const Case &c : cases) {
        // Both helpers are held to the same table, so a change to the trimming of one has to be
        // made in the other too.
        EXPECT_EQ(detail::nonEmptyIdentifier(c.input), c.expected);
        EXPECT_EQ(detail::nullableText(c.input), c.expected);
    }
}
