/*
 * Imports small manuscripts into a real project file and checks the resulting items. Headings
 * become a tree of typed nodes, placed after a given item or at the end of its parent. The tests
 * build documents from level and title pairs, run the import, and read the outcome back as short
 * text lines or child titles. For failures the file is also read through a second connection,
 * since an import must either land whole or leave no trace.
 */
#include "features/structure/manuscript_subtree_import_service.h"

#include "feature_fixture.h"
#include "support/expect_error.h"

#include "data/store/project_database.h"
#include "data/util/errors.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Sections keep the order of the list. Each body is "Text of " plus the title, and the failing
// import further down picks out its section by exactly that text.
ManuscriptDocument documentOf(std::initializer_list<std::pair<int, const char *>> headings)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Imported");
    for (const auto &[level, title] : headings)
        document.sections.push_back({QString::fromUtf8(title), level, QStringLiteral("Text of ") + QString::fromUtf8(title)});
    return document;
}

class SubtreeImportTest : public ::testing::Test
{
protected:
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"));

    // "title:type" per created item with its parent's title, in the order given.
    QStringList describe(const std::vector<qint64> &ids)
    {
        QStringList lines;
        const std::vector<BookNode> nodes = db->listNodes();
        for (const qint64 id : ids) {
            const auto node = std::find_if(nodes.begin(), nodes.end(), [id](const BookNode &n) { return n.id == id; });
            // A top-level item keeps the dash: its empty parentId never equals another node's id
            // in the loop below.
            QString parent = QStringLiteral("-");
            for (const BookNode &other : nodes) {
                if (node->parentId == other.id)
                    parent = other.title;
            }
            // A subchapter B under A reads "B:subchapter<A".
            lines << node->title + QLatin1Char(':') + enumName(node->nodeType) + QLatin1Char('<') + parent;
        }
        return lines;
    }
    // Passing nullopt lists the top level, since two empty optionals compare equal.
    QStringList childrenOf(std::optional<qint64> parent)
    {
        std::vector<BookNode> children;
        for (const BookNode &node : db->listNodes()) {
            if (node.parentId == parent)
                children.push_back(node);
        }
        // Equal positions are settled by id, so the order compared by the tests is always the
        // same.
        std::sort(children.begin(), children.end(),
                  [](const BookNode &a, const BookNode &b) { return a.position != b.position ? a.position < b.position : a.id < b.id; });
        QStringList titles;
        for (const BookNode &node : children)
            titles << node.title;
        return titles;
    }
};

} // namespace

TEST_F(SubtreeImportTest, HeadingLevelsRelativeToTheFirstSectionGiveTheTree)
{
    // The first section's level is the base. In the first case A has level 2, so B at 3 is one
    // deeper and becomes a subchapter, while C at 1 lies above the base and is still a top-level
    // chapter. F skips a level: two deeper makes it a scene, placed directly under E. Three
    // deeper, as with J, remains a scene.
    const struct {
        ManuscriptDocument document;
        QStringList created;
    } cases[] = {
        {documentOf({{2, "A"}, {3, "B"}, {1, "C"}, {2, "D"}}),
         // D's level equals the first section's: a top-level chapter again.
         {"A:chapter<-", "B:subchapter<A", "C:chapter<-", "D:chapter<-"}},
        {documentOf({{1, "E"}, {3, "F"}}), {"E:chapter<-", "F:scene<E"}},
        {documentOf({{1, "G"}, {2, "H"}, {3, "I"}, {4, "J"}}),
         {"G:chapter<-", "H:subchapter<G", "I:scene<H", "J:scene<I"}},
        {documentOf({{1, "  "}}), {"Untitled section:chapter<-"}},
    };
    // The cases share one database and their items pile up, so describe() is given only the ids
    // that this import returned.
    for (const auto &c : cases) {
        const ManuscriptSubtreeImportResult result =
            ManuscriptSubtreeImportService::importDocument(*db, c.document, std::nullopt, std::nullopt);
        EXPECT_EQ(describe(result.allNodeIds), c.created);
        EXPECT_EQ(result.primaryNodeId(), result.allNodeIds.front());
    }
    // Every item is drafting with exactly one version from the import.
    for (const BookNode &node : db->listNodes()) {
        EXPECT_EQ(node.status, BookNodeStatus::drafting);
        const std::vector<NodeVersion> versions = db->listVersions(node.id);
        ASSERT_EQ(versions.size(), 1u);
        EXPECT_EQ(versions.front().label, QStringLiteral("Imported draft"));
        EXPECT_EQ(versions.front().source, VersionSource::import);
    }
}

