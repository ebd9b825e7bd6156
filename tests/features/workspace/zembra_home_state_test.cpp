/*
 * Drives a whole workspace window through start, hand-over of a book, mode switches, saves and
 * teardown, and checks what the user would see and what ends up on disk. Each test builds its
 * books with makeBook, starts a window over them, acts through the window's services and
 * controllers, then compares session state, shown messages, the fake library's call log and text
 * read back from the book file. Work that runs as a coroutine is either awaited with awaitTask or
 * waited for with waitUntil, so an assertion placed before that wait would look at a half-finished
 * window. The fixture's autosave, clock, prompts and updates are set by hand, which puts timing
 * and answers under the test's control.
 */
#include "workspace_window_fixture.h"

#include "data/library/library_database.h"
#include "data/util/errors.h"
#include "data/store/project_database.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/idea_map/idea_map_mode_controller.h"
#include "features/planning/planning_mode_controller.h"
#include "features/publishing/publishing_mode_controller.h"
#include "features/structure/structure_controller.h"
#include "session/project_session_controller.h"
#include "l10n/app_localizations.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "session/workspace_navigation_commands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;
using namespace zembra::test;
using namespace Qt::StringLiterals;

namespace {

// Returns the first node with this title in the session's order, so titles have to be unique
// within a test's book. Callers below dereference the result without a check; they may do so
// because the titles they ask for are sections makeBook creates.
std::optional<qint64> nodeIdByTitle(WorkspaceWindowState &state, const QString &title)
{
    for (const BookNode &node : state.services().projectSession().nodes()) {
        if (node.title == title)
            return node.id;
    }
    return std::nullopt;
}

// Counts the files in the "backups" folder beside the book, whichever book they belong to: two
// books in one folder share the count. A folder that does not exist yet lists as empty and gives
// 0, so this can be asked before the first backup.
int backupsOf(const QString &projectPath)
{
    return int(QDir(QFileInfo(projectPath).dir().filePath(QStringLiteral("backups")))
                   .entryList(QDir::Files)
                   .size());
}

} // namespace

// The guide is marked as handled after the book is open, and the window must end up with the
// session, the editor and the message agreeing on the same section.
TEST_F(WorkspaceWindowTest, AStartWithALaunchPathOpensItsFirstSectionAndRecordsTheGuideAsHandled)
{
    const QString path = makeBook(QStringLiteral("Launch"));
    // The blanks around the path are deliberate: the book opens only if they are trimmed first.
    auto state = startState({.initialProjectPath = QStringLiteral("  ") + path + QStringLiteral(" ")});
    ASSERT_TRUE(waitUntil([&] { return projectLibrary->calls.contains(QStringLiteral("handled")); }));

    // Comparing the whole list fixes the order, open before handled, and also rules out a guide
    // call or a second open.
    EXPECT_EQ(projectLibrary->calls, (QStringList{QStringLiteral("open:Launch.zembra"), QStringLiteral("handled")}));
    ASSERT_TRUE(state->services().projectSession().selectedNode());
    EXPECT_EQ(state->services().projectSession().selectedNode()->title, QStringLiteral("One"));
    EXPECT_EQ(state->services().editorController().contentController().text(), QStringLiteral("Text of One"));
    EXPECT_EQ(state->services().editorController().titleController().text(), QStringLiteral("One"));
    EXPECT_TRUE(state->services().editorController().isSaved());
    EXPECT_TRUE(messages.contains(QStringLiteral("Project opened")));
    // Every opened project gets its "opened" backup.
    EXPECT_EQ(backupsOf(path), 1);
}

TEST_F(WorkspaceWindowTest, TheLaunchBooksFirstSectionIsShownBeforeItsOpenedBackupIsWritten)
{
    // The copy of the whole file waits until the section is on screen.
    const QString path = makeBook(QStringLiteral("Launch"));
    // The widget itself is built here instead of the bare window state, because the moment a
    // section reaches the screen is known from its sectionShown signal.
    ZembraHome home({.initialProjectPath = path, .updateService = &updates}, environment());
    std::optional<int> backupsWhenShown;
    // Connected before show(), so the first emission cannot be missed. The count is taken inside
    // the handler; read after the wait, it could already include the backup.
    QObject::connect(&home, &ZembraHome::sectionShown, [&] { backupsWhenShown = backupsOf(path); });
    home.resize(1000, 700);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return backupsWhenShown.has_value(); }));
    EXPECT_EQ(backupsWhenShown, 0);
    EXPECT_TRUE(waitUntil([&] { return backupsOf(path) == 1; }));
    // The wait above ends as soon as one backup exists. Letting the remaining work run and
    // counting again shows that no second one follows.
    settle();
    EXPECT_EQ(backupsOf(path), 1);
}

// A failed launch path still counts as a decision about the guide: the user asked for a certain
// book, so the guide must not appear in its place.
TEST_F(WorkspaceWindowTest, ALaunchPathThatCannotBeOpenedStillRecordsTheGuideAndNeverOpensIt)
{
    const QString gone = QDir(libraryFolder.path()).filePath(QStringLiteral("gone.zembra"));
    auto state = startState({.initialProjectPath = gone});
    // "handled" is the last thing expected of this start, so waiting for it makes the negative
    // checks below meaningful.
    ASSERT_TRUE(waitUntil([&] { return projectLibrary->calls.contains(QStringLiteral("handled")); }));

    EXPECT_FALSE(state->services().projectSession().database());
    EXPECT_TRUE(messages.contains(QStringLiteral("Book file was not found: ") + gone)) << messages.join(u'|').toStdString();
    // Neither kind of call may be in the log: the missing file is found out before the library is
    // asked to open anything.
    for (const QString &call : projectLibrary->calls) {
        EXPECT_FALSE(call.startsWith(QStringLiteral("guide:"))) << call.toStdString();
        EXPECT_FALSE(call.startsWith(QStringLiteral("open:"))) << call.toStdString();
    }
}

