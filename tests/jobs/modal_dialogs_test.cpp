// Waiting out the dialogs the user has open: a waiter goes on once the last
// dialog or popup menu is closed and its loop has returned, one waiter a
// turn, and learns when what it works for went meanwhile.
#include "jobs/modal_dialogs.h"

#include "support/event_wait.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace zembra;
using namespace zembra::test;
using namespace Qt::StringLiterals;

namespace {

// Runs a dialog whose loop runs `inside`, then closes it; logs its end.
void runDialog(QStringList &log, const QString &name, const std::function<void()> &inside = {})
{
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        if (inside)
            inside();
        log << name + u" closing"_s;
        dialog.reject();
    });
    dialog.exec();
    log << name + u" returned"_s;
}

QCoro::Task<> waitThenLog(QObject *context, QStringList *log, QString name)
{
    const bool alive = co_await noModalLoop(context);
    *log << name + (alive ? u" went on"_s : u" was dropped"_s);
}

} // namespace

TEST(ModalDialogs, AWaiterGoesOnOnlyOnceTheDialogHasClosedAndItsLoopReturned)
{
    QStringList log;
    QObject owner;
    EXPECT_FALSE(modalLoopRunning());
    runDialog(log, u"dialog"_s, [&] {
        EXPECT_TRUE(modalDialogRunning());
        whenNoModalLoop(&owner, [&](bool alive) { log << (alive ? u"waiter went on"_s : u"waiter dropped"_s); });
        QCoro::Task<> task = waitThenLog(&owner, &log, u"coroutine"_s);
        settle();
        log << u"still open"_s;
    });
    ASSERT_TRUE(waitUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log, (QStringList{u"still open"_s, u"dialog closing"_s, u"dialog returned"_s, u"waiter went on"_s,
                                u"coroutine went on"_s}));

    // With no dialog the coroutine goes on at once.
    log.clear();
    QCoro::Task<> task = waitThenLog(&owner, &log, u"at once"_s);
    EXPECT_EQ(log, QStringList{u"at once went on"_s});
}

// The first waiter opens a dialog of its own: the second waits until that
// one is closed too. A waiter whose owner went is told so, dialog or not.
TEST(ModalDialogs, WaitersGoOnOneATurnAndLearnWhenTheirOwnerWent)
{
    QStringList log;
    auto gone = std::make_unique<QObject>();
    runDialog(log, u"first"_s, [&] {
        whenNoModalLoop(nullptr, [&](bool) { runDialog(log, u"second"_s); });
        whenNoModalLoop(nullptr, [&](bool) { log << u"last waiter"_s; });
        QCoro::Task<> task = waitThenLog(gone.get(), &log, u"owned"_s);
        gone.reset();
        ASSERT_TRUE(waitUntil([&] { return log.contains(u"owned was dropped"_s); }));
    });
    ASSERT_TRUE(waitUntil([&] { return log.contains(u"last waiter"_s); }));
    EXPECT_EQ(log, (QStringList{u"owned was dropped"_s, u"first closing"_s, u"first returned"_s, u"second closing"_s,
                                u"second returned"_s, u"last waiter"_s}));
}
