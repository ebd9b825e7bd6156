// The window's menus against a fake window: the menu bar built from the
// registered commands under the window's rules, the host's numbered menu
// commands, the published menu bar and the edit actions sent to the host.
#include "controller_fixture.h"

#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/workspace_menus.h"
#include "l10n/app_localizations.h"
#include "platform/channel_messenger.h"
#include "platform/document_channel_client.h"
#include "platform/method_channel.h"
#include "platform/platform_menu.h"
#include "session/command_registry.h"

#include <QScopeGuard>


using namespace Qt::StringLiterals;
using namespace zembra;
using namespace zembra::test;

namespace {

using A = WorkspaceMenuAction;

// The rules and the loader as the test sets them; host commands nobody
// answers and the commands run are recorded.
class FakeMenuWindow : public MenuWindow
{
public:
    workspace_menus::MenuRules menuRules() const override { return rules; }
    bool showsLoader() const override { return loader; }
    bool closing() const override { return isClosing; }
    void runCommand(QCoro::Task<> task) override { runDetached(std::move(task), {}); }
    void unhandledHostCommand(const QString &name) override { unhandled << name; }

    workspace_menus::MenuRules rules;
    bool loader = false;
    bool isClosing = false;
    QStringList unhandled;
};

// The host's end of a channel: what the App sends it, and calls it makes.
class HostChannel
{
public:
    explicit HostChannel(const QString &channelName)
        : host(channelName, &hostSide)
    {
        ChannelMessenger::link(hostSide, appSide);
        host.setMethodCallHandler([this](const MethodCall &call) {
            received.push_back(call);
            return accepts ? MethodResult::success() : MethodResult::error(u"no-menu-bar"_s);
        });
    }

    void send(const QString &method, const QVariant &argument)
    {
        bool answered = false;
        host.invokeMethod(method, argument, [&](const MethodResponse &) { answered = true; });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
    }

    QStringList methods() const
    {
        QStringList names;
        for (const MethodCall &call : received)
            names << call.method;
        return names;
    }

    ChannelMessenger hostSide;
    ChannelMessenger appSide;
    MethodChannel host;
    std::vector<MethodCall> received;
    bool accepts = true;
};

class WorkspaceMenuControllerTest : public ControllerTest
{
protected:
    WorkspaceMenuControllerTest()
        : controller(commands, window)
    {
        controller.registerEditCommands();
    }

    // The commands the other controllers register, each recording its run.
    void registerOthers(std::initializer_list<std::pair<A, const char *>> actions)
    {
        for (const auto &[action, name] : actions)
            workspace_menus::add(commands, action, [this, name = QString::fromLatin1(name)] { ran << name; });
    }
    void registerAllOthers()
    {
        registerOthers({{A::settings, "settings"},       {A::newProject, "new"},
                        {A::openProject, "open"},        {A::openDemoBooks, "demo"},
                        {A::save, "save"},               {A::exportMarkdown, "markdown"},
                        {A::exportText, "text"},         {A::exportDocx, "docx"},
                        {A::exportEpub, "epub"},         {A::exportPdf, "pdf"},
                        {A::findReplace, "find"},        {A::toggleStructure, "structure"},
                        {A::toggleFocusMode, "focus"},   {A::whatsNew, "whatsNew"}});
    }

    CommandRegistry commands;
    FakeMenuWindow window;
    WorkspaceMenuController controller;
    QStringList ran;
};

} // namespace

// Each command's owner sets its enabled state and its changing label; the
// menu bar shows them as the actions hold them.
TEST_F(WorkspaceMenuControllerTest, EveryItemShowsItsCommandsEnabledStateAndLabel)
{
    registerAllOthers();
    const struct {
        A action;
        bool enabled;
    } table[] = {
        {A::newProject, true}, {A::save, false},        {A::exportMarkdown, false}, {A::exportPdf, true},
        {A::undo, true},       {A::findReplace, false}, {A::toggleFocusMode, true}, {A::whatsNew, true},
    };
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        for (const auto &row : table)
            commands.setEnabled(workspace_menus::commandId(row.action), row.enabled != flipped);
        const std::vector<PlatformMenuItem> bar = controller.buildMenus();
        for (const auto &row : table) {
            const PlatformMenuItem *item = workspace_menus::find(bar, row.action);
            ASSERT_NE(item, nullptr) << int(row.action);
            EXPECT_EQ(item->enabled, row.enabled != flipped) << "action " << int(row.action);
        }
    }

    // The changing labels are the actions' texts.
    commands.setText(workspace_menus::commandId(A::toggleStructure), u"Show Structure"_s);
    commands.setText(workspace_menus::commandId(A::toggleFocusMode), u"Exit Focus Mode"_s);
    const std::vector<PlatformMenuItem> bar = controller.buildMenus();
    EXPECT_EQ(workspace_menus::find(bar, A::toggleStructure)->label, u"Show Structure"_s);
    EXPECT_EQ(workspace_menus::find(bar, A::toggleFocusMode)->label, u"Exit Focus Mode"_s);

    // While only the loader shows there is no menu bar.
    window.loader = true;
    EXPECT_TRUE(controller.buildMenus().empty());
}