// The order matters here: the guide has to be recorded before the project is created. The fake
// createProject therefore copies the call log at the moment it runs, since the log read at the end
// of the test could not tell which came first.
TEST_F(WorkspaceWindowTest, AWelcomeActionRecordsTheGuideBeforeTheNewProjectIsCreated)
{
    std::optional<WelcomeOnboardingAction> created;
    QStringList callsAtCreation;
    ZembraHomeEnvironment env = environment();
    auto state = makeWorkspaceWindowState(
        ZembraHomeInputs{.welcomeAction = WelcomeOnboardingAction::createArticleCollection,
                         .updateService = &updates},
        [&]() {
            // The captured variables are declared before the window state and so outlive it. The
            // coroutine awaits nothing, which means both values are set in a single step.
            env.createProject = [&](WelcomeOnboardingAction action) -> QCoro::Task<> {
                created = action;
                callsAtCreation = projectLibrary->calls;
                co_return;
            };
            return env;
        }());
    state->start();
    ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));

    EXPECT_EQ(*created, WelcomeOnboardingAction::createArticleCollection);
    // Exactly one entry: by the time of creation no book and no guide had been opened.
    EXPECT_EQ(callsAtCreation, QStringList{QStringLiteral("handled")});
}

TEST_F(WorkspaceWindowTest, AFirstStartWithAnEmptyLibraryOpensTheGuideInTheSystemsLanguage)
{
    // The guide stands here for the built-in one; the system locale is Russian.
    const QString guide = makeBook(QStringLiteral("Guide"), {QStringLiteral("Welcome"), QStringLiteral("More")});
    // Built without a launch path or a welcome action, which leaves the startup free to offer the
    // guide.
    const std::unique_ptr<WorkspaceWindowState> owned = makeWorkspaceWindowState({.updateService = &updates}, environmentOfferingGuide(guide));
    WorkspaceWindowState &state = *owned;
    state.start();
    // Waits for a selected section and not for the guide call, because the call is logged before
    // the book's text has reached the editor.
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().selectedNode().has_value(); }));

    EXPECT_TRUE(projectLibrary->calls.contains(QStringLiteral("guide:ru_RU")));
    EXPECT_EQ(state.services().projectSession().selectedNode()->title, QStringLiteral("Welcome"));
    EXPECT_EQ(state.services().editorController().contentController().text(), QStringLiteral("Text of Welcome"));
    // The loading indicator has to be gone once the guide is on screen.
    EXPECT_FALSE(state.controllers().startup().loadingLibrary());
    // The opened guide is now a known project.
    ASSERT_EQ(state.controllers().startup().recentProjects().size(), 1u);
}

// Same start as above, with the environment's locale function left empty, so the window has to
// fall back to QLocale::system().
TEST_F(WorkspaceWindowTest, WithoutALocaleOfItsOwnTheWindowOpensTheGuideInTheMachinesLanguage)
{
    // The application itself gives no locale: the machine's is used.
    ZembraHomeEnvironment env = environmentOfferingGuide(makeBook(QStringLiteral("Guide"), {QStringLiteral("Welcome")}));
    env.systemLocale = nullptr;
    const std::unique_ptr<WorkspaceWindowState> owned = makeWorkspaceWindowState({.updateService = &updates}, env);
    WorkspaceWindowState &state = *owned;
    state.start();
    ASSERT_TRUE(waitUntil([&] { return state.services().projectSession().selectedNode().has_value(); }));
    // The expected name is computed from the machine running the test, not written out: on a
    // German system the call would be "guide:de_DE".
    EXPECT_TRUE(projectLibrary->calls.contains(QStringLiteral("guide:") + QLocale::system().name()));
    EXPECT_EQ(state.services().projectSession().selectedNode()->title, QStringLiteral("Welcome"));
}

// A failing guide must end in a message and an idle window without a book, not in a loader that
// keeps turning.
TEST_F(WorkspaceWindowTest, AGuideThatCannotBeOpenedIsReportedAndTheLoaderGoes)
{
    ZembraHomeEnvironment env = environment();
    // The fixture's factory is copied before it is replaced; calling env.makeProjectLibrary from
    // inside the replacement would make it call itself.
    auto make = env.makeProjectLibrary;
    env.makeProjectLibrary = [&](LibraryDatabase &l, ProjectSessionController &s, WorkspaceNavigationCommands &n) {
        auto made = make(l, s, n);
        // Set between the making of the library and its return to the window, so the failure is in
        // place before the startup can ask for the guide.
        projectLibrary->guideStatus = WorkspaceGuideStatus::failed;
        return made;
    };
    const std::unique_ptr<WorkspaceWindowState> owned = makeWorkspaceWindowState({.updateService = &updates}, env);
    WorkspaceWindowState &state = *owned;
    // This window is not made by startState, so the test collects its messages itself, and does so
    // before start() so that none is lost.
    QObject::connect(&state, &WorkspaceWindowState::messageShown, [this](const UiText &t) { messages << t.translated(); });
    state.start();
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("The getting-started guide could not be opened")); }));
    EXPECT_FALSE(state.controllers().startup().loadingLibrary());
    EXPECT_FALSE(state.services().projectSession().database());
}

// Each row writes three preferences as text, opens a window and reads back what the display
// controller made of them. A refused value leaves the default: 1.45 for line height, 8 for
// paragraph spacing, 1.0 for text scale. Being a number is not enough: "1.3" parses well, yet it
// is refused both as a line height and as a text scale. A spacing of "0" is a real value and must
// not be taken for a missing one.
TEST_F(WorkspaceWindowTest, StoredEditorPreferencesAreTakenOnlyWhenAccepted)
{
    const struct {
        const char *lineHeight;
        const char *spacing;
        const char *scale;
        double expectedLineHeight;
        double expectedSpacing;
        double expectedScale;
    } cases[] = {
        {"1.7", "12.0", "2.5", 1.7, 12, 2.5},
        {"1.450", "0", "4", 1.45, 0, 4.0},
        {"1.3", "10", "not a number", 1.45, 8, 1.0},
        {"", " ", "1.3", 1.45, 8, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lineHeight);
        {
            // The inner block closes this connection before the window starts, so the window reads
            // finished preferences. Each row overwrites all three keys, and nothing carries over
            // from the row before.
            LibraryDatabase library(libraryFolder.libraryPath());
            library.setPreference(QStringLiteral("editor.line_height"), QString::fromLatin1(c.lineHeight));
            library.setPreference(QStringLiteral("editor.paragraph_spacing"), QString::fromLatin1(c.spacing));
            library.setPreference(QStringLiteral("editor.text_scale"), QString::fromLatin1(c.scale));
        }
        auto state = startState();
        EXPECT_DOUBLE_EQ(state->controllers().display().lineHeight(), c.expectedLineHeight);
        EXPECT_DOUBLE_EQ(state->controllers().display().paragraphSpacing(), c.expectedSpacing);
        EXPECT_DOUBLE_EQ(state->controllers().display().textScale(), c.expectedScale);
    }
}

