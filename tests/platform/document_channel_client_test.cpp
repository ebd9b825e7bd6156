/*
 * Checks both directions of the document channel by joining a DocumentChannelClient to a scripted
 * host over two linked messengers. Calls from the host, openFile and menuCommand, go in through
 * FakeHost::send and come out as the client's path, command, serials and changed signal. Calls
 * from the client land in the host's record, which the tests read back. The client's menu and edit
 * calls give nothing to wait on, so a test::roundTrip has to follow them before the record is
 * read. The last test runs the client with nobody at the other end.
 */
#include "data/util/errors.h"
#include "platform/channel_messenger.h"
#include "platform/document_channel_client.h"
#include "platform/method_channel.h"
#include "support/channel_round_trip.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace zembra {
namespace {

// A stand-in for the host's end of the document channel: it records every
// call and answers with what the test sets.
class FakeHost
{
public:
    explicit FakeHost(ChannelMessenger *messenger)
        : channel(DocumentChannelClient::channelName, messenger)
    {
        // The handler captures this, so a FakeHost must stay at one address while calls can
        // arrive. Recording comes before answering, so a call that is refused is still counted.
        channel.setMethodCallHandler([this](const MethodCall &call) {
            calls.append(call);
            // Looked up on each call, so a test may set onCall after construction. Left empty,
            // each call is answered with a null success, which for takeInitialFile means no launch
            // path.
            if (onCall)
                return onCall(call);
            return MethodResult::success();
        });
    }

    // Sends a call to the App and waits for its answer.
    MethodResponse send(const QString &method, const QVariant &argument)
    {
        // Empty until the callback runs, which tells "not answered yet" from an answer that
        // carries null.
        std::optional<MethodResponse> response;
        channel.invokeMethod(method, argument, [&](const MethodResponse &r) { response = r; });
        EXPECT_TRUE(test::waitUntil([&] { return response.has_value(); }));
        // If the wait ran out, the expectation above has already failed the test; the default
        // response lets the caller go on instead of throwing on an empty optional.
        return response.value_or(MethodResponse{});
    }

    // Keeps the order of arrival, so tests can index the result as first sent, second sent.
    QList<MethodCall> callsOf(const QString &method) const
    {
        QList<MethodCall> matching;
        for (const MethodCall &call : calls) {
            if (call.method == method)
                matching.append(call);
        }
        return matching;
    }

    MethodChannel channel;
    QList<MethodCall> calls;
    std::function<MethodResult(const MethodCall &)> onCall;
};

class DocumentChannelClientTest : public ::testing::Test
{
protected:
    // Linked before a test body runs, so a host or client made there can reach its peer at once.
    DocumentChannelClientTest() { ChannelMessenger::link(hostSide, appSide); }