TEST_F(WorkspaceMenuControllerTest, AnItemWithoutItsCommandShowsDisabledAndRunsNothing)
{
    registerOthers({{A::newProject, "new"}});
    window.rules = {.projectOpen = true, .canSave = true};
    const std::vector<PlatformMenuItem> bar = controller.buildMenus();
    EXPECT_TRUE(workspace_menus::find(bar, A::newProject)->enabled);
    EXPECT_FALSE(workspace_menus::find(bar, A::save)->enabled);
    controller.runMenuAction(A::save);
    controller.runMenuAction(A::newProject);
    // A closing window runs no menu item.
    window.isClosing = true;
    controller.runMenuAction(A::newProject);
    EXPECT_EQ(ran, QStringList{u"new"_s});
}

// The host's commands arrive over the document channel, each numbered; each
// runs its registered command exactly once, whatever else notifies, and one
// that no command answers is reported by its name.
TEST_F(WorkspaceMenuControllerTest, EachHostCommandRunsItsCommandExactlyOnceOrIsReported)
{
    HostChannel host(DocumentChannelClient::channelName);
    DocumentChannelClient client(&host.appSide);
    awaitTask(client.initialize());
    registerOthers({{A::newProject, "new"},       {A::openProject, "open"}, {A::openDemoBooks, "demo"},
                    {A::exportMarkdown, "markdown"}, {A::exportText, "text"}, {A::exportDocx, "docx"},
                    {A::exportEpub, "epub"},      {A::exportPdf, "pdf"},    {A::save, "save"}});
    controller.connectBridge(&client);
    controller.connectBridge(&client);

    const struct {
        const char *command;
        const char *runs;
    } cases[] = {
        {"newProject", "new"},   {"openProject", "open"}, {"openDemoBooks", "demo"},
        {"exportMarkdown", "markdown"}, {"exportText", "text"}, {"exportDocx", "docx"},
        {"exportEpub", "epub"},  {"exportPdf", "pdf"},    {"save", "save"},
    };
    QStringList expected;
    for (const auto &c : cases) {
        host.send(u"menuCommand"_s, QString::fromLatin1(c.command));
        expected << QString::fromLatin1(c.runs);
    }
    settle();
    EXPECT_EQ(ran, expected);
    EXPECT_TRUE(window.unhandled.isEmpty());

    // Other notifications of the client (a handed-over path) and a second
    // look at the same serial run nothing again.
    host.send(u"openFile"_s, QDir(libraryDir.path()).filePath(u"elsewhere.zembra"_s));
    controller.handleMenuCommand();
    settle();
    EXPECT_EQ(ran.size(), expected.size());

    // The same command again is a new serial and runs again; the settings
    // are no command here, so the window hears of them.
    host.send(u"menuCommand"_s, u"exportPdf"_s);
    host.send(u"menuCommand"_s, u"preferences"_s);
    settle();
    EXPECT_EQ(ran.size(), expected.size() + 1);
    EXPECT_EQ(ran.constLast(), u"pdf"_s);
    EXPECT_EQ(window.unhandled, QStringList{u"preferences"_s});
}