// The setters follow the same rule as the stored values: 1.3 is refused as a text scale, so it is
// neither applied nor written.
TEST_F(WorkspaceWindowTest, DisplaySettersStoreOnlyAcceptedValuesInTheirShortestForm)
{
    auto state = startState();
    state->controllers().display().setTextScale(1.3);
    state->controllers().display().setLineHeight(2.0);
    state->controllers().display().setParagraphSpacing(18);

    // A second connection to the same library reads the stored text while the window is still
    // open, which shows that the setters write at once and not at teardown.
    LibraryDatabase library(libraryFolder.libraryPath());
    EXPECT_EQ(library.getPreference(QStringLiteral("editor.text_scale")), std::nullopt);
    EXPECT_DOUBLE_EQ(state->controllers().display().textScale(), 1.0);
    // A whole number keeps one decimal: 2.0 is stored as "2.0" and 18 as "18.0".
    EXPECT_EQ(library.getPreference(QStringLiteral("editor.line_height")), QStringLiteral("2.0"));
    EXPECT_EQ(library.getPreference(QStringLiteral("editor.paragraph_spacing")), QStringLiteral("18.0"));
    EXPECT_DOUBLE_EQ(state->controllers().display().lineHeight(), 2.0);
}

// Only the way out of the editor saves. The first half checks that leaving writes the edit without
// telling the user, the second that returning leaves a later edit pending.
TEST_F(WorkspaceWindowTest, LeavingTheEditorSavesThePendingEditSilentlyAndComingBackSavesNothing)
{
    const QString path = makeBook(QStringLiteral("Modes"));
    auto state = startState({.initialProjectPath = path});
    ASSERT_TRUE(state->services().projectSession().selectedNode());
    state->services().editorController().contentController().setText(QStringLiteral("A new first line"));
    ASSERT_FALSE(state->services().editorController().isSaved());
    // Drops the messages of the opening, so that the emptiness check below speaks of the switch
    // alone.
    messages.clear();

    awaitTask(state->switchMode(enumName(WorkspaceMode::board)));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::board);
    EXPECT_TRUE(state->services().editorController().isSaved());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Read from the book file, not from the editor: isSaved() by itself would not prove that the
    // text was written.
    EXPECT_EQ(storedContent(QStringLiteral("Modes"), QStringLiteral("One")), QStringLiteral("A new first line"));
    // The successful save asked for an automatic backup.
    EXPECT_EQ(projectLibrary->backupRequests, 1);

    // The editor keeps the section's text in every mode; going back to the
    // editor runs no save.
    state->services().editorController().contentController().setText(QStringLiteral("Typed on the board"));
    awaitTask(state->switchMode(enumName(WorkspaceMode::editor)));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    // Still unsaved after the switch back, which is how the test sees that no save ran.
    EXPECT_FALSE(state->services().editorController().isSaved());
}

// Leaving a mode may need a save first, and a save that fails must keep the user where the unsaved
// work is. The test covers two such modes, the editor and publishing.
TEST_F(WorkspaceWindowTest, AModeSwitchIsRefusedWhenTheEditorOrThePublishingPackageCannotBeSaved)
{
    const QString path = makeBook(QStringLiteral("Refuse"));
    auto state = startState({.initialProjectPath = path});

    // While another save runs the edit stays unsaved: the switch stays in
    // the editor, silently.
    state->services().editorController().contentController().setText(QStringLiteral("not saved yet"));
    // Takes the save slot without writing anything, which stands in for a save that is still under
    // way.
    ASSERT_TRUE(state->services().editorController().beginSave());
    awaitTask(state->switchMode(enumName(WorkspaceMode::publishing)));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    EXPECT_TRUE(messages.empty() || !messages.contains(QStringLiteral("Saved")));
    // Gives the slot back; the text is still unsaved, and the next switch can now save it and go
    // through.
    state->services().editorController().abortSave();

    // The publishing package refusing to save keeps the publishing mode; its
    // consent lets the switch go on.
    awaitTask(state->switchMode(enumName(WorkspaceMode::publishing)));
    ASSERT_EQ(state->workspaceMode(), WorkspaceMode::publishing);
    QObject owner;
    bool answer = false;
    int asked = 0;
    auto *publishing = state->modes().find<PublishingModeController>(u"publishing"_s);
    ASSERT_TRUE(publishing);
    // The handler reads answer by reference, so the one attached handler refuses the first switch
    // and allows the second once the variable changes.
    publishing->saveHandle().attach(&owner, [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    });
    awaitTask(state->switchMode(enumName(WorkspaceMode::editor)));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::publishing);
    answer = true;
    awaitTask(state->switchMode(enumName(WorkspaceMode::editor)));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    // One question for each attempt to leave publishing. Entering the mode happened before the
    // handler was attached and is not counted.
    EXPECT_EQ(asked, 2);
}

// The main editor is clean here, so a refusal can only come from the pinned pane. Changing the
// mode, the focus or the selection must each ask the pane before anything moves.
TEST_F(WorkspaceWindowTest, APinnedSectionThatCannotBeSavedStopsModeFocusAndSelection)
{
    const QString path = makeBook(QStringLiteral("Pinned"));
    auto state = startState({.initialProjectPath = path});
    QObject pane;
    // A pane whose save always fails. The key ties the handler to the owner object, here a plain
    // QObject in place of a real pane.
    state->controllers().navigation().pinnedPaneKey().attach(&pane, []() -> QCoro::Task<bool> { co_return false; });
    messages.clear();

    awaitTask(state->switchMode(enumName(WorkspaceMode::ideaMap)));
    awaitTask(state->toggleFocusMode());
    awaitTask(state->controllers().navigation().selectNode(*nodeIdByTitle(*state, QStringLiteral("Two"))));

    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    EXPECT_FALSE(state->panes().focusMode());
    EXPECT_EQ(state->services().projectSession().selectedNode()->title, QStringLiteral("One"));
    // Three actions and three messages: each refusal is reported, and none is swallowed because
    // the same text was shown a moment ago.
    EXPECT_EQ(messages.count(QStringLiteral("Pinned section could not be saved")), 3);
}

