/*
 * Drives method calls over two linked messengers in one process, one standing for the host and one
 * for the app. A call made on an app channel travels as bytes to the host channel of the same
 * name, whose handler produces the result that comes back as a MethodResponse. Nothing is
 * delivered until the event loop runs, so the tests wait on a condition after each call. Some
 * tests bypass MethodChannel on the host side and set a raw message handler, to answer with bad
 * bytes, to throw, or to hold an answer back.
 */
#include "platform/channel_messenger.h"
#include "platform/method_channel.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zembra {
namespace {

using Status = MethodResponse::Status;

class MethodChannelTest : public ::testing::Test
{
protected:
    // Both ends are linked before a test body runs, so a test only has to create its channels on
    // them.
    MethodChannelTest() { ChannelMessenger::link(hostSide, appSide); }

    // Makes an asynchronous call look synchronous by running the event loop until the callback has
    // stored a response. If none arrives, the expectation fails and a default response is
    // returned, so the caller's own checks still run.
    MethodResponse callAndWait(MethodChannel &channel, const QString &method, const QVariant &argument = {})
    {
        std::optional<MethodResponse> response;
        channel.invokeMethod(method, argument, [&](const MethodResponse &r) { response = r; });
        EXPECT_TRUE(test::waitUntil([&] { return response.has_value(); }));
        return response.value_or(MethodResponse{});
    }

