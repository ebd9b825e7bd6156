// The window's commands under a dialog or a popup menu: a command from the
// menus, a shortcut or the host is dropped while a modal dialog or a popup
// menu runs its loop, as a click on the window behind it is; the edit
// actions, which act on the focused field, run.
#include "session/command_registry.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zembra;
using namespace Qt::StringLiterals;

TEST(CommandRegistry, UnderADialogOrAPopupMenuOnlyTheCommandsThatActInDialogsRun)
{
    // Each runs `inside` within a loop of its own and closes it afterwards.
    const struct {
        const char *name;
        std::function<void(const std::function<void()> &inside)> run;
    } loops[] = {
        {"a modal dialog",
         [](const std::function<void()> &inside) {
             QDialog dialog;
             QTimer::singleShot(0, &dialog, [&] {
                 inside();
                 dialog.reject();
             });
             dialog.exec();
         }},
        {"a popup menu",
         [](const std::function<void()> &inside) {
             QMenu menu;
             menu.addAction(u"Entry"_s);
             QTimer::singleShot(0, &menu, [&] {
                 inside();
                 menu.close();
             });
             menu.exec(QPoint(10, 10));
         }},
    };
    for (const auto &loop : loops) {
        SCOPED_TRACE(loop.name);
        CommandRegistry commands;
        QStringList ran;
        commands.add(u"openDemoBooks"_s, u"Open Demo Books…"_s, [&] { ran << u"open"_s; });
        commands.add(u"paste"_s, u"Paste"_s, [&] { ran << u"paste"_s; });
        commands.setRunsInDialogs(u"paste"_s);

        bool ranInside = false;
        loop.run([&] {
            EXPECT_TRUE(commands.run(u"openDemoBooks"_s)) << "a dropped command is not an unknown one";
            commands.find(u"openDemoBooks"_s)->trigger();
            commands.callback(u"openDemoBooks"_s)();
            EXPECT_TRUE(commands.run(u"paste"_s));
            EXPECT_FALSE(commands.run(u"unknown"_s));
            ranInside = true;
        });
        EXPECT_TRUE(ranInside);
        EXPECT_EQ(ran, QStringList{u"paste"_s});

        ran.clear();
        EXPECT_TRUE(commands.run(u"openDemoBooks"_s));
        commands.find(u"openDemoBooks"_s)->trigger();
        EXPECT_EQ(ran, (QStringList{u"open"_s, u"open"_s}));
    }
}

// A popup menu closes before the entry chosen in it runs: the command of a
// menu entry runs, whether clicked or chosen with the keyboard.
TEST(CommandRegistry, AnEntryChosenInAPopupMenuRunsItsCommand)
{
    const struct {
        const char *name;
        std::function<void(QMenu &, QAction *)> choose;
    } ways[] = {
        {"click", [](QMenu &menu, QAction *entry) {
             QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
         }},
        {"Enter", [](QMenu &menu, QAction *entry) {
             menu.setActiveAction(entry);
             QTest::keyClick(&menu, Qt::Key_Return);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        CommandRegistry commands;
        int ran = 0;
        QAction *open = commands.add(u"openDemoBooks"_s, u"Open Demo Books…"_s, [&] { ++ran; });
        QMenu menu;
        menu.addAction(open);
        bool chosen = false;
        QTimer::singleShot(0, &menu, [&] {
            way.choose(menu, open);
            chosen = true;
            // A choice that left the menu open fails below; the test goes on.
            if (menu.isVisible())
                menu.close();
        });
        menu.exec(QPoint(10, 10));
        EXPECT_TRUE(chosen);
        EXPECT_EQ(ran, 1);
    }
}
