/*
 * Drives a project session over databases on disk and compares what the session reports with what
 * the store holds. Tests put nodes straight into the store and open the book afterwards, so the
 * session loads them on opening; rows written to the store later reach it through a refresh or a
 * reselection. From there a test calls session operations and reads back the selection, versions,
 * comments and emitted signals. The later tests deal with signals as such: which ones an operation
 * sends, how a hold delays them, and how a flush of registered saves uses that hold.
 */
#include "session/project_session_controller.h"
#include "session/workspace_save_registry.h"

#include "features/feature_fixture.h"
#include "support/event_wait.h"
#include "support/expect_error.h"

#include "data/store/project_database.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using namespace zembra;
using zembra::testing::expectError;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's nodes. The order of the
// members matters: db is initialised through files, and members are destroyed in reverse, so the
// session goes before the database handle and the files.
class ProjectSessionTest : public ::testing::Test
{
protected:
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"));
    ProjectSessionController session;

    // Kept out of the fixture's setup so that a test can add nodes or attach signal counters
    // first, or never open the book at all. The fixture keeps its own pointer, so a test can still
    // ask db whether it is open after the session has let go of it.
    void openBook() { session.open(db, db->path()); }

    // Turns the session's view of the given nodes into pairs that compare with one EXPECT_EQ, in
    // the order of the ids passed in. A top-level node gives -1 and its position, such as {-1, 0};
    // a node the session cannot find gives {-1, -1}, which differs because real positions start at
    // 0.
    std::vector<std::pair<qint64, qint64>> parentsAndPositions(const std::vector<qint64> &nodeIds)
    {
        std::vector<std::pair<qint64, qint64>> result;
        for (qint64 id : nodeIds) {
            const BookNode *node = session.findNode(id);
            result.emplace_back(node && node->parentId ? *node->parentId : -1, node ? node->position : -1);
        }
        return result;
    }
};

} // namespace

TEST_F(ProjectSessionTest, SelectingANodeWithoutVersionCreatesOneDraftOnce)
{
    // Passing nullopt as the text leaves the chapter without a version, which is the state that
    // makes selecting it create a draft.
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, std::nullopt);
    openBook();
    // Attached after opening, so the changed() from the open itself is not counted and the
    // expected total is 1, even though selecting also creates a version.
    test::SignalCounter spy(&session, &ProjectSessionController::changed);

    session.selectNode(chapter);
    // An assertion that stops the test, because the next lines dereference the current version.
    ASSERT_EQ(session.versions().size(), 1u);
    EXPECT_EQ(session.currentVersion()->label, QStringLiteral("Draft 1"));
    EXPECT_EQ(session.currentVersion()->content, QString());
    EXPECT_EQ(spy.count(), 1);

    // Clearing first makes the second selectNode a true change of selection. The count is then
    // read from the store, where a second draft would show.
    session.clearSelection();
    session.selectNode(chapter);
    EXPECT_EQ(db->listVersions(chapter).size(), 1u);
}

TEST_F(ProjectSessionTest, SelectingAFolderClearsVersionData)
{
    const qint64 folder = test::addNode(*db, QStringLiteral("Folder"), BookNodeType::folder);
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, folder, QStringLiteral("x"));
    openBook();
    // The chapter goes first so that there is version data loaded; without this step the empty
    // lists below would prove nothing about clearing.
    session.selectNode(chapter);
    session.selectNode(folder);

    EXPECT_EQ(session.selectedNodeId(), folder);
    EXPECT_TRUE(session.versions().empty());
    EXPECT_TRUE(session.comments().empty());
    EXPECT_TRUE(session.linkedPlanningItems().empty());
    EXPECT_FALSE(session.currentVersion());
    // A folder has no version either, yet selecting it must not create a draft as it does for a
    // chapter.
    EXPECT_TRUE(db->listVersions(folder).empty());
}

TEST_F(ProjectSessionTest, UnknownNodeRaisesAndKeepsTheSelection)
{
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"));
    openBook();
    session.selectNode(chapter);
    // The database holds a single node, so 999 matches nothing. The lookup has to fail before the
    // selection is touched, or the check below would no longer find the chapter.
    expectError<StateError>([&] { session.selectNode(999); }, QStringLiteral("Node 999 was not found."));
    EXPECT_EQ(session.selectedNodeId(), chapter);
}

