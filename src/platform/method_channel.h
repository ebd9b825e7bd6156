#pragma once

#include "platform/method_codec.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>

namespace zembra {

class ChannelMessenger;

// What the caller of a method learns: the handler's result, or that no
// handler exists on the other side at all. "Not implemented" (a handler that
// does not know the method) and "no handler" stay apart, so the App can tell
// an old host from no host.
struct MethodResponse
{
    // invalidReply: the other side answered with bytes that are no result.
    enum class Status { success, error, notImplemented, noHandler, invalidReply };

    Status status = Status::noHandler;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    bool succeeded() const { return status == Status::success; }
};

// A named channel of method calls over a messenger. Calls, results and their
// values go through the codec as bytes, both ways.
class MethodChannel : public QObject
{
    Q_OBJECT
public:
    // A handler answers each call with a result; an exception it lets out is
    // answered as the error "internal-error" with the exception's text.
    using CallHandler = std::function<MethodResult(const MethodCall &call)>;
    using ResponseCallback = std::function<void(const MethodResponse &response)>;

    MethodChannel(QString name, ChannelMessenger *messenger, QObject *parent = nullptr);
    ~MethodChannel() override;

    const QString &name() const { return m_name; }

    // Installs the handler for calls from the other side (an empty one removes it).
    void setMethodCallHandler(CallHandler handler);

    // Sends a call; the callback (optional: fire and forget) receives the response
    // on a later turn of the event loop, unless this channel is destroyed first.
    // An exception the callback lets out is logged, not passed on. Throws
    // ArgumentError at once when an argument cannot cross a channel.
    void invokeMethod(const QString &method, const QVariant &arguments = {},
                      ResponseCallback callback = {});

    // Awaitable form of invokeMethod for coroutines:
    // `MethodResponse r = co_await channel.call("name", argument);`
    // A coroutine suspended here when the channel goes is never resumed, and
    // its frame stays allocated: notifications whose answer may never come
    // use invokeMethod with a callback instead.
    class CallAwaiter
    {
    public:
        CallAwaiter(MethodChannel *channel, QString method, QVariant arguments);
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        MethodResponse await_resume();

    private:
        QPointer<MethodChannel> m_channel;
        QString m_method;
        QVariant m_arguments;
        MethodResponse m_response;
        std::exception_ptr m_exception;
    };
    CallAwaiter call(const QString &method, const QVariant &arguments = {});

private:
    static MethodResponse responseFromReply(const std::optional<QByteArray> &bytes);

    QString m_name;
    QPointer<ChannelMessenger> m_messenger;
    bool m_handlesCalls = false;
};

} // namespace zembra
