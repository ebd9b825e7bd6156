// The App's menu bar and the host's menu commands as the whole workspace
// window wires them: its rules, the first frame, the app bar and the settings
// shortcut. The menus' and the settings' own behaviour is tested against
// fake windows beside their controllers.
#include "workspace_window_fixture.h"

#include "settings/scripted_settings_prompts.h"

#include "data/ai/ai_settings_store.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/settings/settings_controller.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "l10n/icon_button.h"
#include "features/workspace/workspace_menus.h"
#include "l10n/app_localizations.h"
#include "platform/channel_messenger.h"
#include "platform/document_channel_client.h"
#include "platform/method_channel.h"
#include "platform/platform_menu.h"

#include "data/util/errors.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <array>
#include <coroutine>
#include <deque>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zembra;
using namespace zembra::test;

namespace {

// Counts the commands that other parts of the window provide.
struct HookCounts
{
    QStringList ran;

    void install(CommandRegistry &commands)
    {
        using A = WorkspaceMenuAction;
        const auto count = [&commands, this](A action, const QString &name) {
            commands.setHandler(workspace_menus::commandId(action), [this, name]() { ran << name; });
        };
        count(A::newProject, QStringLiteral("new"));
        count(A::openProject, QStringLiteral("open"));
        count(A::openDemoBooks, QStringLiteral("demo"));
        count(A::exportMarkdown, QStringLiteral("markdown"));
        count(A::exportText, QStringLiteral("text"));
        count(A::findReplace, QStringLiteral("find"));
        count(A::exportDocx, QStringLiteral("publication:0"));
        count(A::exportEpub, QStringLiteral("publication:1"));
        count(A::exportPdf, QStringLiteral("publication:2"));
    }
};

class WorkspaceMenusTest : public WorkspaceWindowTest
{
protected:
    ~WorkspaceMenusTest() override { LocalizationScope::instance().setLocalizations(AppLocalizations()); }

    std::unique_ptr<WorkspaceWindowState> startMenuState(ZembraHomeInputs inputs = {})
    {
        if (!inputs.updateService)
            inputs.updateService = &updates;
        ZembraHomeEnvironment env = environment();
        env.settingsPrompts = &settings;
        auto state = makeWorkspaceWindowState(std::move(inputs), env);
        QObject::connect(state.get(), &WorkspaceWindowState::messageShown,
                         [this](const UiText &text) { messages << text.translated(); });
        state->start();
        EXPECT_TRUE(waitUntil([&] { return !state->controllers().startup().loadingLibrary(); }));
        settle();
        return state;
    }

    ScriptedSettingsPrompts settings;
    HookCounts hooks;
};

std::optional<qint64> nodeNamed(WorkspaceWindowState &state, const QString &title)
{
    for (const BookNode &node : state.services().projectSession().nodes()) {
        if (node.title == title)
            return node.id;
    }
    return std::nullopt;
}

const PlatformMenuItem *submenuNamed(const std::vector<PlatformMenuItem> &bar, const QString &label)
{
    for (const PlatformMenuItem &item : bar) {
        if (item.kind == PlatformMenuItem::Kind::submenu && item.label == label)
            return &item;
    }
    return nullptr;
}

} // namespace

// The enabled state of every item for the four situations, in English and
// in Russian (the rules do not depend on the language).
TEST_F(WorkspaceMenusTest, EveryItemFollowsItsEnabledRuleInEverySituationAndLanguage)
{
    using A = WorkspaceMenuAction;
    // Enabled with: no project, a project without selection, a section, a
    // locked version.
    const struct {
        A action;
        std::array<bool, 4> enabled;
    } table[] = {
        {A::settings, {true, true, true, true}},       {A::newProject, {true, true, true, true}},
        {A::openProject, {true, true, true, true}},    {A::openDemoBooks, {true, true, true, true}},
        {A::save, {false, false, true, false}},        {A::exportMarkdown, {false, true, true, true}},
        {A::exportText, {false, true, true, true}},    {A::exportDocx, {false, true, true, true}},
        {A::exportEpub, {false, true, true, true}},    {A::exportPdf, {false, true, true, true}},
        {A::undo, {true, true, true, true}},           {A::redo, {true, true, true, true}},
        {A::cut, {true, true, true, true}},            {A::copy, {true, true, true, true}},
        {A::paste, {true, true, true, true}},          {A::selectAll, {true, true, true, true}},
        {A::findReplace, {false, true, true, true}},   {A::toggleStructure, {true, true, true, true}},
        {A::toggleFocusMode, {false, true, true, true}}, {A::whatsNew, {true, true, true, true}},
    };
    for (const bool russian : {false, true}) {
        LocalizationScope::instance().setLocalizations(AppLocalizations(russian ? u"ru"_s : u"en"_s));
        const QString path = makeBook(russian ? u"Menus ru"_s : u"Menus en"_s);
        auto state = startMenuState();
        hooks.install(state->commands());
        std::array<std::vector<PlatformMenuItem>, 4> situations;
        situations[0] = state->controllers().menus().buildMenus();
        awaitTask(state->controllers().navigation().openProjectPath(path));
        state->services().projectSession().refreshProject(true);
        ASSERT_FALSE(state->services().projectSession().selectedNodeId());
        situations[1] = state->controllers().menus().buildMenus();
        awaitTask(state->controllers().navigation().selectNode(*nodeNamed(*state, QStringLiteral("Two"))));
        situations[2] = state->controllers().menus().buildMenus();
        state->services().projectSession().setVersionLocked(true, *state->services().projectSession().currentVersionId());
        situations[3] = state->controllers().menus().buildMenus();

        for (const auto &row : table) {
            for (std::size_t i = 0; i < 4; ++i) {
                const PlatformMenuItem *item = workspace_menus::find(situations[i], row.action);
                ASSERT_NE(item, nullptr) << int(row.action);
                EXPECT_EQ(item->enabled, row.enabled[i])
                    << "action " << int(row.action) << " situation " << i << (russian ? " ru" : " en");
            }
        }
        state->teardown();
    }
}