TEST_F(ProjectSessionTest, OpeningAnotherProjectNotifiesBeforeClosingTheOldOne)
{
    test::addNode(*db, QStringLiteral("One"));
    openBook();
    ASSERT_TRUE(db->isOpen());

    auto second = files.create(QStringLiteral("second"));
    // Takes one entry per changed(), holding whether the old database was still open at that
    // moment. Comparing with a vector of one true therefore checks two things: the signal came
    // once, and it came before the close.
    std::vector<bool> oldOpenAtNotification;
    test::SignalCounter replaced(&session, &ProjectSessionController::projectReplaced);
    QObject::connect(&session, &ProjectSessionController::changed, [&] { oldOpenAtNotification.push_back(db->isOpen()); });
    session.open(second, second->path());

    EXPECT_EQ(oldOpenAtNotification, std::vector<bool>{true});
    EXPECT_FALSE(db->isOpen());
    EXPECT_TRUE(session.isCurrentProject(second));
    EXPECT_FALSE(session.isCurrentProject(db));
    EXPECT_EQ(replaced.count(), 1);
}

TEST_F(ProjectSessionTest, ReopeningKeepsTheSessionWorking)
{
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    openBook();
    session.selectNode(chapter);

    // The very same instance again: nothing is closed.
    session.open(db, db->path());
    EXPECT_TRUE(db->isOpen());
    // Opening the same instance again keeps the connection but still drops the selection, so
    // callers must select again.
    EXPECT_FALSE(session.selectedNodeId());
    session.selectNode(chapter);
    EXPECT_EQ(session.currentVersion()->content, QStringLiteral("a"));

    // The same file as a new instance: only the old instance's connection
    // closes, the new one reads and writes.
    auto again = files.open(QStringLiteral("book"));
    session.open(again, again->path());
    EXPECT_FALSE(db->isOpen());
    EXPECT_FALSE(session.isCurrentProject(db));
    session.selectNode(chapter);
    session.createVersionFromContent(QStringLiteral("note"), QStringLiteral("b"), QStringLiteral("Draft"));
    // The number in the label counts the chapter's versions: the text "a" is the first, so this
    // one becomes "Draft 2".
    EXPECT_EQ(session.currentVersion()->label, QStringLiteral("Draft 2"));
    // Read through the new instance rather than the session, to show that the write reached the
    // store by the connection that is still open.
    EXPECT_EQ(again->getCurrentVersion(chapter)->content, QStringLiteral("b"));
}