// Walks the save command through the states that switch it: no project, a clean section, a running
// save, the save given up, and a locked version. The action has to follow each change by itself,
// since the test never asks for a refresh of the commands.
TEST_F(WorkspaceWindowTest, TheSaveCommandFollowsTheSelectionAndTheRunningSave)
{
    const QString path = makeBook(QStringLiteral("Menu"));
    auto state = startState();
    // An unknown command id reads as disabled. The checks for an enabled command further down are
    // what prove that the ids exist.
    const auto enabled = [&state](const char *id) {
        const QAction *action = state->commands().find(QString::fromLatin1(id));
        return action && action->isEnabled();
    };
    EXPECT_FALSE(enabled(command_ids::exportMarkdown));
    EXPECT_FALSE(enabled(command_ids::save));

    awaitTask(state->controllers().navigation().openProjectPath(path));
    EXPECT_TRUE(enabled(command_ids::exportMarkdown));
    EXPECT_TRUE(state->services().editorController().isSaved());
    EXPECT_TRUE(enabled(command_ids::save)); // a clean editor can save too

    ASSERT_TRUE(state->services().editorController().beginSave());
    // While one save runs a second must not be started from the menu; abortSave() below makes the
    // command available again.
    EXPECT_FALSE(enabled(command_ids::save));
    state->services().editorController().abortSave();
    EXPECT_TRUE(enabled(command_ids::save));

    state->services().projectSession().setVersionLocked(true, *state->services().projectSession().currentVersionId());
    EXPECT_FALSE(enabled(command_ids::save));

    auto db = state->services().projectSession().database();
    CreateNodeOptions folder;
    // The folder is written straight into the database, past the session, so the node list has to
    // be reloaded before the new id can be selected.
    const qint64 folderId = db->createNode(QStringLiteral("Folder"), BookNodeType::folder, folder);
    state->services().projectSession().refreshNodes();
    awaitTask(state->controllers().navigation().selectNode(folderId));
    EXPECT_EQ(state->services().projectSession().selectedNodeId(), folderId);
    EXPECT_FALSE(enabled(command_ids::save));
}

// A pin is a node id, and an id has meaning only within its own book's database. It therefore has
// to go when the node leaves the list or another book replaces this one, but must survive a
// request to open the book that is already open.
TEST_F(WorkspaceWindowTest, APinnedSectionIsDroppedWhenItsNodeGoesOrAnotherProjectOpens)
{
    const QString path = makeBook(QStringLiteral("Pins"));
    const QString other = makeBook(QStringLiteral("Other"));
    auto state = startState({.initialProjectPath = path});
    const qint64 two = *nodeIdByTitle(*state, QStringLiteral("Two"));

    state->controllers().navigation().setPinnedNode(two);
    awaitTask(state->controllers().navigation().openProjectPath(path)); // the same file again keeps it
    EXPECT_EQ(state->controllers().navigation().pinnedNodeId(), two);

    state->services().projectSession().database()->trashNode(two);
    // The node was trashed directly in the database, so the navigation finds out when it reloads
    // the nodes, and drops the pin then.
    state->controllers().navigation().refreshNodes();
    EXPECT_EQ(state->controllers().navigation().pinnedNodeId(), std::nullopt);

    // "Two" is in the trash by now, so another section of the first book is pinned for the last
    // step.
    state->controllers().navigation().setPinnedNode(*nodeIdByTitle(*state, QStringLiteral("Three")));
    awaitTask(state->controllers().navigation().openProjectPath(other));
    EXPECT_EQ(state->controllers().navigation().pinnedNodeId(), std::nullopt);
}

// The switch to the editor must come after the node is really selected. If it came first, a
// cancelled question would leave the user in the editor on a section they did not ask for.
TEST_F(WorkspaceWindowTest, OpeningANodeFromAnotherWorkspaceSwitchesToTheEditorOnlyWhenSelected)
{
    const QString path = makeBook(QStringLiteral("Open"));
    auto state = startState({.initialProjectPath = path});
    const qint64 one = *nodeIdByTitle(*state, QStringLiteral("One"));
    const qint64 two = *nodeIdByTitle(*state, QStringLiteral("Two"));

    // The selected node: the mode changes, the editor is not reloaded.
    awaitTask(state->switchMode(enumName(WorkspaceMode::board)));
    // Typed outside the editor mode, and not saved. If opening the selected node loaded it again,
    // this text would be replaced by the stored one.
    state->services().editorController().contentController().setText(QStringLiteral("kept as typed"));
    awaitTask(state->controllers().navigation().openNode(one));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    EXPECT_EQ(state->services().editorController().contentController().text(), QStringLiteral("kept as typed"));

    // Another node whose leave check is cancelled: mode and node stay.
    awaitTask(state->switchMode(enumName(WorkspaceMode::board))); // saves the text
    state->services().editorController().contentController().setText(QStringLiteral("unsaved on the board"));
    // Prompt answers are button positions: 0 discards, 1 cancels, 2 saves.
    prompts.answers = {1};
    awaitTask(state->controllers().navigation().openNode(two));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::board);
    EXPECT_EQ(state->services().projectSession().selectedNodeId(), one);

    // The text is still unsaved after the cancelled attempt, so the same question comes again;
    // this time it is answered with Save and the opening goes through.
    prompts.answers = {2};
    awaitTask(state->controllers().navigation().openNode(two));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    EXPECT_EQ(state->services().projectSession().selectedNodeId(), two);
    // Node "One" is no longer selected, so its text is looked up in the file: Save has to write to
    // the section being left, not to the one being opened.
    EXPECT_EQ(storedContent(QStringLiteral("Open"), QStringLiteral("One")), QStringLiteral("unsaved on the board"));
}

