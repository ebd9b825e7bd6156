// The window's commands under a dialog: a command from the menus, a shortcut
// or the host is dropped while a modal dialog runs, as a click on the window
// behind it is; the edit actions, which act on the dialog's own field, run.
#include "session/command_registry.h"

#include <QAction>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zembra;
using namespace Qt::StringLiterals;

TEST(CommandRegistry, UnderADialogOnlyTheCommandsThatActInDialogsRun)
{
    CommandRegistry commands;
    QStringList ran;
    commands.add(u"openDemoBooks"_s, u"Open Demo Books…"_s, [&] { ran << u"open"_s; });
    commands.add(u"paste"_s, u"Paste"_s, [&] { ran << u"paste"_s; });
    commands.setRunsInDialogs(u"paste"_s);

    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(commands.run(u"openDemoBooks"_s)) << "a dropped command is not an unknown one";
        commands.find(u"openDemoBooks"_s)->trigger();
        commands.callback(u"openDemoBooks"_s)();
        EXPECT_TRUE(commands.run(u"paste"_s));
        EXPECT_FALSE(commands.run(u"unknown"_s));
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(ran, QStringList{u"paste"_s});

    ran.clear();
    EXPECT_TRUE(commands.run(u"openDemoBooks"_s));
    commands.find(u"openDemoBooks"_s)->trigger();
    EXPECT_EQ(ran, (QStringList{u"open"_s, u"open"_s}));
}