TEST_F(ProjectSessionTest, AFailedOpenLeavesTheSessionAsItWas)
{
    test::addNode(*db, QStringLiteral("One"));
    openBook();
    QFile junk(files.pathOf(QStringLiteral("junk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database at all, just text that fills a page. ");
    // Closed before the file is opened as a project, so that the buffered text is on disk by then.
    junk.close();
    auto broken = files.open(QStringLiteral("junk"));

    // The failure is expected from the session's open, not from making the instance above. Any
    // exception type will do; what counts is that the old project is still current, open and
    // loaded afterwards.
    EXPECT_ANY_THROW(session.open(broken, broken->path()));
    EXPECT_TRUE(session.isCurrentProject(db));
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(session.nodes().size(), 1u);
}

// The book is deliberately not opened here. The operations fall into two groups: those that throw
// StateError with one shared message, and those that return false or unchanged, or do nothing.
TEST_F(ProjectSessionTest, GuardedOperationsWithoutAProject)
{
    const QString noProject = QStringLiteral("No project is open.");
    expectError<StateError>([&] { session.createNodeWithDraft({}, QStringLiteral("x"), BookNodeType::chapter); },
                            noProject);
    expectError<StateError>([&] { session.trashNode(1); }, noProject);
    expectError<StateError>([&] { session.duplicateVersion(1); }, noProject);
    expectError<StateError>([&] { session.renameVersion(QStringLiteral("x"), 1); }, noProject);
    expectError<StateError>([&] { session.setVersionLocked(true, 1); }, noProject);
    expectError<StateError>([&] { session.addVersionComment(QStringLiteral("x")); }, noProject);
    expectError<StateError>([&] { session.deleteVersionComment(1); }, noProject);
    // Unguarded ones answer quietly.
    EXPECT_FALSE(session.deleteVersion(1));
    EXPECT_FALSE(session.updateNodeStatus(1, BookNodeStatus::ready));
    EXPECT_FALSE(session.toggleSelectedNodeExport());
    EXPECT_EQ(session.moveNodeByDrop(1, 2, StructureDropZone::inside), StructureMoveOutcome::unchanged);
    session.refreshProject();
    session.refreshAfterSave();
    EXPECT_FALSE(session.hasProject());
}

TEST_F(ProjectSessionTest, MovesByDrop)
{
    // a [a1, a2], b
    const qint64 a = test::addNode(*db, QStringLiteral("a"), BookNodeType::part);
    const qint64 a1 = test::addNode(*db, QStringLiteral("a1"), BookNodeType::chapter, a);
    const qint64 a2 = test::addNode(*db, QStringLiteral("a2"), BookNodeType::chapter, a);
    const qint64 b = test::addNode(*db, QStringLiteral("b"), BookNodeType::part);

    // One drop and the tree expected after it; the name is printed with a failure to tell the
    // cases apart.
    struct Case
    {
        const char *name;
        qint64 dragged;
        qint64 target;
        StructureDropZone zone;
        StructureMoveOutcome outcome;
        // parent (-1 for the top level) and position of a, a1, a2, b afterwards
        std::vector<std::pair<qint64, qint64>> after;
    };
    // The cases run in order on one tree, each starting from what the last one left, so inserting
    // or reordering a case changes the later expectations. The group a node lands in is renumbered
    // from 0, while the group it leaves keeps its gap. Moving a2 before a gives a2 position 0 and
    // a position 1, but b stays at 2 under a with nothing at 1. Dropping a2 after b then renumbers
    // a1, b, a2 to 0, 1, 2, while a keeps position 1 at the top level.
    const std::vector<Case> cases{
        {"onto itself", a1, a1, StructureDropZone::before, StructureMoveOutcome::unchanged,
         {{-1, 0}, {a, 0}, {a, 1}, {-1, 1}}},
        {"inside its own child", a, a1, StructureDropZone::inside, StructureMoveOutcome::wouldCreateCycle,
         {{-1, 0}, {a, 0}, {a, 1}, {-1, 1}}},
        {"inside another node goes last", b, a, StructureDropZone::inside, StructureMoveOutcome::moved,
         {{-1, 0}, {a, 0}, {a, 1}, {a, 2}}},
        {"before a top-level node becomes top-level", a2, a, StructureDropZone::before, StructureMoveOutcome::moved,
         {{-1, 1}, {a, 0}, {-1, 0}, {a, 2}}},
        {"after the last child", a2, b, StructureDropZone::after, StructureMoveOutcome::moved,
         {{-1, 1}, {a, 0}, {a, 2}, {a, 1}}},
        {"inside its own parent goes last", a1, a, StructureDropZone::inside, StructureMoveOutcome::moved,
         {{-1, 1}, {a, 2}, {a, 1}, {a, 0}}},
        {"unknown target", a1, 999, StructureDropZone::after, StructureMoveOutcome::unchanged,
         {{-1, 1}, {a, 2}, {a, 1}, {a, 0}}},
    };
    openBook();
    for (const Case &c : cases) {
        // These checks do not stop the loop, so one wrong move can make later cases fail too; the
        // first name reported is the one to look at.
        EXPECT_EQ(session.moveNodeByDrop(c.dragged, c.target, c.zone), c.outcome) << c.name;
        EXPECT_EQ(parentsAndPositions({a, a1, a2, b}), c.after) << c.name;
    }
}

TEST_F(ProjectSessionTest, TrashingTheOnlyTopLevelNodeClearsEverything)
{
    const qint64 part = test::addNode(*db, QStringLiteral("Part"), BookNodeType::part);
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, part);
    openBook();
    session.selectNode(chapter);

    // Trashing the part takes its chapter along, and that chapter is the selected node. With no
    // node left there is no id to answer with, hence nullopt, and both the selection and the
    // current version must go.
    EXPECT_EQ(session.trashNode(part), std::nullopt);
    EXPECT_TRUE(session.nodes().empty());
    EXPECT_FALSE(session.selectedNodeId());
    EXPECT_FALSE(session.currentVersionId());
}

TEST_F(ProjectSessionTest, TrashingAnswersTheFirstRemainingNodeInReadingOrder)
{
    const qint64 first = test::addNode(*db, QStringLiteral("First"));
    const qint64 second = test::addNode(*db, QStringLiteral("Second"));
    openBook();
    // The answer is the id of a node that is still there, which a caller can select next.
    EXPECT_EQ(session.trashNode(first), second);
}

TEST_F(ProjectSessionTest, TogglesChangeOnlySectionsThatExport)
{
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"));
    const qint64 note = test::addNode(*db, QStringLiteral("Note"), BookNodeType::note);
    const qint64 folder = test::addNode(*db, QStringLiteral("Folder"), BookNodeType::folder);
    openBook();

    session.selectNode(chapter);
    // A copy, because the toggles below change the selected node and a pointer would not preserve
    // the old flags. Comparing against the negated copy keeps the test independent of the flags'
    // defaults.
    const BookNode before = *session.selectedNode();
    EXPECT_TRUE(session.toggleSelectedNodeExport());
    EXPECT_TRUE(session.toggleSelectedNodeTitleExport());
    EXPECT_TRUE(session.toggleSelectedNodePageBreak());
    const BookNode after = *session.selectedNode();
    EXPECT_EQ(after.includeInExport, !before.includeInExport);
    EXPECT_EQ(after.includeTitleInExport, !before.includeTitleInExport);
    EXPECT_EQ(after.startOnNewPage, !before.startOnNewPage);

    // Notes and folders can be selected, but their toggles must answer false.
    for (qint64 id : {note, folder}) {
        session.selectNode(id);
        EXPECT_FALSE(session.toggleSelectedNodeExport());
        EXPECT_FALSE(session.toggleSelectedNodeTitleExport());
        EXPECT_FALSE(session.toggleSelectedNodePageBreak());
    }
}

TEST_F(ProjectSessionTest, VersionOperationsReloadTheSelection)
{
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    openBook();
    session.selectNode(chapter);

    const qint64 second = session.createVersionFromContent(QStringLiteral("n"), QStringLiteral("b"),
                                                           QStringLiteral("Draft"));
    const qint64 third = session.createVersionFromContent(QStringLiteral("n"), QStringLiteral("c"),
                                                          QStringLiteral("AI"), VersionSource::ai);
    EXPECT_EQ(session.currentVersionId(), third);
    // Numbering runs across labels and sources: after "a" and "b" this is the chapter's third
    // version, so it is "AI 3" and not "AI 1".
    EXPECT_EQ(session.currentVersion()->label, QStringLiteral("AI 3"));
    EXPECT_EQ(session.currentVersion()->source, VersionSource::ai);

    // The new label comes first and the version id second. The spaces around it are trimmed before
    // it is stored.
    session.renameVersion(QStringLiteral("  Kept  "), second);
    // Creating the third version made it current, so the renamed one has to be selected before its
    // label and lock can be read through currentVersion().
    session.selectVersion(second);
    EXPECT_EQ(session.currentVersion()->label, QStringLiteral("Kept"));

    session.setVersionLocked(true, second);
    EXPECT_TRUE(session.currentVersion()->locked);

    EXPECT_TRUE(session.deleteVersion(third));
    EXPECT_EQ(session.versions().size(), 2u);
    // The source is locked at this point, and duplicating it still works. The copy becomes the
    // current version and takes its label from the renamed source.
    const qint64 copy = session.duplicateVersion(second);
    EXPECT_EQ(session.currentVersionId(), copy);
    EXPECT_EQ(session.currentVersion()->label, QStringLiteral("Kept copy"));
}

TEST_F(ProjectSessionTest, CommentsFollowTheCurrentVersion)
{
    const qint64 chapter =
        test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("Hello world"));
    openBook();
    session.selectNode(chapter);
    // Remembered because creating another version below moves the current version on, and the test
    // has to come back to this one.
    const qint64 first = *session.currentVersionId();

    const qint64 comment =
        session.addVersionComment(QStringLiteral(" Check "), QStringLiteral("world"), 6, 11);
    ASSERT_EQ(session.comments().size(), 1u);
    EXPECT_EQ(session.comments()[0].body, QStringLiteral("Check"));
    EXPECT_EQ(session.comments()[0].anchorStart, 6);

    session.setVersionCommentResolved(comment, true);
    EXPECT_TRUE(session.comments()[0].resolved);
    session.updateVersionCommentBody(QStringLiteral("Changed"), comment);
    EXPECT_EQ(session.comments()[0].body, QStringLiteral("Changed"));

    // The new version becomes current and has no comments of its own, so the list empties. The
    // first comment is not deleted, as selecting the old version again shows.
    session.createVersionFromContent(QStringLiteral("n"), QStringLiteral("other"), QStringLiteral("Draft"));
    EXPECT_TRUE(session.comments().empty());
    session.selectVersion(first);
    EXPECT_EQ(session.comments().size(), 1u);
    session.deleteVersionComment(comment);
    EXPECT_TRUE(session.comments().empty());
}

