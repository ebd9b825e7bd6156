// Shared setup of the workspace window's tests: a library folder of its own,
// scripted questions, a project library that records what the window asks of
// it, an update check the test answers, and the editor's autosave timer in
// the test's hand.
#pragma once

#include "controller_fixture.h"
#include "feature_fixture.h"

#include "features/workspace/coordinator_project_library.h"
#include "ui_kit/workspace_prompts.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/workspace_window_state.h"
#include "support/event_wait.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"

#include <QAction>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>

namespace zembra::test {

// The window's project library, with the guide's two steps recorded and a
// guide result the test chooses.
class RecordingProjectLibrary : public CoordinatorProjectLibrary
{
public:
    using CoordinatorProjectLibrary::CoordinatorProjectLibrary;

    WorkspaceGuideResult openFirstRunGuideIfNeeded(const std::vector<LibraryProject> &known,
                                                   const QLocale &locale) override
    {
        calls << QStringLiteral("guide:") + locale.name();
        if (guidePath && known.empty()) {
            WorkspaceLibraryResult opened = openProject(*guidePath);
            return {opened.status == WorkspaceLibraryStatus::completed ? WorkspaceGuideStatus::opened
                                                                       : WorkspaceGuideStatus::failed,
                    opened};
        }
        return {guideStatus, std::nullopt};
    }
    void markFirstRunGuideHandled() override { calls << QStringLiteral("handled"); }
    using CoordinatorProjectLibrary::openProject;
    WorkspaceLibraryResult openProject(const QString &path, UnprovenClaim unproven) override
    {
        calls << (unproven == UnprovenClaim::takeOver ? QStringLiteral("open anyway:") : QStringLiteral("open:"))
                     + QFileInfo(path).fileName();
        return CoordinatorProjectLibrary::openProject(path, unproven);
    }
    void createAutomaticBackup() override
    {
        ++backupRequests;
        CoordinatorProjectLibrary::createAutomaticBackup();
    }

    QStringList calls;
    int backupRequests = 0;
    std::optional<QString> guidePath;
    WorkspaceGuideStatus guideStatus = WorkspaceGuideStatus::skipped;
};

class ScriptedUpdates : public WorkspaceUpdates
{
public:
    QCoro::Task<std::optional<WorkspaceUpdateOffer>> checkForUpdate() override
    {
        ++checks;
        // A copy: the task takes what it returns.
        std::optional<WorkspaceUpdateOffer> answer = offer;
        co_return answer;
    }
    bool openUpdate(const WorkspaceUpdateOffer &) override { return opens; }

    std::optional<WorkspaceUpdateOffer> offer;
    bool opens = true;
    int checks = 0;
};

// A library folder of the test's own for as long as it lives; the window
// is told to keep its library there.
class LibraryFolder
{
public:
    QString path() const { return _dir.path(); }
    QString libraryPath() const { return QDir(_dir.path()).filePath(QStringLiteral("library")); }

private:
    QTemporaryDir _dir;
};

class WorkspaceWindowTest : public ::testing::Test
{
protected:
    ZembraHomeEnvironment environment()
    {
        ZembraHomeEnvironment env;
        env.libraryFolder = libraryFolder.libraryPath();
        env.prompts = &prompts;
        env.makeProjectLibrary = [this](LibraryDatabase &library, ProjectSessionController &session,
                                        WorkspaceNavigationCommands &navigation) {
            auto made = std::make_unique<RecordingProjectLibrary>(library, session, navigation);
            made->setClock(clock.function());
            projectLibrary = made.get();
            return made;
        };
        env.makeAutosaveTimer = [this]() {
            auto timer = std::make_unique<ManualAutosaveTimer>();
            autosave = timer.get();
            return timer;
        };
        env.systemLocale = []() { return QLocale(QLocale::Russian, QLocale::Russia); };
        return env;
    }

