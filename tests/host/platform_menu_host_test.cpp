/*
 * Publishes menu models from the App's end of the platform menu channel and checks what the host's
 * menu bar then shows. The tests on HostTest launch the delegate first, so that the host's own
 * menus stand in the bar, then send a model over the fixture's appMessenger and read the result
 * back from the bar's actions. Choices travel the other way: a triggered action returns to the
 * client as itemSelected with the id its command was given. A model with no menus withdraws the
 * App's bar and brings the host's menus back.
 */
#include "host_fixture.h"
#include "platform/platform_menu.h"
#include "support/channel_round_trip.h"
#include "platform_menu_host.h"

#include <QPointer>

namespace zembra {
namespace {

using test::AppEnd;
using test::HostTest;

// Titles come in bar order, so comparing the list checks count and order as well as wording. The
// text is taken raw: a mnemonic's ampersand would show up in it.
QStringList topLevelTitles(QMenuBar *menuBar)
{
    QStringList titles;
    for (QAction *item : menuBar->actions())
        titles.append(item->text());
    return titles;
}

TEST_F(HostTest, ThePublishedMenuBarReplacesTheHostsMenusUntilWithdrawn)
{
    delegate->launch({});
    // Read before anything is published, while the bar still holds the host's menus.
    const QStringList hostTitles = topLevelTitles(menuBar());
    PlatformMenuClient client(appMessenger);
    std::vector<qint64> selected;
    QObject::connect(&client, &PlatformMenuClient::itemSelected, [&](qint64 id) { selected.push_back(id); });

    // The ids differ across both menus (11, 12, 21), so an id that comes back names one item. The
    // last argument of "Backups…" makes it disabled.
    const bool shown = test::publishMenus(client, {
        PlatformMenuItem::submenu(QStringLiteral("Project"),
                                  {PlatformMenuItem::command(11, QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S)),
                                   PlatformMenuItem::divider(),
                                   PlatformMenuItem::command(12, QStringLiteral("Backups…"), {}, false)}),
        PlatformMenuItem::submenu(QStringLiteral("View"), {PlatformMenuItem::command(21, QStringLiteral("Editor"))}),
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(delegate->platformMenus()->showsAppMenus());
    // Must hold before going on: the lines below index the bar at 0 and 1.
    ASSERT_EQ(topLevelTitles(menuBar()), (QStringList{QStringLiteral("Project"), QStringLiteral("View")}));

    QMenu *project = menuBar()->actions().at(0)->menu();
    ASSERT_NE(project, nullptr);
    // The divider counts as an action, so "Backups…" sits at index 2, not 1.
    ASSERT_EQ(project->actions().size(), 3);
    EXPECT_EQ(project->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(project->actions().at(1)->isSeparator());
    EXPECT_FALSE(project->actions().at(2)->isEnabled());

    project->actions().at(0)->trigger();
    menuBar()->actions().at(1)->menu()->actions().at(0)->trigger();
    // The choices come back through the channel, so they are waited for. The vector keeps their
    // order: 11 from Project, then 21 from View.
    ASSERT_TRUE(test::waitUntil([&] { return selected.size() == 2; }));
    EXPECT_EQ(selected, (std::vector<qint64>{11, 21}));

    // The host's menus follow the language while hidden and come back in it.
    AppEnd documents(DocumentChannelClient::channelName, appMessenger);
    documents.call(QStringLiteral("setMenuLanguage"), QStringLiteral("ru"));
    // The language call must leave the App's titles alone while they are shown; its effect appears
    // only once the bar is withdrawn.
    EXPECT_EQ(topLevelTitles(menuBar()), (QStringList{QStringLiteral("Project"), QStringLiteral("View")}));

    // A new model replaces the old one; an empty one gives the host its menus back.
    EXPECT_TRUE(test::publishMenus(client, {PlatformMenuItem::submenu(QStringLiteral("Only"), {})}));
    // A menu without items is still a model with one entry, so the App's bar stays. Only a list
    // with no menus at all withdraws it.
    EXPECT_EQ(topLevelTitles(menuBar()), QStringList{QStringLiteral("Only")});
    EXPECT_TRUE(test::publishMenus(client, {}));
    // Publishing answers true for the withdrawal too, so this flag is what tells the two states
    // apart.
    EXPECT_FALSE(delegate->platformMenus()->showsAppMenus());
    EXPECT_EQ(topLevelTitles(menuBar()),
              (QStringList{QStringLiteral("Zembra"), QStringLiteral("Файл"), QStringLiteral("Правка"),
                           QStringLiteral("Вид"), QStringLiteral("Окно")}));
    // The titles read at the start are in the launch language, so only their number can be
    // compared with the five Russian ones.
    EXPECT_EQ(hostTitles.size(), 5);
}

// Goes through a bare MethodChannel, because the client takes only lists of PlatformMenuItem and
// could not send a plain string as the menu.
TEST_F(HostTest, AMalformedMenuBarIsRefusedAndChangesNothing)
{
    delegate->launch({});
    const QStringList hostTitles = topLevelTitles(menuBar());
    MethodChannel raw(PlatformMenuClient::channelName, appMessenger);
    std::optional<MethodResponse> answer;
    raw.invokeMethod(QStringLiteral("setMenus"), QStringLiteral("File"), [&](const MethodResponse &r) { answer = r; });
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, MethodResponse::Status::error);
    EXPECT_EQ(answer->errorCode, QStringLiteral("invalid-menu"));
    EXPECT_EQ(topLevelTitles(menuBar()), hostTitles);

    // Without the reset the next wait would end at once on the first answer, and the status read
    // would be the old error.
    answer.reset();
    raw.invokeMethod(QStringLiteral("somethingElse"), {}, [&](const MethodResponse &r) { answer = r; });
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, MethodResponse::Status::notImplemented);
}

// The App's bar keeps the host's own items: they show with the host's
// labels and act as the host's items do; an unknown role is left out, and
// withdrawing the bar leaves the host's items in its own menus.
TEST_F(HostTest, ThePublishedMenuBarCarriesTheHostsOwnItemsByRole)
{
    delegate->launch({});
    // Kept as a pointer, so that the checks below can ask for the same object and not just the
    // same label.
    QAction *quit = delegate->applicationMenu()->actions().constLast();
    PlatformMenuClient client(appMessenger);
    ASSERT_TRUE(test::publishMenus(client, {
        PlatformMenuItem::submenu(QStringLiteral("Zembra"),
                                  {PlatformMenuItem::platform(QStringLiteral("about")), PlatformMenuItem::divider(),
                                   PlatformMenuItem::command(1, QStringLiteral("Settings…")),
                                   PlatformMenuItem::platform(QStringLiteral("services")),
                                   PlatformMenuItem::platform(QStringLiteral("quit"))}),
        PlatformMenuItem::submenu(QStringLiteral("Window"), {PlatformMenuItem::platform(QStringLiteral("minimize")),
                                                              PlatformMenuItem::platform(QStringLiteral("zoom"))}),
    }));
    QMenu *application = menuBar()->actions().at(0)->menu();
    ASSERT_NE(application, nullptr);
    // Five entries are published and four are expected: "services" gives no action, and "-" stands
    // for the divider.
    QStringList labels;
    for (QAction *item : application->actions())
        labels << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("About Zembra"), QStringLiteral("-"), QStringLiteral("Settings…"),
                                   QStringLiteral("Quit Zembra")}));
    // The host's own action is placed in the App's menu, not a copy, so its shortcut comes with
    // it.
    EXPECT_EQ(application->actions().constLast(), quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(menuBar()->actions().at(1)->menu()->actions().size(), 2);

    EXPECT_TRUE(test::publishMenus(client, {}));
    // One action sits in two menus here; taking down the App's menu must not delete it.
    EXPECT_TRUE(delegate->applicationMenu()->actions().contains(quit));
}