TEST_F(WorkspaceMenusTest, LabelsFollowTheInterfaceLanguageExceptTheNamesKeptAsTheyAre)
{
    auto state = startMenuState();
    LocalizationScope::instance().setLocalizations(AppLocalizations(u"ru"_s));
    const std::vector<PlatformMenuItem> bar = state->controllers().menus().buildMenus();
    QStringList titles;
    for (const PlatformMenuItem &menu : bar)
        titles << menu.label;
    EXPECT_EQ(titles, (QStringList{u"Zembra"_s, uiText(u"File"_s), uiText(u"Edit menu"_s), uiText(u"View"_s),
                                   uiText(u"Window"_s), uiText(u"Help"_s)}));
    EXPECT_EQ(titles.at(2), u"Правка"_s);
    EXPECT_NE(titles.at(1), u"File"_s);
    using A = WorkspaceMenuAction;
    EXPECT_EQ(workspace_menus::find(bar, A::save)->label, uiText(u"Save"_s));
    EXPECT_NE(workspace_menus::find(bar, A::save)->label, u"Save"_s);
    EXPECT_NE(workspace_menus::find(bar, A::exportText)->label, u"Plain Text…"_s);
    EXPECT_NE(workspace_menus::find(bar, A::exportDocx)->label, u"Word Document…"_s);
    EXPECT_EQ(workspace_menus::find(bar, A::exportMarkdown)->label, u"Markdown…"_s);
    EXPECT_EQ(workspace_menus::find(bar, A::exportEpub)->label, u"EPUB…"_s);
    EXPECT_EQ(workspace_menus::find(bar, A::exportPdf)->label, u"PDF…"_s);
    EXPECT_EQ(workspace_menus::find(bar, A::settings)->shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // English shows plain "Edit"; the View menu's labels follow the state.
    LocalizationScope::instance().setLocalizations(AppLocalizations(u"en"_s));
    EXPECT_TRUE(submenuNamed(state->controllers().menus().buildMenus(), u"Edit"_s));
    EXPECT_EQ(workspace_menus::find(state->controllers().menus().buildMenus(), A::toggleStructure)->label, u"Hide Structure"_s);
    state->panes().toggleStructurePanel();
    EXPECT_EQ(workspace_menus::find(state->controllers().menus().buildMenus(), A::toggleStructure)->label, u"Show Structure"_s);
    EXPECT_EQ(workspace_menus::find(state->controllers().menus().buildMenus(), A::toggleFocusMode)->label, u"Focus mode"_s);
}

// The window registers every command its menus need, so with a book open
// these items are all enabled.
TEST_F(WorkspaceMenusTest, TheWindowsOwnCommandsAreEnabled)
{
    const QString path = makeBook(QStringLiteral("Waiting"));
    auto state = startMenuState();
    awaitTask(state->controllers().navigation().openProjectPath(path));
    const std::vector<PlatformMenuItem> bar = state->controllers().menus().buildMenus();
    using A = WorkspaceMenuAction;
    // The project, export and find-and-replace commands are the state's own.
    for (const A action : {A::settings, A::save, A::undo, A::toggleStructure, A::toggleFocusMode, A::whatsNew,
                           A::newProject, A::openProject, A::openDemoBooks, A::exportMarkdown, A::exportText,
                           A::exportDocx, A::exportEpub, A::exportPdf, A::findReplace})
        EXPECT_TRUE(workspace_menus::find(bar, action)->enabled) << int(action);
}

// "Show Structure" works in every mode; the panel shows once the editor is
// chosen.
TEST_F(WorkspaceMenusTest, TheStructureItemFlipsThePanelInAnyMode)
{
    const QString path = makeBook(QStringLiteral("Structure"));
    auto state = startMenuState();
    awaitTask(state->controllers().navigation().openProjectPath(path));
    awaitTask(state->switchMode(enumName(WorkspaceMode::collections)));
    ASSERT_EQ(state->workspaceMode(), WorkspaceMode::collections);
    state->controllers().menus().runMenuAction(WorkspaceMenuAction::toggleStructure);
    EXPECT_FALSE(state->panes().structurePanelVisible());
    state->controllers().menus().runMenuAction(WorkspaceMenuAction::toggleStructure);
    EXPECT_TRUE(state->panes().structurePanelVisible());
}

// A command chosen before the window existed (on the welcome pages) was
// chosen on another screen: it never runs in the window that comes later.
// One chosen in the window runs at once.
TEST_F(WorkspaceMenusTest, ACommandFromBeforeTheWindowNeverRunsLater)
{
    ChannelMessenger hostSide;
    ChannelMessenger appSide;
    ChannelMessenger::link(hostSide, appSide);
    MethodChannel host(DocumentChannelClient::channelName, &hostSide);
    host.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    DocumentChannelClient client(&appSide);
    awaitTask(client.initialize());
    bool answered = false;
    host.invokeMethod(u"menuCommand"_s, u"preferences"_s, [&](const MethodResponse &) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));

    auto state = startMenuState({.documentBridge = &client});
    state->afterFirstFrame();
    settle();
    EXPECT_TRUE(settings.asked.isEmpty());

    answered = false;
    host.invokeMethod(u"menuCommand"_s, u"preferences"_s, [&](const MethodResponse &) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered && !settings.asked.isEmpty(); }));
    EXPECT_EQ(settings.asked, QStringList{u"Settings"_s});
}