// Two ways into a mode with a target item. The planning modes switch at once and leave the
// editor's draft alone, while the idea map is reached through switchMode, which refuses when the
// draft cannot be saved.
TEST_F(WorkspaceWindowTest, PlanningItemsOpenTheirModeDirectlyAndTheIdeaMapOnlyAfterASave)
{
    const QString path = makeBook(QStringLiteral("Plan"));
    auto state = startState({.initialProjectPath = path});
    const struct {
        PlanningItemType type;
        WorkspaceMode mode;
    } modes[] = {{PlanningItemType::character, WorkspaceMode::characters},
                 {PlanningItemType::location, WorkspaceMode::locations},
                 {PlanningItemType::plotThread, WorkspaceMode::plot},
                 {PlanningItemType::note, WorkspaceMode::notes}};
    state->services().editorController().contentController().setText(QStringLiteral("left unsaved"));
    for (const auto &m : modes) {
        PlanningItem item;
        // The id depends on the type, so each mode expects a different one and a target left over
        // from the previous row would be noticed. The items exist only in memory and are never
        // stored in the book.
        item.id = 40 + int(m.type);
        item.type = m.type;
        // Not awaited: the mode and the item to show must both be set by the time the call
        // returns.
        state->windowContext().openPlanningItem(item);
        EXPECT_EQ(state->workspaceMode(), m.mode);
        auto *planning = state->modes().find<PlanningModeController>(enumName(m.mode));
        ASSERT_TRUE(planning);
        EXPECT_EQ(planning->itemIdToShow(), item.id);
    }
    EXPECT_FALSE(state->services().editorController().isSaved()); // no save on the way

    // The idea map needs the text saved; while another save runs it is not.
    ASSERT_TRUE(state->services().editorController().beginSave());
    PlanningItem hero;
    hero.id = 7;
    auto *ideaMap = state->modes().find<IdeaMapModeController>(u"ideaMap"_s);
    ASSERT_TRUE(ideaMap);
    awaitTask(state->switchMode(u"ideaMap"_s, {.planningItemId = hero.id}));
    // Notes is the mode of the last row above, so the refused switch changed nothing.
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::notes);
    // The target must not be left behind by a refused switch, or the map would jump to that card
    // when it is opened later for another reason.
    EXPECT_EQ(ideaMap->focusTarget(), std::nullopt);

    state->services().editorController().abortSave();
    awaitTask(state->switchMode(u"ideaMap"_s, {.planningItemId = hero.id}));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::ideaMap);
    EXPECT_EQ(ideaMap->focusTarget(), (IdeaMapFocusTarget{IdeaMapCardKind::planningItem, 7}));
    // The target is used once: after the map reports it as handled, it is cleared and cannot move
    // the view again.
    ideaMap->focusHandled();
    EXPECT_EQ(ideaMap->focusTarget(), std::nullopt);
}

// Each autosave asks for a backup, but the library makes one only when the latest is at least 300
// seconds old. Counted from the opening, the saves come at about 0, 60 and 360 seconds. The first
// two add nothing to the "opened" backup, and the third makes the second file.
TEST_F(WorkspaceWindowTest, AutosavesShowNothingAndMakeAtMostOneAutomaticBackupInFiveMinutes)
{
    const QString path = makeBook(QStringLiteral("Autosave"));
    auto state = startState({.initialProjectPath = path});
    ASSERT_EQ(backupsOf(path), 1); // "opened"
    messages.clear();

    state->services().editorController().contentController().setText(QStringLiteral("first"));
    // Fires the autosave by hand in place of waiting for its delay. The save itself still runs
    // asynchronously, hence the wait for isSaved() after it.
    ASSERT_TRUE(autosave->fire());
    ASSERT_TRUE(waitUntil([&] { return state->services().editorController().isSaved(); }));
    clock.advance(60 * 1000);
    state->services().editorController().contentController().setText(QStringLiteral("second"));
    ASSERT_TRUE(autosave->fire());
    ASSERT_TRUE(waitUntil([&] { return state->services().editorController().isSaved(); }));

    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Requests and files are counted apart: both saves asked, and neither got a new backup.
    EXPECT_EQ(projectLibrary->backupRequests, 2);
    EXPECT_EQ(backupsOf(path), 1); // the opened backup is less than 300 s old

    // Moves the clock by a full 300 seconds, so the limit is passed whatever the earlier minute
    // added.
    clock.advance(300 * 1000);
    state->services().editorController().contentController().setText(QStringLiteral("third"));
    ASSERT_TRUE(autosave->fire());
    ASSERT_TRUE(waitUntil([&] { return state->services().editorController().isSaved(); }));
    EXPECT_EQ(backupsOf(path), 2);
    EXPECT_EQ(storedContent(QStringLiteral("Autosave"), QStringLiteral("One")), QStringLiteral("third"));
}