TEST_F(WorkspaceMenuControllerTest, TheHostIsToldTheMenuStateAndPerformsTheEditActions)
{
    HostChannel host(DocumentChannelClient::channelName);
    DocumentChannelClient client(&host.appSide);
    awaitTask(client.initialize());

    // Without a bridge nothing is sent and nothing fails.
    controller.syncMenuState();
    ASSERT_TRUE(commands.run(workspace_menus::commandId(A::copy)));

    controller.connectBridge(&client);
    host.received.clear();
    window.rules = {.projectOpen = true, .canSave = false};
    controller.syncMenuState();
    ASSERT_TRUE(commands.run(workspace_menus::commandId(A::selectAll)));
    ASSERT_TRUE(waitUntil([&] { return host.received.size() == 2; }));
    EXPECT_EQ(host.methods(), (QStringList{u"setMenuState"_s, u"performEditAction"_s}));
    const QVariantMap state = host.received[0].arguments.toMap();
    EXPECT_EQ(state.value(u"projectOpen"_s), QVariant(true));
    EXPECT_EQ(state.value(u"canSave"_s), QVariant(false));
    EXPECT_EQ(host.received[1].arguments.toString(), u"selectAll"_s);

    // A closing window tells the host nothing more.
    window.isClosing = true;
    controller.syncMenuState();
    settle();
    EXPECT_EQ(host.received.size(), 2u);
}

// The App's menu bar goes to the host when it changes; a chosen item comes
// back by its id and runs its command; only the latest answer counts.
TEST_F(WorkspaceMenuControllerTest, ThePublishedMenuBarRunsTheChosenItem)
{
    HostChannel host(PlatformMenuClient::channelName);
    PlatformMenuClient menus(&host.appSide);
    registerAllOthers();
    controller.connectPlatformMenus(&menus);
    SignalCounter shows(&controller, &WorkspaceMenuController::hostShowsMenusChanged);

    // While the loader shows nothing is sent.
    window.loader = true;
    EXPECT_FALSE(controller.syncPlatformMenus());
    settle();
    EXPECT_TRUE(host.received.empty());

    window.loader = false;
    EXPECT_TRUE(controller.syncPlatformMenus());
    ASSERT_TRUE(waitUntil([&] { return controller.hostShowsMenus(); }));
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(platform_menu::fromChannelValue(host.received.back().arguments), controller.buildMenus());
    // Nothing changed: nothing is sent again.
    EXPECT_FALSE(controller.syncPlatformMenus());
    settle();
    EXPECT_EQ(host.received.size(), 1u);

    host.send(u"menuSelected"_s, QVariant(qlonglong(workspace_menus::idOf(A::whatsNew))));
    settle();
    EXPECT_EQ(ran, QStringList{u"whatsNew"_s});

    // A changed rule publishes again; the host refusing it leaves the App
    // its own menus.
    commands.setText(workspace_menus::commandId(A::toggleStructure), u"Show Structure"_s);
    host.accepts = false;
    EXPECT_TRUE(controller.syncPlatformMenus());
    ASSERT_TRUE(waitUntil([&] { return host.received.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !controller.hostShowsMenus(); }));
    EXPECT_EQ(workspace_menus::find(*platform_menu::fromChannelValue(host.received.back().arguments),
                                    A::toggleStructure)->label,
              u"Show Structure"_s);
    EXPECT_EQ(shows.count(), 2);
}

// The published labels are in the interface language: a change of it sends
// the menu bar again in the new one, without the window asking.
TEST_F(WorkspaceMenuControllerTest, AChangeOfLanguagePublishesTheMenuBarInTheNewLanguage)
{
    const auto restore = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    LocalizationScope::instance().setLocalizations(AppLocalizations(u"en"_s));
    HostChannel host(PlatformMenuClient::channelName);
    PlatformMenuClient menus(&host.appSide);
    registerAllOthers();
    controller.connectPlatformMenus(&menus);
    EXPECT_TRUE(controller.syncPlatformMenus());
    ASSERT_TRUE(waitUntil([&] { return host.received.size() == 1; }));

    LocalizationScope::instance().setLocalizations(AppLocalizations(u"ru"_s));
    ASSERT_TRUE(waitUntil([&] { return host.received.size() == 2; }));
    const auto published = platform_menu::fromChannelValue(host.received.back().arguments);
    ASSERT_TRUE(published);
    EXPECT_EQ(published->at(1).label, u"Файл"_s);
    EXPECT_EQ(workspace_menus::find(*published, A::save)->label, uiText(u"Save"_s));
    EXPECT_NE(workspace_menus::find(*published, A::save)->label, u"Save"_s);

    // While the window closes nothing more is sent.
    window.isClosing = true;
    LocalizationScope::instance().setLocalizations(AppLocalizations(u"en"_s));
    settle();
    EXPECT_EQ(host.received.size(), 2u);
}