    // Held by the fixture so that both ends outlive the hosts and clients, which the tests create
    // as locals on top of them.
    ChannelMessenger hostSide;
    ChannelMessenger appSide;
};

TEST_F(DocumentChannelClientTest, TakesTheLaunchPathTrimmedAndNotifiesOnce)
{
    FakeHost host(&hostSide);
    host.onCall = [](const MethodCall &call) {
        return call.method == QLatin1String("takeInitialFile")
                   ? MethodResult::success(QStringLiteral("  /books/Novel.zembra\n"))
                   : MethodResult::success();
    };
    DocumentChannelClient client(&appSide);
    int changed = 0;
    // Connected before initialize, because the notification under test is raised while the launch
    // answer is taken in.
    QObject::connect(&client, &DocumentChannelClient::changed, [&] { ++changed; });

    test::awaitTask(client.initialize());

    EXPECT_EQ(client.projectPath(), QStringLiteral("/books/Novel.zembra"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(host.callsOf(QStringLiteral("takeInitialFile")).size(), 1);
}

// The handler for the host's calls is in place before the launch path is
// asked for, so a file the host sends meanwhile is not lost.
TEST_F(DocumentChannelClientTest, ListensBeforeAskingForTheLaunchPath)
{
    FakeHost host(&hostSide);
    std::optional<MethodResponse> openFileAnswer;
    host.onCall = [&](const MethodCall &call) {
        if (call.method == QLatin1String("takeInitialFile")) {
            // Sent from inside the launch request's handler, so it leaves before that request has
            // its own answer.
            host.channel.invokeMethod(QStringLiteral("openFile"), QStringLiteral("/later.zembra"),
                                      [&](const MethodResponse &r) { openFileAnswer = r; });
        }
        return MethodResult::success();
    };
    DocumentChannelClient client(&appSide);
    test::awaitTask(client.initialize());
    // The end of initialize does not show that openFile was answered too, so that answer is
    // awaited separately.
    ASSERT_TRUE(test::waitUntil([&] { return openFileAnswer.has_value(); }));

    EXPECT_EQ(openFileAnswer->status, MethodResponse::Status::success);
    // The launch request was answered with null, and that must not wipe the path that openFile
    // brought.
    EXPECT_EQ(client.projectPath(), QStringLiteral("/later.zembra"));
}

TEST_F(DocumentChannelClientTest, LaunchWithoutAPathLeavesNone)
{
    // Each row is one way of getting no usable path. The blank row includes a no-break space, so
    // trimming has to cover more than ASCII spaces.
    const struct {
        const char *name;
        MethodResult answer;
    } cases[] = {
        {"null", MethodResult::success()},
        {"blank", MethodResult::success(QStringLiteral(" \t\u00a0"))},
        {"not a text", MethodResult::success(42)},
        {"error", MethodResult::error(QStringLiteral("some-error"))},
        {"not implemented", MethodResult::notImplemented()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(&hostSide);
        host.onCall = [&](const MethodCall &) { return c.answer; };
        DocumentChannelClient client(&appSide);
        int changed = 0;
        QObject::connect(&client, &DocumentChannelClient::changed, [&] { ++changed; });
        // An error or a missing implementation on the host's side counts as "no path" and must not
        // make initialize fail.
        EXPECT_NO_THROW(test::awaitTask(client.initialize()));
        EXPECT_FALSE(client.projectPath().has_value());
        EXPECT_EQ(changed, 0);
    }
}

TEST_F(DocumentChannelClientTest, AnUnreadableAnswerToTheLaunchRequestIsNotSwallowed)
{
    // Set on the messenger itself, below the method channel, so the reply is raw bytes that do not
    // decode as a method answer. A well-formed error answer, by contrast, is tolerated.
    hostSide.setMessageHandler(DocumentChannelClient::channelName,
                               [](const QByteArray &, ChannelMessenger::Reply reply) { reply(QByteArray("??")); });
    DocumentChannelClient client(&appSide);
    EXPECT_THROW(test::awaitTask(client.initialize()), FormatError);
}

TEST_F(DocumentChannelClientTest, OpenFileKeepsTheTrimmedPathAndCountsRepeatsButNotBlanks)
{
    FakeHost host(&hostSide);
    DocumentChannelClient client(&appSide);
    test::awaitTask(client.initialize());
    int changed = 0;
    QObject::connect(&client, &DocumentChannelClient::changed, [&] { ++changed; });

    // The rows run in order against one client, so the expected counts add up: 1, 2, then 2 for
    // the three ignored arguments, then 3.
    const struct {
        QVariant argument;
        QString expectedPath;
        int expectedNotifications;
    } steps[] = {
        {QStringLiteral("  /a/Book.zembra  "), QStringLiteral("/a/Book.zembra"), 1},
        {QStringLiteral("/a/Book.zembra"), QStringLiteral("/a/Book.zembra"), 2},   // same path: a new request
        {QStringLiteral(""), QStringLiteral("/a/Book.zembra"), 2},                 // empty: nothing
        {QStringLiteral(" \u3000 "), QStringLiteral("/a/Book.zembra"), 2},         // blank: nothing
        {QVariant(7), QStringLiteral("/a/Book.zembra"), 2},                         // not a text
        {QStringLiteral("/b/Other.zembra"), QStringLiteral("/b/Other.zembra"), 3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.argument.toString().toStdString());
        const MethodResponse answer = host.send(QStringLiteral("openFile"), step.argument);
        // Ignored arguments get the same null success as accepted ones; the host is not told the
        // difference.
        EXPECT_EQ(answer.status, MethodResponse::Status::success);
        EXPECT_FALSE(answer.value.isValid());
        EXPECT_EQ(client.projectPath(), step.expectedPath);
        EXPECT_EQ(changed, step.expectedNotifications);
        // The serial moves in step with the signal, which is how a repeated request for the same
        // path can be noticed.
        EXPECT_EQ(client.projectPathSerial(), step.expectedNotifications);
    }
}

TEST_F(DocumentChannelClientTest, MenuCommandsRaiseTheSerialEvenWhenRepeated)
{
    FakeHost host(&hostSide);
    DocumentChannelClient client(&appSide);
    test::awaitTask(client.initialize());
    int changed = 0;
    QObject::connect(&client, &DocumentChannelClient::changed, [&] { ++changed; });

    host.send(QStringLiteral("menuCommand"), QStringLiteral("exportPdf"));
    EXPECT_EQ(client.menuCommand(), MenuCommand::exportPdf);
    EXPECT_EQ(client.menuCommandSerial(), 1);

    // Other letter case, unknown names and non-texts change nothing.
    for (const QVariant &ignored : {QVariant(QStringLiteral("ExportPdf")), QVariant(QStringLiteral("print")),
                                    QVariant(QStringLiteral("")), QVariant(true)}) {
        // send waits for the answer, so each ignored command has been handled before the checks
        // below.
        host.send(QStringLiteral("menuCommand"), ignored);
    }
    EXPECT_EQ(client.menuCommand(), MenuCommand::exportPdf);
    EXPECT_EQ(client.menuCommandSerial(), 1);
    EXPECT_EQ(changed, 1);

    host.send(QStringLiteral("menuCommand"), QStringLiteral("save"));
    host.send(QStringLiteral("menuCommand"), QStringLiteral("save"));
    EXPECT_EQ(client.menuCommand(), MenuCommand::save);
    // One exportPdf and two saves make 3; the ignored names added nothing.
    EXPECT_EQ(client.menuCommandSerial(), 3);
    EXPECT_EQ(changed, 3);

    // Every command name is understood.
    for (size_t i = 0; i < enumCount<MenuCommand>(); ++i) {
        // The cast relies on the enumerators running from 0 without gaps.
        host.send(QStringLiteral("menuCommand"), enumName(MenuCommand(i)));
        EXPECT_EQ(client.menuCommand(), MenuCommand(i));
    }
    // A command does not touch the path, and unknown methods are answered with null.
    EXPECT_FALSE(client.projectPath().has_value());
    const MethodResponse unknown = host.send(QStringLiteral("somethingElse"), QStringLiteral("x"));
    EXPECT_EQ(unknown.status, MethodResponse::Status::success);
}

TEST_F(DocumentChannelClientTest, SendsTheMenuStateOnlyWhenItChanged)
{
    FakeHost host(&hostSide);
    DocumentChannelClient client(&appSide);

    // Three calls, two messages: the second repeats the first, and the third differs only in
    // canSave.
    client.setMenuState({.projectOpen = true, .canSave = false});
    client.setMenuState({.projectOpen = true, .canSave = false});
    client.setMenuState({.projectOpen = true, .canSave = true});
    test::roundTrip(&appSide);

    const QList<MethodCall> sent = host.callsOf(QStringLiteral("setMenuState"));
    ASSERT_EQ(sent.size(), 2);
    const QVariantMap first = sent[0].arguments.toMap();
    // QVariantMap sorts its keys, hence canSave first. Comparing the whole list also rules out
    // extra keys.
    EXPECT_EQ(first.keys(), (QStringList{QStringLiteral("canSave"), QStringLiteral("projectOpen")}));
    // Checks the stored type itself, so that a number 1 would not pass for true.
    EXPECT_EQ(first.value(QStringLiteral("projectOpen")).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(first.value(QStringLiteral("projectOpen")), QVariant(true));
    EXPECT_EQ(first.value(QStringLiteral("canSave")), QVariant(false));
    EXPECT_EQ(sent[1].arguments.toMap().value(QStringLiteral("canSave")), QVariant(true));
}

// A refused state is remembered as sent, so it is not sent again.
TEST_F(DocumentChannelClientTest, ErrorAnswersAreSwallowedAndTheStateStaysRecorded)
{
    FakeHost host(&hostSide);
    host.onCall = [](const MethodCall &call) { return MethodResult::error(QStringLiteral("refused-") + call.method); };
    DocumentChannelClient client(&appSide);

    // Both flags are false, yet the first call must still be sent: "nothing sent so far" differs
    // from "sent false".
    client.setMenuState({.projectOpen = false, .canSave = false});
    client.setMenuState({.projectOpen = false, .canSave = false});
    test::roundTrip(&appSide);
    EXPECT_EQ(host.callsOf(QStringLiteral("setMenuState")).size(), 1);
    EXPECT_EQ(client.lastSentProjectOpen(), false);
    EXPECT_EQ(client.lastSentCanSave(), false);

    client.setMenuLanguage(QStringLiteral("ru"));
    client.performEditAction(EditAction::paste);
    test::roundTrip(&appSide);
    // One menu state, one language and one edit action; the round trips do not show up in the
    // host's record.
    EXPECT_EQ(host.calls.size(), 3);
}

TEST_F(DocumentChannelClientTest, SendsLanguageCodesAndEditActionNames)
{
    FakeHost host(&hostSide);
    DocumentChannelClient client(&appSide);

    client.setMenuLanguage(QStringLiteral("de"));
    for (size_t i = 0; i < enumCount<EditAction>(); ++i)
        client.performEditAction(EditAction(i));
    test::roundTrip(&appSide);

    ASSERT_EQ(host.callsOf(QStringLiteral("setMenuLanguage")).size(), 1);
    EXPECT_EQ(host.callsOf(QStringLiteral("setMenuLanguage"))[0].arguments, QVariant(QStringLiteral("de")));
    QStringList actions;
    for (const MethodCall &call : host.callsOf(QStringLiteral("performEditAction")))
        actions.append(call.arguments.toString());
    // Pins the names on the wire and also the order of the enumerators, since the loop above walks
    // them by value.
    EXPECT_EQ(actions, (QStringList{QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("cut"),
                                    QStringLiteral("copy"), QStringLiteral("paste"), QStringLiteral("selectAll")}));
}

TEST(DocumentChannelClientWithoutHost, EverythingCompletesQuietly)
{
    ChannelMessenger alone;
    // Covers a messenger that was never linked to a peer as well as no messenger at all.
    for (ChannelMessenger *messenger : {&alone, static_cast<ChannelMessenger *>(nullptr)}) {
        DocumentChannelClient client(messenger);
        EXPECT_NO_THROW(test::awaitTask(client.initialize()));
        EXPECT_FALSE(client.projectPath().has_value());
        client.setMenuState({.projectOpen = true, .canSave = true});
        client.setMenuLanguage(QStringLiteral("en"));
        client.performEditAction(EditAction::undo);
        test::roundTrip(messenger);
        // The state is recorded as sent even though no host took it.
        EXPECT_EQ(client.lastSentCanSave(), true);
        EXPECT_EQ(client.menuCommandSerial(), 0);
    }
}

} // namespace
} // namespace zembra