// The automatic save comes due while the unsaved question is open: nothing
// saves the draft behind the question. "Discard" leaves the section as it
// was stored before the question; after "Cancel" the draft is saved as usual.
TEST_F(WorkspaceWindowTest, NothingSavesTheDraftBehindTheUnsavedQuestion)
{
    const QString path = makeBook(QStringLiteral("Held"));
    auto state = startState({.initialProjectPath = path});
    EditorController &editor = state->services().editorController();
    WorkspaceNavigationController &navigation = state->controllers().navigation();
    ProjectSessionController &session = state->services().projectSession();
    const qint64 first = *session.selectedNodeId();
    const QString title = session.selectedNode()->title;
    // The reference text for the whole loop. It must not be empty, because the typed text is built
    // from it and the two have to differ in a way that can be seen.
    const QString stored = storedContent(QStringLiteral("Held"), title);
    ASSERT_FALSE(stored.isEmpty());
    // 0 stands for "none found". The loop keeps the last chapter that is not the selected one, and
    // skips other node types.
    qint64 other = 0;
    for (const BookNode &node : session.nodes())
        other = node.id != first && node.nodeType == BookNodeType::chapter ? node.id : other;
    ASSERT_NE(other, 0);

    // The cancel row has to stay last: it ends with the typed text saved, after which the
    // reference text no longer matches the file. A row added after it would need to read the
    // stored text again.
    const struct
    {
        const char *name;
        int answer; // Discard, Cancel, Save
        // True leaves the section by selecting another one; false runs the leave check alone.
        bool selectsAnother;
    } cases[] = {
        {"discard, then another book opens", 0, false},
        {"discard, then another section is selected", 0, true},
        {"cancel", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = stored + QStringLiteral(" слово");
        editor.contentController().setText(typed);
        // An autosave must be pending before the question opens, otherwise there would be nothing
        // to hold back.
        ASSERT_TRUE(autosave->isActive());
        bool dueWhileOpen = false;
        // Runs while the question is open: the autosave comes due, and settle() gives a wrongly
        // started save the time to reach the file.
        prompts.whileOpen = [&] {
            dueWhileOpen = autosave->fire();
            settle();
        };
        prompts.answers = {c.answer};
        if (c.selectsAnother)
            awaitTask(navigation.selectNode(other));
        else
            awaitTask(navigation.confirmLeaveUnsaved());
        // The callback refers to a variable of this iteration, so it is removed before that
        // variable goes out of scope.
        prompts.whileOpen = nullptr;
        // Proves that the autosave really came due during the question. Without this the unchanged
        // file below would prove nothing.
        EXPECT_TRUE(dueWhileOpen);
        EXPECT_EQ(storedContent(QStringLiteral("Held"), title).toStdString(), stored.toStdString());
        if (c.selectsAnother) {
            EXPECT_EQ(session.selectedNodeId(), other);
            // Back to the first section for the next row. The editor is clean here, so this
            // selection asks no question and needs no answer.
            awaitTask(navigation.selectNode(first));
            ASSERT_EQ(session.selectedNodeId(), first);
        }
        if (c.answer == 0) {
            // After a discard the editor holds the stored text again and no autosave is left
            // pending, so the dropped words cannot come back later.
            EXPECT_EQ(editor.draft().content.toStdString(), stored.toStdString());
            EXPECT_TRUE(editor.isSaved());
            EXPECT_FALSE(autosave->isActive());
        } else {
            // Held, not dropped: the draft is saved once the question is gone.
            EXPECT_EQ(editor.draft().content.toStdString(), typed.toStdString());
            ASSERT_TRUE(autosave->fire());
            ASSERT_TRUE(waitUntil([&] { return editor.isSaved(); }));
            EXPECT_EQ(storedContent(QStringLiteral("Held"), title).toStdString(), typed.toStdString());
        }
    }
    // One question for each row, and none from the return to the first section.
    EXPECT_EQ(prompts.asked.count(QStringLiteral("Unsaved changes")), 3);
}

// Three explicit saves with three outcomes: no project, a locked version, and success after the
// language was changed.
TEST_F(WorkspaceWindowTest, SaveFeedbackNamesTheOutcomeInTheInterfaceLanguage)
{
    const QString path = makeBook(QStringLiteral("Feedback"));
    auto state = startState();
    // No book is open at this point, so the save can only answer that one is needed.
    awaitTask(state->controllers().navigation().saveCurrentNode(true));
    awaitTask(state->controllers().navigation().openProjectPath(path));
    state->services().projectSession().setVersionLocked(true, *state->services().projectSession().currentVersionId());
    awaitTask(state->controllers().navigation().saveCurrentNode(true));
    state->services().projectSession().setVersionLocked(false, *state->services().projectSession().currentVersionId());
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    awaitTask(state->controllers().navigation().saveCurrentNode(true));
    // The language is shared by the whole process and is put back for the tests that follow. The
    // last message is still expected in Russian, which means its text was settled when it was
    // shown and not when it is read here.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));

    // Guards the access by index below, which must not run on an empty list.
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("Open or create a project first"));
    EXPECT_TRUE(messages.contains(QStringLiteral("This version is locked")));
    EXPECT_EQ(messages.last(), QStringLiteral("Сохранено"));
}

// A dismissal is remembered for the offered build, not for the version text: both offers say
// "0.14.0", and only the step from 30 to 31 brings the notice back.
TEST_F(WorkspaceWindowTest, ADismissedReleaseStaysHiddenUntilAnotherBuildIsOffered)
{
    updates.offer = WorkspaceUpdateOffer{QStringLiteral("0.14.0"), 30};
    auto state = startState();
    // The first check belongs to the start of the window; the later ones are asked for explicitly.
    ASSERT_TRUE(waitUntil([&] { return state->updates().availableUpdate().has_value(); }));
    state->updates().dismiss();
    EXPECT_EQ(state->updates().availableUpdate(), std::nullopt);

    // The same build is offered again and must stay hidden, so the dismissal outlives a new check.
    awaitTask(state->updates().checkForUpdates());
    EXPECT_EQ(state->updates().availableUpdate(), std::nullopt);
    updates.offer = WorkspaceUpdateOffer{QStringLiteral("0.14.0"), 31};
    awaitTask(state->updates().checkForUpdates());
    EXPECT_EQ(state->updates().availableUpdate(), updates.offer);

    updates.opens = false;
    // A failure to open the offer is handed back to the caller as false.
    EXPECT_FALSE(state->updates().open());
    // When the service offers nothing any more, the next check has to clear the offer that was
    // shown until now.
    updates.offer.reset();
    awaitTask(state->updates().checkForUpdates());
    EXPECT_EQ(state->updates().availableUpdate(), std::nullopt);
}

TEST_F(WorkspaceWindowTest, TeardownWritesTypedTextBeforeTheProjectCloses)
{
    const QString path = makeBook(QStringLiteral("Close"));
    auto state = startState({.initialProjectPath = path});
    state->services().editorController().contentController().setText(QStringLiteral("Typed just before closing"));
    // Destroys the window with the edit still pending. No autosave is fired in between, so the
    // teardown itself has to write the text, while the project's database is still open.
    state.reset();
    EXPECT_EQ(storedContent(QStringLiteral("Close"), QStringLiteral("One")), QStringLiteral("Typed just before closing"));
}

