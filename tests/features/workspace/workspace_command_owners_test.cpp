// The commands the window's controllers register themselves, and the rules
// by which each keeps its commands enabled, against the services alone.
#include "feature_fixture.h"

#include "features/editor/editor_controller.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_panes.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_project_library.h"
#include "features/workspace/workspace_services.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// The window around the controllers: it counts the commands it is handed to
// run and answers every question with "nothing happened".
class CountingWindow : public NavigationWindow, public ProjectCommandsWindow, public ExportWindow
{
public:
    void showMessage(const UiText &) override {}
    void showEditor() override {}
    void applyLibraryResult(const WorkspaceLibraryResult &) override {}
    // Counts the task without awaiting it, so commandsRun says that a command reached the window,
    // not that its work was finished.
    void runCommand(QCoro::Task<>) override { ++commandsRun; }
    QCoro::Task<> saveSection(bool) override { co_return; }
    // The questions put before leaving a section or a companion pane are answered with true, so a
    // command that asks them is not held back here.
    QCoro::Task<bool> confirmLeaveUnsaved() override { co_return true; }
    QCoro::Task<bool> saveCompanions() override { co_return true; }
    QCoro::Task<> selectNode(qint64, bool) override { co_return; }
    QCoro::Task<> openProjectPath(QString) override { co_return; }
    void showLibraryResult(const WorkspaceLibraryResult &, const QString &, const QString &) override {}
    const std::vector<LibraryProject> &recentProjects() const override { return _recent; }
    void setRecentProjects(std::vector<LibraryProject> projects) override { _recent = std::move(projects); }
    void showTranslatedMessage(const QString &) override {}

    int commandsRun = 0;

private:
    std::vector<LibraryProject> _recent;
};

// Builds the real services and the command owners around the counting window, and registers the
// commands in one registry. The tests change the session and read the actions there, with no
// widget shown.
class CommandOwnersTest : public ::testing::Test
{
protected:
    CommandOwnersTest()
    {
        WorkspaceServices::Options options;
        // The library lives in a temporary folder that goes with the fixture. The folder is
        // declared before the services, so it outlasts them.
        options.libraryFolder = libraryFolder.path();
        options.makeAutosaveTimer = [] { return std::make_unique<ManualAutosaveTimer>(); };
        services = std::make_unique<WorkspaceServices>(std::move(options));
        ProjectSessionController &session = services->projectSession();
        navigation = std::make_unique<WorkspaceNavigationController>(
            WorkspaceNavigationController::Services{session, services->editorController(),
                                                    services->editorSaveService(), services->navigationCommands(),
                                                    services->projectLibrary()},
            nullptr, window);
        projects = std::make_unique<WorkspaceProjectCommands>(
            WorkspaceProjectCommands::Services{session, services->projectLibrary(), services->navigationCommands(),
                                               services->editorController(), services->backgroundJobs()},
            WorkspaceProjectCommands::Prompts{}, window);
        exports = std::make_unique<WorkspaceExportCommands>(
            WorkspaceExportCommands::Services{services->manuscriptExportCommands(), session,
                                              services->editorController()},
            WorkspaceExportCommands::Prompts{}, window);
        navigation->registerCommands(commands);
        projects->registerCommands(commands);
        exports->registerCommands(commands);
        // The focus command calls this function instead of changing the panes itself; the counter
        // shows how often it was called.
        panes.registerCommands(commands, session, [this] { ++focusToggles; });
    }
    // The services are shut down while the controllers, the registry and the window still exist;
    // the members are destroyed only after this body.
    ~CommandOwnersTest() override { services->shutDown(); }

    // An id that nobody registered fails the test with its name and counts as disabled, so the
    // remaining checks can go on without a null action.
    bool enabled(const char *id) const
    {
        const QAction *action = commands.find(QString::fromLatin1(id));
        EXPECT_NE(action, nullptr) << id;
        return action && action->isEnabled();
    }

    QTemporaryDir libraryFolder;
    ProjectFiles files;
    // The order of the members matters: the controllers are given references to the window and the
    // services, and being declared last they are destroyed first.
    CountingWindow window;
    std::unique_ptr<WorkspaceServices> services;
    CommandRegistry commands;
    WorkspacePanes panes;
    int focusToggles = 0;
    std::unique_ptr<WorkspaceNavigationController> navigation;
    std::unique_ptr<WorkspaceProjectCommands> projects;
    std::unique_ptr<WorkspaceExportCommands> exports;
};

} // namespace