TEST_F(SubtreeImportTest, PlacesTheBranchAfterOrInsideTheSelectedItem)
{
    const qint64 part = test::addNode(*db, QStringLiteral("Part"), BookNodeType::part, {}, std::nullopt);
    const qint64 one = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, part);
    test::addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, part);
    test::addNode(*db, QStringLiteral("Three"), BookNodeType::chapter, part);

    ManuscriptSubtreeImportService::importDocument(*db, documentOf({{1, "X"}, {2, "X1"}, {1, "Y"}}), part, one);
    // Both top-level sections land right after One in document order. X1 is missing from the list
    // because it belongs to X, not to the part.
    EXPECT_EQ(childrenOf(part), (QStringList{"One", "X", "Y", "Two", "Three"}));

    ManuscriptSubtreeImportService::importDocument(*db, documentOf({{1, "Z"}}), part, std::nullopt);
    // With no item to follow, the branch goes to the end of the parent.
    EXPECT_EQ(childrenOf(part), (QStringList{"One", "X", "Y", "Two", "Three", "Z"}));
}

TEST_F(SubtreeImportTest, AVanishedDestinationOrPositionCreatesNothing)
{
    const qint64 part = test::addNode(*db, QStringLiteral("Part"), BookNodeType::part, {}, std::nullopt);
    const qint64 other = test::addNode(*db, QStringLiteral("Other"), BookNodeType::part, {}, std::nullopt);
    const qint64 one = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, part);
    // The selected item now lives under another parent.
    db->reorderNodes(one, {one}, other);
    // Counted after the move, so the final comparison has only the trashing of the part to account
    // for.
    const std::size_t before = db->listNodes().size();
    // One still exists, but under Other. A position is valid only while the item is a child of the
    // destination.
    zembra::testing::expectError<StateError>([&] { ManuscriptSubtreeImportService::importDocument(*db, documentOf({{1, "X"}}), part, one); }, QStringLiteral("The selected import position no longer exists."));
    // The part is empty by now, as One has moved away, so trashing it removes a single node from
    // the list.
    db->trashNode(part);
    zembra::testing::expectError<StateError>([&] { ManuscriptSubtreeImportService::importDocument(*db, documentOf({{1, "X"}}), part, std::nullopt); }, QStringLiteral("The import destination no longer exists."));
    // A document without sections is a FormatError, unlike the two lost places above, which are
    // StateErrors.
    zembra::testing::expectError<FormatError>([&] { ManuscriptSubtreeImportService::importDocument(*db, ManuscriptDocument{}, std::nullopt, std::nullopt); }, QStringLiteral("The imported document has no sections."));
    EXPECT_EQ(db->listNodes().size(), before - 1); // only the trashed part is gone
}