TEST_F(WorkspaceWindowTest, SavingTheOpenEditorsWritesEveryRegisteredSessionAndKeepsTheProjectOpen)
{
    const QString path = makeBook(QStringLiteral("Flush"));
    auto state = startState({.initialProjectPath = path});
    // Another editing session beside the main editor, one whose owner went
    // away, and one whose save fails: the failure is counted and does not
    // keep the others from saving.
    QStringList flushed;
    QObject beside;
    auto gone = std::make_unique<QObject>();
    // A callback lives as long as its owner: this one is registered properly, and its owner is
    // destroyed before the flush, so it must not run.
    state->saves().add(gone.get(), [&] { flushed << QStringLiteral("gone"); });
    // Added before the working session of the same owner, so the test would notice if the
    // exception ended the loop. It also shows that one owner may register several callbacks.
    state->saves().add(&beside, [] { throw StateError(QStringLiteral("disk full")); });
    state->saves().add(&beside, [&] { flushed << QStringLiteral("beside"); });
    gone.reset();
    state->services().editorController().contentController().setText(QStringLiteral("Typed before the logout"));
    ASSERT_TRUE(autosave->isActive());

    // The result is the number of sessions that failed. The main editor is saved in the same call
    // without being registered here.
    EXPECT_EQ(state->saves().flushAll(), 1);
    EXPECT_EQ(flushed, QStringList{QStringLiteral("beside")});
    EXPECT_EQ(storedContent(QStringLiteral("Flush"), QStringLiteral("One")), QStringLiteral("Typed before the logout"));
    EXPECT_TRUE(state->services().editorController().isSaved());
    // Nothing is left for the autosave to do, so it must not fire later for text that is already
    // written.
    EXPECT_FALSE(autosave->isActive());
    // The window goes on: a second request with nothing unsaved writes nothing.
    EXPECT_TRUE(state->services().projectSession().hasProject());
    flushed.clear();
    // The failing session is still registered and fails again, so the count is 1 once more even
    // though the main editor had nothing to write.
    EXPECT_EQ(state->saves().flushAll(), 1);
    EXPECT_EQ(flushed, QStringList{QStringLiteral("beside")});
}

// The serial tells one hand-over from the next when the path stays the same. A new serial by
// itself opens nothing: the path is also compared with the book open now, so First is ignored
// while it is open and opened again once Second has taken its place.
TEST_F(WorkspaceWindowTest, AHandedOverPathOpensAgainAfterAnotherBookWasOpenedButNeverReopensTheOpenBook)
{
    const QString first = makeBook(QStringLiteral("First"));
    const QString second = makeBook(QStringLiteral("Second"));
    auto state = startState({.initialProjectPath = first, .projectPathSerial = 1});
    ASSERT_EQ(state->services().projectSession().projectPath(), first);
    projectLibrary->calls.clear();

    // The same hand-over again while the book is open: nothing to do.
    state->updateInputs({.initialProjectPath = first, .projectPathSerial = 2, .updateService = &updates});
    // There is no event to wait for when nothing should happen, so the window is given time to do
    // the wrong thing before the log is checked.
    settle();
    EXPECT_TRUE(projectLibrary->calls.isEmpty()) << projectLibrary->calls.join(u',').toStdString();

    awaitTask(state->controllers().navigation().openProjectPath(second));
    // The path equals that of the previous hand-over, and only the serial differs. A check against
    // the last path received would wrongly ignore it.
    state->updateInputs({.initialProjectPath = first, .projectPathSerial = 3, .updateService = &updates});
    ASSERT_TRUE(waitUntil([&] { return state->services().projectSession().projectPath() == first; }));
}