// Each owner's commands, enabled by its rule as the book, the selection and
// the version change; the rules follow the session without anyone asking.
TEST_F(CommandOwnersTest, EachOwnerEnablesItsCommandsByItsRule)
{
    // The order of creation is the order in the book: One, Folder, Two. It puts One at the start
    // and Two at the end for the previous and next commands.
    auto db = files.create(QStringLiteral("Rules"));
    const qint64 one = addNode(*db, QStringLiteral("One"), BookNodeType::chapter, std::nullopt, QStringLiteral("a"));
    const qint64 folder = addNode(*db, QStringLiteral("Folder"), BookNodeType::folder);
    const qint64 two = addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, std::nullopt, QStringLiteral("b"));
    ProjectSessionController &session = services->projectSession();

    // The values index the expected[] columns, so a new state needs its place in both.
    enum State { closed, firstSection, folderSelected, lastSection, locked };
    // Takes just the step from the state before, not a full setup: closed does nothing because no
    // book has been opened yet, and locked locks the version of Two, still selected. The states
    // must therefore be entered in the order listed.
    const auto enter = [&](State state) {
        switch (state) {
        case closed: break;
        case firstSection:
            session.open(db, files.pathOf(QStringLiteral("Rules")));
            session.selectNode(one);
            break;
        case folderSelected: session.selectNode(folder); break;
        case lastSection: session.selectNode(two); break;
        case locked: session.setVersionLocked(true, *session.currentVersionId()); break;
        }
    };
    namespace ids = command_ids;
    // One row per command, read across the states. Save, for example, is false, true, false, true,
    // false: it needs a selected section whose version is not locked. Next is true on the folder,
    // as Two follows it, and false on Two.
    const struct {
        const char *id;
        bool expected[5]; // closed, first section, folder, last section, locked
    } cases[] = {
        {ids::newProject, {true, true, true, true, true}},
        {ids::openProject, {true, true, true, true, true}},
        {ids::openDemoBooks, {true, true, true, true, true}},
        {ids::importManuscript, {true, true, true, true, true}},
        {ids::backupProject, {false, true, true, true, true}},
        {ids::showBackupManager, {false, true, true, true, true}},
        {ids::showTrash, {false, true, true, true, true}},
        {ids::exportMarkdown, {false, true, true, true, true}},
        {ids::exportText, {false, true, true, true, true}},
        {ids::exportDocx, {false, true, true, true, true}},
        {ids::exportEpub, {false, true, true, true, true}},
        {ids::exportPdf, {false, true, true, true, true}},
        {ids::showManuscriptCheck, {false, true, true, true, true}},
        {ids::showFullBookPreview, {false, true, true, true, true}},
        {ids::save, {false, true, false, true, false}},
        {ids::previousNode, {false, false, true, true, true}},
        {ids::nextNode, {false, true, true, false, false}},
        {ids::toggleStructure, {true, true, true, true, true}},
        {ids::toggleFocusMode, {false, true, true, true, true}},
    };
    for (const State state : {closed, firstSection, folderSelected, lastSection, locked}) {
        enter(state);
        for (const auto &c : cases)
            EXPECT_EQ(enabled(c.id), c.expected[state]) << c.id << " in state " << int(state);
    }
    // A save in progress cannot be started again.
    session.setVersionLocked(false, *session.currentVersionId());
    // Unlocking alone brings Save back, with Two still selected, so the check below starts from an
    // enabled command.
    EXPECT_TRUE(enabled(ids::save));
    // From beginSave() until abortSave() the editor counts as saving. Nothing is stored in
    // between; only the rule of the Save command is tried.
    ASSERT_TRUE(services->editorController().beginSave());
    EXPECT_FALSE(enabled(ids::save));
    services->editorController().abortSave();
    EXPECT_TRUE(enabled(ids::save));
    // Closing the book disables what needs one again.
    session.close();
    EXPECT_FALSE(enabled(ids::exportPdf));
    EXPECT_FALSE(enabled(ids::showTrash));
    EXPECT_FALSE(enabled(ids::toggleFocusMode));
}

// Triggering a command hands its operation to the window to run; the panes'
// commands carry the labels of the state they would change.
TEST_F(CommandOwnersTest, ATriggeredCommandRunsThroughTheWindowAndThePaneLabelsFollowThePanes)
{
    // A book is opened first because these commands are disabled without one, and a disabled
    // QAction ignores trigger().
    services->projectSession().open(files.create(QStringLiteral("Run")), files.pathOf(QStringLiteral("Run")));
    for (const char *id : {command_ids::backupProject, command_ids::exportMarkdown, command_ids::showFullBookPreview})
        commands.find(QString::fromLatin1(id))->trigger();
    // Three triggers, three tasks: a command handed over twice, or run without the window, would
    // change the count.
    EXPECT_EQ(window.commandsRun, 3);

    const auto text = [this](const char *id) { return commands.find(QString::fromLatin1(id))->text(); };
    EXPECT_EQ(text(command_ids::toggleStructure), QStringLiteral("Hide Structure"));
    commands.find(QString::fromLatin1(command_ids::toggleStructure))->trigger();
    // The structure command changes the panes directly, unlike the focus command below, so the
    // panel is hidden as soon as the trigger returns.
    EXPECT_FALSE(panes.structurePanelVisible());
    EXPECT_EQ(text(command_ids::toggleStructure), QStringLiteral("Show Structure"));
    EXPECT_EQ(text(command_ids::toggleFocusMode), QStringLiteral("Focus mode"));
    commands.find(QString::fromLatin1(command_ids::toggleFocusMode))->trigger();
    EXPECT_EQ(focusToggles, 1);
    // The trigger only reported the wish. The label changes once the panes are told that focus
    // mode is on.
    panes.setFocusMode(true);
    EXPECT_EQ(text(command_ids::toggleFocusMode), QStringLiteral("Exit Focus Mode"));
}