TEST_F(ProjectSessionTest, RefreshesKeepOrDropTheSelection)
{
    const qint64 chapter = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    const qint64 other = test::addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, {}, QStringLiteral("b"));
    openBook();
    session.selectNode(chapter);
    test::SignalCounter replaced(&session, &ProjectSessionController::projectReplaced);

    // Written behind the session's back, then reloaded.
    db->createVersion(QStringLiteral("new"), QStringLiteral("Draft 2"), chapter);
    // A plain refresh keeps the selected node but reloads its versions, so the version just
    // written to the store becomes the current one without projectReplaced.
    session.refreshProject();
    EXPECT_EQ(session.currentVersion()->content, QStringLiteral("new"));
    EXPECT_EQ(replaced.count(), 0);

    db->trashNode(chapter);
    // The selected node is gone from the store, so reloading the nodes has to drop the selection
    // as well.
    session.refreshNodes();
    EXPECT_FALSE(session.selectedNodeId());

    session.selectNode(other);
    // Passing true drops the selection even though the node still exists, and announces the
    // project as replaced.
    session.refreshProject(true);
    EXPECT_FALSE(session.selectedNodeId());
    EXPECT_EQ(replaced.count(), 1);
}

namespace {

// Records which specific signals one operation emits, as a string of
// letters in a fixed order: m(etadata) n(odes) s(election) v(ersions)
// c(omments) p(lanning links) h(its).
class SessionSignals
{
public:
    explicit SessionSignals(ProjectSessionController &session)
    {
        // Generic because the signals have different types. The slot takes no arguments, so Qt
        // discards whatever a signal carries. Using _context as the receiver ends the connections
        // when this object is destroyed, which matters because the session outlives it.
        const auto watch = [this, &session](auto signal, char letter) {
            QObject::connect(&session, signal, &_context, [this, letter] { _seen += letter; });
        };
        watch(&ProjectSessionController::metadataChanged, 'm');
        watch(&ProjectSessionController::nodesChanged, 'n');
        watch(&ProjectSessionController::selectionChanged, 's');
        watch(&ProjectSessionController::versionsChanged, 'v');
        watch(&ProjectSessionController::commentsChanged, 'c');
        watch(&ProjectSessionController::planningLinksChanged, 'p');
        watch(&ProjectSessionController::searchHitsChanged, 'h');
        QObject::connect(&session, &ProjectSessionController::changed, &_context, [this] { ++_changed; });
    }
    // What the last operation emitted; changed() must have come once.
    std::string take()
    {
        // Letters are added as signals arrive, so the returned string checks order and repeats
        // too: a part told twice would show its letter twice. An operation whose signals were not
        // taken makes the next call see a count of 2 and fail.
        EXPECT_EQ(_changed, 1) << _seen.toStdString();
        _changed = 0;
        return std::exchange(_seen, QString()).toStdString();
    }

private:
    QObject _context;
    QString _seen;
    int _changed = 0;
};

} // namespace