    // The environment whose project library offers the given book as the
    // built-in guide.
    ZembraHomeEnvironment environmentOfferingGuide(const QString &guide)
    {
        ZembraHomeEnvironment env = environment();
        auto make = env.makeProjectLibrary;
        env.makeProjectLibrary = [this, make, guide](LibraryDatabase &l, ProjectSessionController &s,
                                                     WorkspaceNavigationCommands &n) {
            auto made = make(l, s, n);
            projectLibrary->guidePath = guide;
            return made;
        };
        return env;
    }

    // A window state started with the inputs and settled until the loader
    // is gone.
    // The window itself on the inputs, shown at the size and settled once a
    // node is selected; its messages are recorded.
    std::unique_ptr<ZembraHome> showWindow(ZembraHomeInputs inputs, ZembraHomeEnvironment env, QSize size)
    {
        auto home = std::make_unique<ZembraHome>(std::move(inputs), std::move(env));
        recordMessages(home->state());
        home->resize(size);
        home->show();
        EXPECT_TRUE(waitUntil([&] { return home->state().services().projectSession().selectedNode().has_value(); }));
        settle();
        return home;
    }

    // Every message of the window in `messages`, the lasting ones also in
    // `lastingMessages`.
    void recordMessages(WorkspaceWindowState &state)
    {
        QObject::connect(&state, &WorkspaceWindowState::messageShown,
                         [this](const UiText &text) { messages << text.translated(); });
        QObject::connect(&state, &WorkspaceWindowState::lastingMessageShown, [this](const UiText &text) {
            messages << text.translated();
            lastingMessages << text.translated();
        });
    }

    std::unique_ptr<WorkspaceWindowState> startState(ZembraHomeInputs inputs = {})
    {
        if (!inputs.updateService)
            inputs.updateService = &updates;
        auto state = makeWorkspaceWindowState(std::move(inputs), environment());
        recordMessages(*state);
        state->start();
        EXPECT_TRUE(waitUntil([&] { return !state->controllers().startup().loadingLibrary(); }));
        settle();
        return state;
    }

    // A book with three chapters holding text, in reading order.
    QString makeBook(const QString &name, QStringList titles = {QStringLiteral("One"), QStringLiteral("Two"),
                                                                  QStringLiteral("Three")})
    {
        return makeChapterBook(files, clock, name, titles);
    }

    // The id of the node with the title in the window's open book.
    static qint64 nodeId(ZembraHome &home, const QString &title)
    {
        for (const BookNode &node : home.state().services().projectSession().nodes()) {
            if (node.title == title)
                return node.id;
        }
        ADD_FAILURE() << "no node " << title.toStdString();
        return 0;
    }

    // Selects the node with the title, as the tree does, and settles.
    void select(ZembraHome &home, const QString &title)
    {
        awaitTask(home.state().controllers().navigation().selectNode(nodeId(home, title)));
        settle();
    }

    // Triggers the window's command with the object name, which must be there
    // and enabled.
    static void trigger(QWidget &in, const QString &name)
    {
        auto *action = in.findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        ASSERT_TRUE(action->isEnabled()) << name.toStdString();
        action->trigger();
    }

    // The current text of a node as stored in the file, read through a second
    // opening.
    QString storedContent(const QString &name, const QString &title)
    {
        auto db = files.open(name, clock);
        for (const BookNode &node : db->listNodes()) {
            if (node.title == title) {
                const auto version = db->getCurrentVersion(node.id);
                return version ? version->content : QString();
            }
        }
        return QStringLiteral("<no such node>");
    }

    LibraryFolder libraryFolder;
    ProjectFiles files;
    FakeClock clock;
    ScriptedPrompts prompts;
    ScriptedUpdates updates;
    RecordingProjectLibrary *projectLibrary = nullptr;
    ManualAutosaveTimer *autosave = nullptr;
    QStringList messages;
    QStringList lastingMessages;
};

} // namespace zembra::test