// Every row of the tree (trashed ones too) and of the versions, read through
// a second connection: what a failed import must leave exactly as it was.
QStringList fileRows(const QString &path)
{
    // A separate connection sees only committed data, so the rows reflect the file and not what
    // the importing connection has pending.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList rows;
    // IFNULL turns a missing parent or trash time into 0 for printing. Including updated_at means
    // that a row merely touched and put back would show up as well.
    SQLite::Statement nodes(raw, "SELECT id, IFNULL(parent_id, 0), position, title, IFNULL(trashed_at, 0), updated_at "
                                 "FROM book_nodes ORDER BY id");
    while (nodes.executeStep())
        rows << QStringLiteral("node %1 <%2 @%3 %4 trashed %5 updated %6")
                    .arg(nodes.getColumn(0).getInt64())
                    .arg(nodes.getColumn(1).getInt64())
                    .arg(nodes.getColumn(2).getInt64())
                    .arg(QString::fromStdString(nodes.getColumn(3).getString()))
                    .arg(nodes.getColumn(4).getInt64())
                    .arg(nodes.getColumn(5).getInt64());
    SQLite::Statement versions(raw, "SELECT id, node_id, label, is_current FROM node_versions ORDER BY id");
    while (versions.executeStep())
        rows << QStringLiteral("version %1 of %2 %3 current %4")
                    .arg(versions.getColumn(0).getInt64())
                    .arg(versions.getColumn(1).getInt64())
                    .arg(QString::fromStdString(versions.getColumn(2).getString()))
                    .arg(versions.getColumn(3).getInt());
    return rows;
}

TEST_F(SubtreeImportTest, AFailureAfterTheFirstWriteLeavesTreeTrashAndVersionsAsTheyWere)
{
    const qint64 part = test::addNode(*db, QStringLiteral("Part"), BookNodeType::part, {}, std::nullopt);
    const qint64 one = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, part);
    test::addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, part);
    // An item already in the trash gives the test something to lose there; the count of trashed
    // roots must stay at one.
    db->trashNode(test::addNode(*db, QStringLiteral("Old"), BookNodeType::chapter, part));
    const QString path = files.pathOf(QStringLiteral("book"));
    const QStringList before = fileRows(path);

    // Both triggers strike late. In the first case Good and Inner already have their versions when
    // Bad is refused; in the second the refusal comes when positions are updated to make room
    // after One. RAISE(ABORT) undoes only the failing statement, so the earlier writes disappear
    // only if the import rolls back its own transaction.
    const struct {
        const char *name;
        const char *trigger; // refuses one write part-way through the import
        std::optional<qint64> after;
    } cases[] = {
        {"the third version",
         "CREATE TEMP TRIGGER refuse BEFORE INSERT ON node_versions WHEN NEW.content = 'Text of Bad' "
         "BEGIN SELECT RAISE(ABORT, 'disk refused'); END",
         std::nullopt},
        {"placing the new items after the selected one",
         "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF position ON book_nodes "
         "BEGIN SELECT RAISE(ABORT, 'disk refused'); END",
         one},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A TEMP trigger belongs to the connection that created it, so it has to be set through
        // the connection the import uses, and it adds nothing to the file's own schema.
        db->database().exec(c.trigger);
        try {
            ManuscriptSubtreeImportService::importDocument(
                *db, documentOf({{1, "Good"}, {2, "Inner"}, {1, "Bad"}}), part, c.after);
            ADD_FAILURE() << "no error";
        } catch (const SQLite::Exception &error) {
            // The message is checked so that some other SQLite error cannot pass for the planned
            // refusal.
            EXPECT_NE(std::string(error.what()).find("disk refused"), std::string::npos) << error.what();
        }
        // Dropped in every pass because the next case creates a trigger of the same name, and the
        // final import must run without one.
        db->database().exec("DROP TRIGGER refuse");
        EXPECT_EQ(fileRows(path), before);
        // This reads through the importing connection, which would also show leftovers that were
        // never committed.
        EXPECT_EQ(childrenOf(part), (QStringList{"One", "Two"}));
        EXPECT_EQ(db->listTrashedRoots().size(), 1u);
    }
    // The same book takes the import once nothing refuses it.
    ManuscriptSubtreeImportService::importDocument(*db, documentOf({{1, "Good"}, {2, "Inner"}, {1, "Bad"}}), part, one);
    // Inner is under Good and Old is in the trash, so neither appears among the part's children.
    EXPECT_EQ(childrenOf(part), (QStringList{"One", "Good", "Bad", "Two"}));
}