TEST_F(ProjectSessionTest, EachChangeNamesWhatChanged)
{
    const qint64 chapter =
        test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("Hello world"));
    const qint64 other = test::addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, {}, QStringLiteral("b"));
    // Built before the book is opened, since the first expectation covers the signals of the open.
    SessionSignals seen(session);

    openBook();
    EXPECT_EQ(seen.take(), "mnsvcph");
    session.selectNode(chapter);
    // No n here: this chapter already has a version and nothing in the tree changes, only what
    // depends on the selection.
    EXPECT_EQ(seen.take(), "svcp");
    session.search(QStringLiteral("Hello"));
    EXPECT_EQ(seen.take(), "h");
    const qint64 comment = session.addVersionComment(QStringLiteral("Check"));
    EXPECT_EQ(seen.take(), "c");
    session.setVersionCommentResolved(comment, true);
    EXPECT_EQ(seen.take(), "c");
    session.createVersionFromContent(QStringLiteral("n"), QStringLiteral("other"), QStringLiteral("Draft"));
    // The current version changes, and its comments and planning links are reloaded with it; the
    // selected node stays, so there is no s.
    EXPECT_EQ(seen.take(), "vcp");
    session.refreshAfterSave();
    EXPECT_EQ(seen.take(), "nvc");
    session.refreshPlanningItems();
    EXPECT_EQ(seen.take(), "p");
    session.updateNodeStatus(other, BookNodeStatus::ready);
    EXPECT_EQ(seen.take(), "n");
    session.refreshProject();
    // Unlike the open, a plain refresh leaves out s, because the selection is kept, and h, because
    // the search hits are not touched.
    EXPECT_EQ(seen.take(), "mnvcp");
    // Trashing the selected node drops the selection with the nodes.
    session.trashNode(chapter);
    EXPECT_EQ(seen.take(), "nsvcp");
    session.selectNode(other);
    EXPECT_EQ(seen.take(), "svcp");
    session.refreshProject(true);
    EXPECT_EQ(seen.take(), "mnsvcp");
    session.close();
    // Closing sends the same full set as opening, search hits included.
    EXPECT_EQ(seen.take(), "mnsvcph");
}