// The window hands the app bar the commands that are there, publishes its
// menu bar once the loader is gone, and leaves its own shortcuts to the
// host's menu bar while that carries them.
TEST_F(WorkspaceMenusTest, TheWindowWiresTheAppBarTheMenuBarAndTheSettingsShortcut)
{
    ChannelMessenger hostSide;
    ChannelMessenger appSide;
    ChannelMessenger::link(hostSide, appSide);
    MethodChannel host(PlatformMenuClient::channelName, &hostSide);
    std::vector<std::vector<PlatformMenuItem>> published;
    bool hostAccepts = false;
    host.setMethodCallHandler([&](const MethodCall &call) {
        published.push_back(platform_menu::fromChannelValue(call.arguments).value_or(std::vector<PlatformMenuItem>{}));
        return hostAccepts ? MethodResult::success() : MethodResult::error(u"no-menu-bar"_s);
    });
    PlatformMenuClient menus(&appSide);

    ZembraHomeEnvironment env = environment();
    env.settingsPrompts = &settings;
    ZembraHome home({.updateService = &updates, .platformMenus = &menus}, env);
    home.resize(1200, 800);
    home.show();
    // Nothing while the loader shows, then the workspace's menu bar.
    ASSERT_TRUE(waitUntil([&] { return !home.showsLoader() && !published.empty(); }));
    EXPECT_EQ(published.size(), 1u);
    EXPECT_FALSE(published.back().empty());

    auto *newBook = home.appBar()->findChild<IconButton *>(u"AppBarNewBook"_s);
    ASSERT_NE(newBook, nullptr);
    // The state's own project commands enable the button; the test's hooks
    // take their place to see the click arrive.
    EXPECT_TRUE(newBook->isEnabled());
    hooks.install(home.state().commands());
    home.state().panes().toggleStructurePanel();
    ASSERT_TRUE(waitUntil([&] { return newBook->isEnabled(); }));
    QTest::mouseClick(newBook, Qt::LeftButton);
    settle();
    EXPECT_EQ(hooks.ran, QStringList{u"new"_s});

    // Refused by the host: the window's own Ctrl+comma opens the settings.
    ASSERT_FALSE(home.state().controllers().menus().hostShowsMenus());
    home.activateWindow();
    QTest::keyClick(home.appBar(), Qt::Key_Comma, Qt::ControlModifier);
    settle();
    EXPECT_EQ(settings.asked, QStringList{u"Settings"_s});

    // Carried by the host's menu bar: the window leaves the key to it.
    hostAccepts = true;
    home.state().panes().toggleStructurePanel();
    ASSERT_TRUE(waitUntil([&] { return home.state().controllers().menus().hostShowsMenus(); }));
    settle();
    QTest::keyClick(home.appBar(), Qt::Key_Comma, Qt::ControlModifier);
    settle();
    EXPECT_EQ(settings.asked.size(), 1);
}

