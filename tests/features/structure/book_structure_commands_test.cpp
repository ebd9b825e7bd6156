/*
 * Runs the structure commands against a real project file: creating, trashing, flags, statuses and
 * drops. The fixture stacks a session, a navigation and the commands over one database that starts
 * with a single chapter. Questions meant for the user are replaced by coroutine steps handed to
 * the command, and a step can change the session before it answers, which is how stale results are
 * provoked. Each test runs the command to its end with awaitTask, then compares the returned
 * status with the session's selection and the stored rows.
 */
#include "features/structure/book_structure_commands.h"

#include "feature_fixture.h"
#include "support/event_wait.h"

#include "data/store/project_database.h"
#include "session/project_session_controller.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace zembra;

namespace {

// Builds a step that gives a fixed answer, running meanwhile just before it. Both values are
// captured by copy because the step runs after this function has returned. A coroutine lambda
// keeps its captures in the closure object, so the step has to stay alive until its task is done.
BookStructureCommands::ConfirmStep confirm(bool value, std::function<void()> meanwhile = {})
{
    return [value, meanwhile]() -> QCoro::Task<bool> {
        if (meanwhile)
            meanwhile();
        co_return value;
    };
}

// A scripted new-item dialog. The first two fields are set by the test, the last two are filled in
// by the command's call and stay empty if the dialog was never reached. An empty answer stands for
// a cancelled dialog.
struct DraftAsk
{
    std::optional<NodeDraft> answer;
    std::function<void()> meanwhile;
    QString askedTitle;
    std::optional<BookNodeType> askedType;

    // The step points back at this object, so the DraftAsk must outlive the task and stay where it
    // is.
    BookStructureCommands::DraftStep step()
    {
        return [this](QString title, BookNodeType type) -> QCoro::Task<std::optional<NodeDraft>> {
            askedTitle = title;
            askedType = type;
            // Runs after the request is recorded and before the answer is given, the moment at
            // which a user could switch selection or project behind an open dialog.
            if (meanwhile)
                meanwhile();
            co_return answer;
        };
    }
};

// Each member is built from ones declared above it, so the declaration order must stay as it is.
class StructureCommandsTest : public ::testing::Test
{
protected:
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"));
    ProjectSessionController session;
    WorkspaceNavigationCommands navigation{session};
    BookStructureCommands commands{session, navigation};
    qint64 chapter = 0;

    // The chapter is written before the project is opened, so the session meets it on opening.
    // CreatingItems asks for a child without selecting anything first and so depends on the
    // chapter being selected by then.
    void SetUp() override
    {
        chapter = test::addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, {}, QStringLiteral("text"));
        navigation.openProject(db, db->path());
    }
    // Takes ask by reference so that the step records into the caller's object, which the test
    // reads afterwards.
    BookStructureCommandResult create(bool child, BookStructureCommands::ConfirmStep leave, DraftAsk &ask)
    {
        return test::awaitTask(commands.createNode(child, std::move(leave), ask.step()));
    }
};

} // namespace

TEST_F(StructureCommandsTest, CreatingItems)
{
    // The padded title shows the trimming: "  Scene one  " is stored as "Scene one".
    DraftAsk ask{NodeDraft{QStringLiteral("  Scene one  "), BookNodeType::scene}, {}, {}, {}};
    auto result = create(true, confirm(true), ask);
    ASSERT_EQ(result.status, BookStructureCommandStatus::completed);
    // The proposal depends on the child flag alone here: a subchapter for a child, a chapter
    // otherwise. The draft is free to answer with another type.
    EXPECT_EQ(ask.askedTitle, QStringLiteral("New subchapter"));
    EXPECT_EQ(ask.askedType, BookNodeType::subchapter);
    ASSERT_TRUE(result.navigation && result.navigation->node);
    const BookNode created = *result.navigation->node;
    EXPECT_EQ(created.title, QStringLiteral("Scene one"));
    EXPECT_EQ(created.parentId, chapter);
    EXPECT_EQ(created.status, BookNodeStatus::drafting);
    EXPECT_EQ(result.navigation->version->label, QStringLiteral("Draft 1"));
    // The new item becomes the selection, so the next creation starts from the scene and not from
    // the chapter.
    EXPECT_EQ(session.selectedNodeId(), created.id);

    ask = DraftAsk{NodeDraft{QStringLiteral("Folder"), BookNodeType::folder}, {}, {}, {}};
    result = create(false, confirm(true), ask);
    EXPECT_EQ(ask.askedTitle, QStringLiteral("New chapter"));
    ASSERT_EQ(result.status, BookStructureCommandStatus::completed);
    // The selected scene sits under the chapter, yet the folder has no parent: an item that is not
    // a child goes to the top level, not beside the selection.
    EXPECT_FALSE(result.navigation->node->parentId);
    // A folder gets no version, unlike the scene above with its "Draft 1".
    EXPECT_FALSE(result.navigation->version);
    EXPECT_TRUE(db->listVersions(result.navigation->node->id).empty());
}