// A handed-over path that cannot be a book, or that the opening would
// refuse (another program's database, a book of a later version), is told as
// such, naming it, before anything else: no unsaved question (whose "Discard"
// would drop the words for nothing), the typed words stay in the editor and
// the window stays on its book. The notice stays until it is closed. A pipe
// is looked at without being opened.
TEST_F(WorkspaceWindowTest, AHandedOverPathThatCannotBeABookIsToldWithoutTheUnsavedQuestion)
{
    const QString path = makeBook(QStringLiteral("Held"));
    const QString other = makeBook(QStringLiteral("Other"));
    const QDir folder = QFileInfo(path).dir();
    const QString notes = folder.filePath(QStringLiteral("notes.zembra"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Chapter one. Not a database at all, only words.");
    }
    const QString withoutExtension = folder.filePath(QStringLiteral("Other copy.db"));
    // The content is a genuine book; the extension alone is the reason to refuse it.
    ASSERT_TRUE(QFile::copy(other, withoutExtension));
    const QString directory = folder.filePath(QStringLiteral("drafts.zembra"));
    ASSERT_TRUE(folder.mkdir(QStringLiteral("drafts.zembra")));
    const QString pipe = folder.filePath(QStringLiteral("pipe.zembra"));
    // Opening a pipe for reading blocks until someone writes to it, so a window that opened this
    // one would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString missing = folder.filePath(QStringLiteral("missing.zembra"));
    // Builds a small database from plain SQL. The connection closes on return, so the file is
    // complete before the window looks at it.
    const auto database = [&folder](const char *name, const char *sql) {
        const QString file = folder.filePath(QString::fromUtf8(name));
        SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec(sql);
        return file;
    };
    const QString contacts =
        database("contacts.zembra", "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')");
    // The raised user_version decides the message: the file holds no table of a book, yet it is
    // reported as coming from a newer version and not as something foreign.
    const QString newer = database("future.zembra", "CREATE TABLE future (x); PRAGMA user_version = 19");
    const QString named = folder.filePath(QStringLiteral("named.zembra"));
    ASSERT_TRUE(QFile::copy(other, named));
    // A copy of a real book that differs only in application_id, the field of the SQLite header by
    // which a program marks a database as its own. The temporary connection closes at the end of
    // the statement.
    SQLite::Database(named.toStdString(), SQLite::OPEN_READWRITE).exec("PRAGMA application_id = 1196444487");
    // A book's header, and anything after it.
    const QString damaged = folder.filePath(QStringLiteral("damaged.zembra"));
    {
        QFile source(other);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        // The first 100 bytes are the SQLite header and are kept, so a check that reads the header
        // alone would accept this file. The rest gets a fixed pattern, the same on each run: byte
        // 100 becomes 246, since 791900 % 251 is 246, and byte 101 becomes 133.
        for (qsizetype i = 100; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) % 251);
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    auto state = startState({.initialProjectPath = path, .projectPathSerial = 1});
    ProjectSessionController &session = state->services().projectSession();
    EditorController &editor = state->services().editorController();
    ASSERT_EQ(session.projectPath(), path);

    const struct {
        const char *name;
        QString path;
        QString message;
    } cases[] = {
        {"missing", missing, u"Book file was not found: "_s + missing},
        {"a folder", directory, u"This is not a Zembra book: "_s + directory},
        {"/dev/null", u"/dev/null"_s, u"This is not a Zembra book: /dev/null"_s},
        {"a file that is not a database", notes, u"This is not a Zembra book: "_s + notes},
        {"a database without the extension", withoutExtension, u"This is not a Zembra book: "_s + withoutExtension},
        {"a pipe", pipe, u"This is not a Zembra book: "_s + pipe},
        {"another program's database", contacts, u"This is not a Zembra book: "_s + contacts},
        {"a book of a later version", newer, u"This book was made by a newer version of Zembra: "_s + newer},
        {"a book another program names as its own", named, u"This is not a Zembra book: "_s + named},
        {"a book's header with garbage after it", damaged, u"This is not a Zembra book: "_s + damaged},
    };
    // Starts at the serial the window was opened with. Each row raises it first, so the ten rows
    // use 2 to 11 and each counts as a new hand-over.
    qint64 serial = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The text names its row, so words left over from the row before could not pass for the
        // ones typed now.
        const QString typed = u"Words typed before the hand-over: "_s + QString::fromLatin1(c.name);
        editor.contentController().setText(typed);
        ASSERT_FALSE(editor.isSaved());
        messages.clear();
        lastingMessages.clear();
        // Were the question asked, "Discard" would drop the words.
        prompts.answers = {0};
        state->updateInputs({.initialProjectPath = c.path, .projectPathSerial = ++serial, .updateService = &updates});
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
        // The joined list has to equal one message, so a second notice beside the right one fails
        // too.
        EXPECT_EQ(messages.join(u'|').toStdString(), c.message.toStdString());
        // The same text must also be among the messages that stay until closed.
        EXPECT_EQ(lastingMessages, messages);
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join(u',').toStdString();
        EXPECT_EQ(session.projectPath(), path);
        EXPECT_EQ(editor.draft().content.toStdString(), typed.toStdString());
        EXPECT_FALSE(editor.isSaved());
        // Cleared so that a question asked in one row is not reported again in the rows after it.
        prompts.asked.clear();
    }
}

// The unsaved question of a hand-over names the book that is about to open;
// the book opens once the words are saved. A hand-over that names the open
// book and others opens nothing and names only the others, in a notice that
// stays until it is closed, in the interface language ("не открыта" for one
// book, "не открыты" for several).
TEST_F(WorkspaceWindowTest, TheHandOversQuestionNamesTheBookAndTheBooksNotOpenedAreNamedUntilClosed)
{
    const QString path = makeBook(QStringLiteral("Held"));
    const QString next = makeBook(QStringLiteral("Next"));
    const QString third = makeBook(QStringLiteral("Third"));
    auto state = startState({.initialProjectPath = path, .projectPathSerial = 1});
    EditorController &editor = state->services().editorController();
    editor.contentController().setText(QStringLiteral("Words typed before the hand-over"));

    // Answers the question with Save, so the words have to be in the old book before the new one
    // opens.
    prompts.answers = {2};
    state->updateInputs({.initialProjectPath = next, .projectPathSerial = 2, .updateService = &updates});
    ASSERT_TRUE(waitUntil([&] { return state->services().projectSession().projectPath() == next; }));
    // The question names the book about to open by its full path, and it is asked once.
    EXPECT_EQ(prompts.questions, QStringList{u"Save the current chapter before opening "_s + next + u"?"_s});
    EXPECT_EQ(storedContent(QStringLiteral("Held"), QStringLiteral("One")),
              QStringLiteral("Words typed before the hand-over"));

    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // A scope guard and not a plain call at the end, because a failed ASSERT returns from the test
    // early and would leave Russian on for the tests that follow.
    const auto english = qScopeGuard(
        [] { LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en"))); });
    // Each file not opened by its own reason, and by the name it was given.
    const QDir folder = QFileInfo(path).dir();
    const QString missing = folder.filePath(u"missing.zembra"_s);
    const QString device = folder.filePath(u"zero.zembra"_s);
    // A link with a book's extension that leads to an endless device. The refusal has to come
    // without reading it to the end, and the notice has to name the link, not its target.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(device).constData()), 0);
    // The last row mixes three reasons in the order missing, good book, device. The notice groups
    // them by reason: missing files first, then files that are not books, and the good books that
    // were merely not opened at the end.
    const struct {
        QStringList notOpened;
        QString message;
    } cases[] = {
        {{path}, u"Открывается только одна книга; не открыта: "_s + path},
        {{path, third}, u"Открывается только одна книга; не открыты: "_s + path + u", "_s + third},
        {{missing, path, device},
         u"Файл книги не найден: "_s + missing + u" Это не книга Zembra: "_s + device
             + u" Открывается только одна книга; не открыта: "_s + path},
    };
    qint64 serial = 2;
    for (const auto &c : cases) {
        lastingMessages.clear();
        // The path to open is the book already open, so the hand-over has nothing to open and the
        // notice about the others is all that remains of it.
        state->updateInputs({.initialProjectPath = next, .projectPathSerial = ++serial, .notOpenedPaths = c.notOpened,
                             .updateService = &updates});
        ASSERT_TRUE(waitUntil([&] { return !lastingMessages.isEmpty(); }));
        // One notice for the whole hand-over, however many files and reasons it covers.
        EXPECT_EQ(lastingMessages, QStringList{c.message});
    }
    EXPECT_EQ(state->services().projectSession().projectPath(), next);
}