// A model of the same shape (the App's labels in another language, an item
// enabled now) relabels the menus shown, so a menu the user holds open stays
// open; a model of another shape replaces them.
TEST_F(HostTest, AModelOfTheSameShapeRelabelsTheMenusShownInPlace)
{
    delegate->launch({});
    PlatformMenuClient client(appMessenger);
    // Fixes the shape and leaves labels, the enabled state and the shortcut of Save to the caller,
    // so two calls differ only in what can be changed in place.
    const auto model = [](const QString &file, const QString &save, bool canSave, const QString &exports) {
        return std::vector<PlatformMenuItem>{
            PlatformMenuItem::submenu(QStringLiteral("Zembra"), {PlatformMenuItem::platform(QStringLiteral("about")),
                                                                  PlatformMenuItem::platform(QStringLiteral("nothing"))}),
            PlatformMenuItem::submenu(
                file, {PlatformMenuItem::command(1, save, canSave ? QKeySequence(Qt::CTRL | Qt::Key_S) : QKeySequence(),
                                                 canSave),
                       PlatformMenuItem::divider(),
                       PlatformMenuItem::submenu(exports, {PlatformMenuItem::command(2, QStringLiteral("PDF…"))})}),
        };
    };
    ASSERT_TRUE(test::publishMenus(client, model(QStringLiteral("File"), QStringLiteral("Save"), false,
                                                 QStringLiteral("Export"))));
    // QPointer turns null when its object is destroyed, which shows whether a menu was kept or
    // made anew.
    QPointer<QMenu> file = menuBar()->actions().at(1)->menu();
    ASSERT_TRUE(file);
    QPointer<QMenu> exports = file->actions().at(2)->menu();
    QPointer<QAction> save = file->actions().at(0);
    ASSERT_TRUE(exports);
    EXPECT_FALSE(save->isEnabled());

    ASSERT_TRUE(test::publishMenus(client, model(QStringLiteral("Файл"), QStringLiteral("Сохранить"), true,
                                                 QStringLiteral("Экспорт"))));
    // Objects given to deleteLater go only when this event is handled. Without the flush, replaced
    // menus could still look alive and the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(file && exports && save);
    // Being alive is not enough: the bar must still show this very menu.
    EXPECT_EQ(menuBar()->actions().at(1)->menu(), file.data());
    EXPECT_EQ(menuBar()->actions().at(1)->text(), QStringLiteral("Файл"));
    EXPECT_EQ(exports->title(), QStringLiteral("Экспорт"));
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    // One more item: the menus are made anew.
    std::vector<PlatformMenuItem> grown = model(QStringLiteral("File"), QStringLiteral("Save"), true,
                                                QStringLiteral("Export"));
    // The bar grows from two menus to three, which alone makes the shape another; a change of
    // labels did not.
    grown.push_back(PlatformMenuItem::submenu(QStringLiteral("Help"), {}));
    ASSERT_TRUE(test::publishMenus(client, grown));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(file);
    QStringList titles;
    for (QAction *item : menuBar()->actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Zembra"), QStringLiteral("File"), QStringLiteral("Help")}));
}

// Needs no fixture: nothing is set up to answer on this messenger, and publishing must still come
// back, with false.
TEST(PlatformMenuClientWithoutHost, ReportsTheMenuBarAsNotShown)
{
    ChannelMessenger alone;
    PlatformMenuClient client(&alone);
    EXPECT_FALSE(test::publishMenus(client, {PlatformMenuItem::submenu(QStringLiteral("File"), {})}));
}

} // namespace
} // namespace zembra