    ChannelMessenger hostSide;
    ChannelMessenger appSide;
};

TEST_F(MethodChannelTest, AnswersCarryTheHandlersResult)
{
    MethodChannel host(QStringLiteral("test/channel"), &hostSide);
    host.setMethodCallHandler([](const MethodCall &call) {
        if (call.method == QLatin1String("echo"))
            return MethodResult::success(call.arguments);
        if (call.method == QLatin1String("fail"))
            return MethodResult::error(QStringLiteral("bad-argument"), QStringLiteral("why"), 7);
        // The exception stands for a handler that breaks. The caller gets an ordinary error answer
        // with the code "internal-error", as checked below.
        if (call.method == QLatin1String("throw"))
            throw std::runtime_error("broken");
        return MethodResult::notImplemented();
    });
    MethodChannel app(QStringLiteral("test/channel"), &appSide);

    const MethodResponse echoed = callAndWait(app, QStringLiteral("echo"), QVariantMap{{QStringLiteral("k"), 1.5}});
    EXPECT_EQ(echoed.status, Status::success);
    EXPECT_EQ(echoed.value, QVariant(QVariantMap{{QStringLiteral("k"), 1.5}}));

    const MethodResponse failed = callAndWait(app, QStringLiteral("fail"));
    EXPECT_EQ(failed.status, Status::error);
    EXPECT_EQ(failed.errorCode, QStringLiteral("bad-argument"));
    EXPECT_EQ(failed.errorMessage, QStringLiteral("why"));
    // The handler gave a plain int 7. Integers come back from the codec as 64-bit values, hence
    // the qlonglong here.
    EXPECT_EQ(failed.errorDetails, QVariant(qlonglong(7)));

    const MethodResponse thrown = callAndWait(app, QStringLiteral("throw"));
    EXPECT_EQ(thrown.status, Status::error);
    EXPECT_EQ(thrown.errorCode, QStringLiteral("internal-error"));

    EXPECT_EQ(callAndWait(app, QStringLiteral("unknown")).status, Status::notImplemented);
}

// "Not implemented" (the other side knows the channel but not the method) and
// "no handler" (nobody serves the channel) must stay apart.
TEST_F(MethodChannelTest, TellsNoHandlerFromNotImplemented)
{
    MethodChannel app(QStringLiteral("test/channel"), &appSide);
    EXPECT_EQ(callAndWait(app, QStringLiteral("anything")).status, Status::noHandler);

    {
        // The inner scope ends the host channel's life while the app channel lives on, so the same
        // app channel sees three states in turn: no handler, a handler that declines, and no
        // handler again.
        MethodChannel host(QStringLiteral("test/channel"), &hostSide);
        host.setMethodCallHandler([](const MethodCall &) { return MethodResult::notImplemented(); });
        EXPECT_EQ(callAndWait(app, QStringLiteral("anything")).status, Status::notImplemented);
    }
    // A destroyed channel takes its handler with it.
    EXPECT_EQ(callAndWait(app, QStringLiteral("anything")).status, Status::noHandler);

    // This messenger is never linked to another one, so there is no other side that could serve
    // the channel. The caller is still answered instead of waiting forever.
    ChannelMessenger alone;
    MethodChannel lonely(QStringLiteral("test/channel"), &alone);
    EXPECT_EQ(callAndWait(lonely, QStringLiteral("anything")).status, Status::noHandler);

    MethodChannel withoutMessenger(QStringLiteral("test/channel"), nullptr);
    EXPECT_EQ(callAndWait(withoutMessenger, QStringLiteral("anything")).status, Status::noHandler);
}

TEST_F(MethodChannelTest, DeliversOnLaterTurnsOfTheEventLoop)
{
    int handled = 0;
    MethodChannel host(QStringLiteral("test/channel"), &hostSide);
    host.setMethodCallHandler([&](const MethodCall &) {
        ++handled;
        return MethodResult::success();
    });
    MethodChannel app(QStringLiteral("test/channel"), &appSide);

    bool answered = false;
    app.invokeMethod(QStringLiteral("ping"), {}, [&](const MethodResponse &) { answered = true; });
    // The event loop has not run since invokeMethod, so neither side may have acted yet. A handler
    // called directly from within invokeMethod would make this count 1 already.
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(answered);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_EQ(handled, 1);

    // Fire and forget reaches the handler too.
    app.invokeMethod(QStringLiteral("ping"));
    // Without a callback there is no answer to wait for, so the handler's count is watched
    // instead: it goes from 1 to 2.
    ASSERT_TRUE(test::waitUntil([&] { return handled == 2; }));
}

TEST_F(MethodChannelTest, ReportsUnreadableRepliesAndCalls)
{
    hostSide.setMessageHandler(QStringLiteral("test/raw"), [](const QByteArray &, ChannelMessenger::Reply reply) {
        // These two bytes cannot be decoded as a result. The caller sees invalidReply, which keeps
        // a garbled answer apart from an error the handler chose to send.
        reply(QByteArray("\xff\xfe", 2));
    });
    MethodChannel app(QStringLiteral("test/raw"), &appSide);
    EXPECT_EQ(callAndWait(app, QStringLiteral("x")).status, Status::invalidReply);

    // Bytes that are no call get an error answer, not silence.
    MethodChannel host(QStringLiteral("test/channel"), &hostSide);
    host.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    std::optional<QByteArray> reply;
    // Sending through the messenger directly skips the encoding a MethodChannel would do, so the
    // host channel really receives bytes that are no call.
    appSide.send(QStringLiteral("test/channel"), QByteArray("junk"), [&](std::optional<QByteArray> bytes) {
        // A missing reply is stored as the bytes "none", so the wait ends in that case too. An
        // empty array would not do as the marker, because empty bytes mean "not implemented".
        reply = bytes.value_or(QByteArray("none"));
    });
    ASSERT_TRUE(test::waitUntil([&] { return reply.has_value(); }));
    const MethodResult result = method_codec::decodeResult(*reply);
    EXPECT_EQ(result.kind, MethodResult::Kind::error);
    EXPECT_EQ(result.errorCode, QStringLiteral("malformed-call"));
}

// Answers and deliveries run from the event loop: whatever the code on either
// side throws stays there, and the caller still learns the outcome.
TEST_F(MethodChannelTest, NoExceptionReachesTheEventLoop)
{
    MethodChannel host(QStringLiteral("test/channel"), &hostSide);
    host.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    // This handler throws without ever using its reply. The caller must not be left waiting: it is
    // told noHandler, as the last check expects.
    hostSide.setMessageHandler(QStringLiteral("test/raw"), [](const QByteArray &, ChannelMessenger::Reply) {
        throw std::runtime_error("broken before answering");
    });
    MethodChannel app(QStringLiteral("test/channel"), &appSide);
    MethodChannel raw(QStringLiteral("test/raw"), &appSide);
    MethodChannel withoutMessenger(QStringLiteral("test/channel"), nullptr);

    int answered = 0;
    auto throwing = [&](const MethodResponse &) {
        // Counted before the throw, so the count shows that the callback was entered. It must
        // reach 2: once for the answer from the host and once for the channel that has no
        // messenger.
        ++answered;
        throw std::runtime_error("broken callback");
    };
    app.invokeMethod(QStringLiteral("ping"), {}, throwing);
    withoutMessenger.invokeMethod(QStringLiteral("ping"), {}, throwing);
    std::optional<MethodResponse> rawAnswer;
    raw.invokeMethod(QStringLiteral("ping"), {}, [&](const MethodResponse &r) { rawAnswer = r; });

    // Waiting runs the event loop, so an exception that escaped from a handler or a callback would
    // surface here.
    EXPECT_NO_THROW(EXPECT_TRUE(test::waitUntil([&] { return answered == 2 && rawAnswer.has_value(); })));
    EXPECT_EQ(rawAnswer->status, Status::noHandler);
}

// An answer that arrives after its channel was destroyed reaches nobody: the
// callback belongs to the channel's owner, which is gone too.
TEST_F(MethodChannelTest, AnAnswerForADestroyedChannelIsDropped)
{
    // The other side holds on to the call and answers only when told.
    ChannelMessenger::Reply heldReply;
    // The reply is copied out of the handler and stays usable after the handler has returned,
    // which lets the test choose the moment of the answer.
    hostSide.setMessageHandler(QStringLiteral("test/channel"),
                               [&](const QByteArray &, ChannelMessenger::Reply reply) { heldReply = reply; });
    bool answered = false;
    auto app = std::make_unique<MethodChannel>(QStringLiteral("test/channel"), &appSide);
    app->invokeMethod(QStringLiteral("ping"), {}, [&](const MethodResponse &) { answered = true; });
    ASSERT_TRUE(test::waitUntil([&] { return bool(heldReply); }));

    // The order matters: the call has reached the host, then the channel goes, and only then is
    // the answer sent. Answering first would test an ordinary delivery.
    app.reset();
    heldReply(method_codec::encodeResult(MethodResult::success()));
    // A call sent afterwards is answered after the held answer was handed on.
    MethodChannel other(QStringLiteral("test/other"), &hostSide);
    other.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
    MethodChannel later(QStringLiteral("test/other"), &appSide);
    EXPECT_EQ(callAndWait(later, QStringLiteral("ping")).status, Status::success);
    EXPECT_FALSE(answered);
}

// The channel is taken by reference and used after the coroutine starts, so it has to outlive the
// task. The test below keeps it in scope until the task has ended.
QCoro::Task<MethodResponse> callFromCoroutine(MethodChannel &channel)
{
    co_return co_await channel.call(QStringLiteral("echo"), QStringLiteral("hello"));
}

TEST_F(MethodChannelTest, CanBeAwaitedInACoroutine)
{
    MethodChannel host(QStringLiteral("test/channel"), &hostSide);
    host.setMethodCallHandler([](const MethodCall &call) { return MethodResult::success(call.arguments); });
    MethodChannel app(QStringLiteral("test/channel"), &appSide);

    const MethodResponse response = test::awaitTask(callFromCoroutine(app));
    EXPECT_EQ(response.status, Status::success);
    EXPECT_EQ(response.value, QVariant(QStringLiteral("hello")));
}

} // namespace
} // namespace zembra