TEST_F(ProjectSessionTest, AHoldTellsWhatChangedUnderItOnceOnALaterTurn)
{
    const qint64 chapter =
        test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("Hello world"));
    openBook();
    session.selectNode(chapter);
    SessionSignals seen(session);
    int replaced = 0;
    // Collects r for projectReplaced and c for changed() across the whole test, so that their
    // relative order can be checked, which separate counters could not show.
    QString order;
    QObject::connect(&session, &ProjectSessionController::projectReplaced, [&] {
        ++replaced;
        order += QLatin1Char('r');
    });
    QObject::connect(&session, &ProjectSessionController::changed, [&] { order += QLatin1Char('c'); });

    // Holds nest: only the last release tells, and only on a later turn, each
    // part that changed once, with one changed().
    session.holdNotifications();
    session.holdNotifications();
    session.refreshAfterSave();
    session.refreshPlanningItems();
    session.releaseNotifications();
    // Lets events run while one hold remains. Anything told here would add a second changed() and
    // make the take() below fail.
    test::settle();
    session.releaseNotifications();
    // The hold is over as soon as the last release returns, although the signals are still to
    // come.
    EXPECT_FALSE(session.notificationsHeld());
    EXPECT_EQ(replaced, 0);
    test::settle(3);
    // The save refresh alone would give nvc and the planning refresh p; together they arrive as
    // one string with a single changed().
    EXPECT_EQ(seen.take(), "nvcp");

    // A hold with nothing changed tells nothing.
    session.holdNotifications();
    session.releaseNotifications();
    // No take() here, because it insists on one changed(). A stray signal would show up in the
    // next take() instead.
    test::settle(3);

    // The project closed under a hold: projectReplaced, then everything.
    session.holdNotifications();
    session.close();
    EXPECT_EQ(replaced, 0);
    session.releaseNotifications();
    EXPECT_EQ(replaced, 0);
    test::settle(3);
    EXPECT_EQ(replaced, 1);
    // Only the end is compared, since the first hold has already left a c: the full string is
    // "crc" at this point.
    EXPECT_TRUE(order.endsWith(QStringLiteral("rc"))) << order.toStdString();
    EXPECT_EQ(seen.take(), "mnsvcph");

    // A flush of the window's saves writes under a hold.
    openBook();
    EXPECT_EQ(seen.take(), "mnsvcph");
    session.selectNode(chapter);
    EXPECT_EQ(seen.take(), "svcp");
    WorkspaceSaveRegistry saves;
    // Links the session to the registry, so that flushAll() takes the hold and releases it again
    // around the saves.
    saves.holdDuringFlush(&session);
    QObject owner;
    bool heldInside = false;
    saves.add(&owner, [&] {
        session.refreshNodes();
        // Read inside the save, as the hold is already gone by the time flushAll() returns.
        heldInside = session.notificationsHeld();
    });
    EXPECT_EQ(saves.flushAll(), 0);
    EXPECT_TRUE(heldInside);
    EXPECT_FALSE(session.notificationsHeld());
    test::settle(3);
    EXPECT_EQ(seen.take(), "n");
}