// The new-item dialog answers later, from the event loop, with a draft that
// owns heap memory: the draft must reach the store whole and be destroyed once
// (a co_await inside a conditional operator destroyed it twice).
TEST_F(StructureCommandsTest, CreatingThroughADialogThatAnswersLater)
{
    // trimmed() removes the trailing space of the last repeat, so the space added in the dialog
    // below leaves a single gap before the proposed title.
    const QString title = QStringLiteral("A chapter title long enough to live on the heap, ").repeated(4).trimmed();
    for (const bool asChild : {false, true}) {
        // The previous pass moved the selection to the item it created; the child pass needs the
        // chapter as parent again.
        session.selectNode(chapter);
        int asked = 0;
        const BookStructureCommands::DraftStep dialog = [&](QString initialTitle, BookNodeType type)
            -> QCoro::Task<std::optional<NodeDraft>> {
            ++asked;
            // A zero single-shot timer fires from the event loop, so the coroutine really suspends
            // here, whereas DraftAsk answers without ever suspending.
            QTimer answer;
            answer.setSingleShot(true);
            answer.start(0);
            co_await answer;
            co_return NodeDraft{title + QStringLiteral(" ") + initialTitle, type};
        };
        const BookStructureCommandResult result =
            test::awaitTask(commands.createNode(asChild, confirm(true), dialog));
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(result.status, BookStructureCommandStatus::completed) << asChild;
        ASSERT_TRUE(result.navigation && result.navigation->node);
        // Read back from the database, so the check covers what was stored and not just what the
        // command returned.
        const BookNode stored = *db->getNode(result.navigation->node->id);
        EXPECT_EQ(stored.title, title + (asChild ? QStringLiteral(" New subchapter") : QStringLiteral(" New chapter")));
        EXPECT_EQ(stored.nodeType, asChild ? BookNodeType::subchapter : BookNodeType::chapter);
        EXPECT_EQ(stored.parentId, asChild ? std::optional<qint64>(chapter) : std::nullopt);
    }
}

TEST_F(StructureCommandsTest, CreatingStopsWithoutWriting)
{
    const size_t nodesBefore = db->listNodes().size();
    struct Case
    {
        const char *name;
        bool child;
        bool select; // a node selected before
        bool leave;
        std::optional<NodeDraft> draft;
        std::function<void()> meanwhile;
        BookStructureCommandStatus status;
    };
    auto other = files.create(QStringLiteral("other"));
    // Cancelled covers a refused leave, a dismissed dialog and a title that is blank once trimmed.
    // Unavailable means the child had no parent to go under, and stale that the parent changed
    // while the dialog was open.
    const std::vector<Case> cases{
        {"child without selection", true, false, true, NodeDraft{QStringLiteral("x")}, {},
         BookStructureCommandStatus::unavailable},
        {"leave refused", false, true, false, NodeDraft{QStringLiteral("x")}, {},
         BookStructureCommandStatus::cancelled},
        {"dialog cancelled", false, true, true, std::nullopt, {}, BookStructureCommandStatus::cancelled},
        {"blank title", false, true, true, NodeDraft{QStringLiteral("  ")}, {}, BookStructureCommandStatus::cancelled},
        {"selection switched during the child dialog", true, true, true, NodeDraft{QStringLiteral("x")},
         [this] { session.clearSelection(); }, BookStructureCommandStatus::stale},
    };
    for (const Case &c : cases) {
        if (c.select)
            session.selectNode(chapter);
        else
            session.clearSelection();
        DraftAsk ask{c.draft, c.meanwhile, {}, {}};
        // The node count is compared after every case, so a status that is right but comes with a
        // written row still fails.
        EXPECT_EQ(create(c.child, confirm(c.leave), ask).status, c.status) << c.name;
        EXPECT_EQ(db->listNodes().size(), nodesBefore) << c.name;
    }

    // At the top level only a project switch is stale; nothing lands in
    // either project.
    DraftAsk ask{NodeDraft{QStringLiteral("x")}, [&] { session.open(other, other->path()); }, {}, {}};
    EXPECT_EQ(create(false, confirm(true), ask).status, BookStructureCommandStatus::stale);
    EXPECT_TRUE(other->listNodes().empty());

    // With no project open even a top-level item, which needs no selection, is unavailable.
    session.close();
    EXPECT_EQ(create(false, confirm(true), ask).status, BookStructureCommandStatus::unavailable);
}

