#include "app/app_entry.h"
#include "app/start_task.h"
#include "platform/channel_messenger.h"
#include "platform/document_channel_client.h"
#include "platform/method_channel.h"
#include "platform/method_codec.h"
#include "support/channel_round_trip.h"
#include "support/event_wait.h"
#include "support/warning_log.h"

#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zembra {
namespace {

using test::WarningLog;

// Ends on a later turn of the event loop, with an error or without.
QCoro::Task<> laterTask(bool *finished, const char *error)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    if (finished)
        *finished = true;
    if (error)
        throw std::runtime_error(error);
}

TEST(StartupTasks, ReportsATaskThatFailsAndNotOneThatEndsWell)
{
    WarningLog log;
    StartupTasks tasks;
    QStringList signalled;
    QObject::connect(&tasks, &StartupTasks::failed, [&](const QString &report) { signalled.append(report); });

    bool wellFinished = false;
    tasks.start(laterTask(&wellFinished, nullptr), QStringLiteral("Doing well"));
    ASSERT_TRUE(test::waitUntil([&] { return wellFinished; }));
    // Started after the good one ended: once it is reported, the good one had
    // every chance to be reported too.
    tasks.start(laterTask(nullptr, "the disk is gone"), QStringLiteral("Reading the disk"));
    ASSERT_TRUE(test::waitUntil([&] { return !tasks.failures().isEmpty(); }));

    const QStringList expected{QStringLiteral("Reading the disk failed: the disk is gone")};
    EXPECT_EQ(tasks.failures(), expected);
    EXPECT_EQ(signalled, expected);
    EXPECT_EQ(log.warnings, expected);
}

TEST(StartupTasks, ReportsAnErrorThrownBeforeTheFirstSuspension)
{
    StartupTasks tasks;
    auto failAtOnce = []() -> QCoro::Task<> {
        throw std::logic_error("broken at once");
        co_return;
    };
    tasks.start(failAtOnce(), QStringLiteral("Starting"));
    ASSERT_TRUE(test::waitUntil([&] { return !tasks.failures().isEmpty(); }));
    EXPECT_EQ(tasks.failures(), QStringList{QStringLiteral("Starting failed: broken at once")});
}

// The App's first call on the document channel: an unreadable answer of the
// host is reported, not dropped.
TEST(AppStart, AFailingFirstChannelCallIsReported)
{
    ChannelMessenger hostSide;
    ChannelMessenger appSide;
    ChannelMessenger::link(hostSide, appSide);
    // The launch file is asked for once. Other calls follow once the root has
    // started (the menu language), as soon as the failure or a little later.
    int asked = 0;
    hostSide.setMessageHandler(DocumentChannelClient::channelName,
                               [&](const QByteArray &message, ChannelMessenger::Reply reply) {
                                   if (method_codec::decodeCall(message).method == QLatin1String("takeInitialFile"))
                                       ++asked;
                                   reply(QByteArray("??"));
                               });
    WarningLog log;
    QWidget window;
    QWidget *root = startZembraApp(&window, &appSide, nullptr);
    auto *startup = root->findChild<StartupTasks *>();
    ASSERT_NE(startup, nullptr);

    ASSERT_TRUE(test::waitUntil([&] { return !startup->failures().isEmpty(); }));
    EXPECT_EQ(asked, 1);
    const QString expected = QStringLiteral(
        "Asking the host for the launch file failed: The host's answer on the document channel is not readable.");
    EXPECT_EQ(startup->failures(), QStringList{expected});
    EXPECT_TRUE(log.warnings.contains(expected));
}

// An error answer of the host is a request not carried out, not a failure.
TEST(AppStart, AnErrorAnswerToTheFirstCallIsNoFailure)
{
    ChannelMessenger hostSide;
    ChannelMessenger appSide;
    ChannelMessenger::link(hostSide, appSide);
    MethodChannel host(DocumentChannelClient::channelName, &hostSide);
    QStringList calls;
    host.setMethodCallHandler([&](const MethodCall &call) {
        calls.append(call.method);
        return MethodResult::error(QStringLiteral("refused"));
    });
    QWidget window;
    QWidget *root = startZembraApp(&window, &appSide, nullptr);
    auto *startup = root->findChild<StartupTasks *>();
    auto *client = root->findChild<DocumentChannelClient *>();
    ASSERT_NE(startup, nullptr);
    ASSERT_NE(client, nullptr);

    // The root starts once the launch request is answered, and then tells
    // the host its menu language: the request was answered by then.
    ASSERT_TRUE(test::waitUntil([&] { return calls.contains(QStringLiteral("setMenuLanguage")); }));
    test::roundTrip(&appSide);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("takeInitialFile"), QStringLiteral("setMenuLanguage")}));
    EXPECT_TRUE(startup->failures().isEmpty());
    EXPECT_FALSE(client->projectPath().has_value());
}

} // namespace
} // namespace zembra