TEST_F(ProjectSessionTest, TheEndsFlushWaitsForAReaderOfTheBookWhereTheWindowsGivesUp)
{
    db->setWriteBusyWait(kWindowWriteBusyWait);
    openBook();
    WorkspaceSaveRegistry saves;
    saves.holdDuringFlush(&session);
    QObject owner;
    int written = 0;
    // The number in the title goes up before the write is tried, so it counts attempts and not
    // nodes that were created.
    saves.add(&owner, [&] { db->createNode(QStringLiteral("Written %1").arg(++written), BookNodeType::chapter); });

    // The window's flush gives up on a reader that goes on reading.
    {
        SQLite::Database reader(db->path().toStdString(), SQLite::OPEN_READONLY);
        reader.exec("BEGIN");
        // In SQLite a plain BEGIN takes no lock; the first read does. Without this query the
        // reader would not be in the writer's way and the flush would succeed.
        reader.execAndGet("SELECT count(*) FROM sqlite_master");
        // The answer is 1 for the one save that could not write, against 0 when all goes well. The
        // save stays registered and runs again in the later flushes.
        EXPECT_EQ(saves.flushAll(), 1);
        reader.exec("COMMIT");
    }
    EXPECT_TRUE(db->listNodes().empty());

    // The end's flush gives its writes the whole of the end's wait for
    // readers, and the window's own wait is back once it is over. (What a
    // write does with its wait is the store's own matter.)
    std::vector<std::chrono::milliseconds> waitsWhileFlushing;
    // Added after the failed flush, so the list starts with the end's flush and gains one entry
    // per flush from there.
    saves.add(&owner, [&] { waitsWhileFlushing.push_back(db->writeBusyWait()); });
    EXPECT_EQ(saves.flushAllAtEnd(), 0);
    // Stops the test if the save did not run, because front() on an empty vector is undefined.
    ASSERT_EQ(waitsWhileFlushing.size(), 1u);
    EXPECT_GT(waitsWhileFlushing.front(), kWindowWriteBusyWait);
    EXPECT_LE(waitsWhileFlushing.front(), kEndWriteBusyWait);
    EXPECT_EQ(db->writeBusyWait(), kWindowWriteBusyWait);
    EXPECT_EQ(saves.flushAll(), 0);
    ASSERT_EQ(waitsWhileFlushing.size(), 2u);
    EXPECT_EQ(waitsWhileFlushing.back(), kWindowWriteBusyWait);
    // One node from the end's flush and one from the last window flush; the blocked attempt added
    // none.
    EXPECT_EQ(db->listNodes().size(), 2u);
}