TEST_F(StructureCommandsTest, Trashing)
{
    const qint64 second = test::addNode(*db, QStringLiteral("Second"));
    // The second item was written straight to the database, so the session has to reload its nodes
    // before the item is selected.
    session.refreshNodes();
    session.selectNode(second);
    std::optional<BookNode> asked;
    // yes is copied into the step because the factory's argument is gone when the step runs; asked
    // is shared by reference so the test can see which node the question named.
    auto answer = [&](bool yes) {
        return [&asked, yes](BookNode node) -> QCoro::Task<bool> {
            asked = node;
            co_return yes;
        };
    };

    EXPECT_EQ(test::awaitTask(commands.trashSelectedNode(answer(false))).status, BookStructureCommandStatus::cancelled);
    EXPECT_EQ(asked->id, second);

    // The selection moved while the question was open.
    auto moved = [&](BookNode) -> QCoro::Task<bool> {
        session.selectNode(chapter);
        co_return true;
    };
    // The answer was yes, but it was given for an item that is no longer selected, so both nodes
    // remain.
    EXPECT_EQ(test::awaitTask(commands.trashSelectedNode(moved)).status, BookStructureCommandStatus::stale);
    EXPECT_EQ(db->listNodes().size(), 2u);

    session.selectNode(second);
    auto result = test::awaitTask(commands.trashSelectedNode(answer(true)));
    ASSERT_EQ(result.status, BookStructureCommandStatus::completed);
    // With the second item gone the selection falls to the remaining chapter, which the next call
    // then trashes.
    EXPECT_EQ(result.navigation->node->id, chapter);
    EXPECT_EQ(session.selectedNodeId(), chapter);

    // The last item: the navigation clears the selection.
    result = test::awaitTask(commands.trashSelectedNode(answer(true)));
    ASSERT_EQ(result.status, BookStructureCommandStatus::completed);
    EXPECT_EQ(result.navigation->status, WorkspaceNavigationStatus::completed);
    EXPECT_FALSE(result.navigation->node);
    EXPECT_FALSE(session.selectedNodeId());
    EXPECT_EQ(test::awaitTask(commands.trashSelectedNode(answer(true))).status,
              BookStructureCommandStatus::unavailable);
}

TEST_F(StructureCommandsTest, FlagsStatusesAndDrops)
{
    const qint64 folder = test::addNode(*db, QStringLiteral("Folder"), BookNodeType::folder);
    // The scene inside the folder is what makes the cycle case below possible.
    const qint64 inner = test::addNode(*db, QStringLiteral("Inner"), BookNodeType::scene, folder);
    session.refreshNodes();

    session.selectNode(chapter);
    EXPECT_EQ(commands.toggleFlag(BookStructureFlag::startOnNewPage).status, BookStructureCommandStatus::completed);
    session.selectNode(folder);
    // On a folder this flag reports unchanged, which is distinct from unavailable, the result when
    // nothing is selected.
    EXPECT_EQ(commands.toggleFlag(BookStructureFlag::includeInExport).status, BookStructureCommandStatus::unchanged);
    session.clearSelection();
    EXPECT_EQ(commands.toggleFlag(BookStructureFlag::includeInExport).status,
              BookStructureCommandStatus::unavailable);

    EXPECT_EQ(commands.updateNodeStatus(chapter, BookNodeStatus::ready).status,
              BookStructureCommandStatus::completed);
    EXPECT_EQ(commands.updateNodeStatus(chapter, BookNodeStatus::ready).status,
              BookStructureCommandStatus::unchanged);
    // An id with no row behind it is reported as unchanged, not as failed.
    EXPECT_EQ(commands.updateNodeStatus(999, BookNodeStatus::ready).status, BookStructureCommandStatus::unchanged);

    // Moving the folder into its own child would make it its own ancestor.
    EXPECT_EQ(commands.moveNodeByDrop(folder, inner, StructureDropZone::inside).status,
              BookStructureCommandStatus::wouldCreateCycle);
    auto result = commands.moveNodeByDrop(chapter, folder, StructureDropZone::inside);
    EXPECT_EQ(result.status, BookStructureCommandStatus::completed);
    // The target follows the drop zone: dropping inside names the folder, while dropping before
    // it, at the top level, leaves the target empty.
    EXPECT_EQ(result.targetNodeId, folder);
    result = commands.moveNodeByDrop(chapter, folder, StructureDropZone::before);
    EXPECT_EQ(result.status, BookStructureCommandStatus::completed);
    EXPECT_FALSE(result.targetNodeId);
    EXPECT_EQ(commands.moveNodeByDrop(chapter, chapter, StructureDropZone::after).status,
              BookStructureCommandStatus::unchanged);

    // A store error becomes failed: the file was replaced by something that
    // is not a database.
    db->close();
    QFile::remove(db->path());
    QFile junk(db->path());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The content matters: SQLite accepts an empty file as a new empty database, so only a file
    // filled with other bytes makes the next command fail.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    result = commands.updateNodeStatus(chapter, BookNodeStatus::planned);
    EXPECT_EQ(result.status, BookStructureCommandStatus::failed);
    EXPECT_TRUE(result.error && !result.error->isEmpty());

    session.close();
    EXPECT_EQ(commands.moveNodeByDrop(chapter, folder, StructureDropZone::inside).status,
              BookStructureCommandStatus::unavailable);
}
