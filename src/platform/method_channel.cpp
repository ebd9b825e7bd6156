#include "platform/method_channel.h"

#include "data/util/errors.h"
#include "jobs/await_guard.h"
#include "platform/channel_messenger.h"

#include <QCoreApplication>

namespace zembra {
namespace {

// Answers arrive from the event loop, which must not see an exception.
void deliverResponse(const MethodChannel::ResponseCallback &callback, const MethodResponse &response)
{
    try {
        callback(response);
    } catch (const std::exception &error) {
        qCritical("A method channel callback failed: %s", error.what());
    } catch (...) {
        qCritical("A method channel callback failed.");
    }
}

} // namespace

MethodChannel::MethodChannel(QString name, ChannelMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_messenger(messenger)
{
}

MethodChannel::~MethodChannel()
{
    // The handler captures state of its owner; it must not outlive the channel.
    if (m_messenger && m_handlesCalls)
        m_messenger->setMessageHandler(m_name, {});
}

void MethodChannel::setMethodCallHandler(CallHandler handler)
{
    if (!m_messenger)
        return;
    m_handlesCalls = bool(handler);
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message, ChannelMessenger::Reply reply) {
            MethodResult result;
            try {
                result = handler(method_codec::decodeCall(message));
            } catch (const FormatError &) {
                result = MethodResult::error(QStringLiteral("malformed-call"));
            } catch (const std::exception &error) {
                result = MethodResult::error(QStringLiteral("internal-error"), QString::fromUtf8(error.what()));
            } catch (...) {
                result = MethodResult::error(QStringLiteral("internal-error"));
            }
            QByteArray bytes;
            try {
                bytes = method_codec::encodeResult(result);
            } catch (const std::exception &) {
                // A result value that cannot cross the channel becomes an error
                // answer rather than no answer at all.
                bytes = method_codec::encodeResult(MethodResult::error(QStringLiteral("internal-error")));
            }
            reply(bytes);
        });
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments, ResponseCallback callback)
{
    const QByteArray message = method_codec::encodeCall(MethodCall{method, arguments});
    if (!m_messenger) {
        if (callback) {
            QMetaObject::invokeMethod(
                this, [callback]() { deliverResponse(callback, MethodResponse{}); }, Qt::QueuedConnection);
        }
        return;
    }
    ChannelMessenger::Reply reply;
    if (callback) {
        // The answer is dropped when this channel is gone by the time it comes:
        // the callback (or the coroutine awaiting it) belongs to the channel's
        // owner, which may be gone with it.
        const AwaitGuard self(this);
        reply = [self, callback = std::move(callback)](std::optional<QByteArray> bytes) {
            if (!self)
                return;
            deliverResponse(callback, responseFromReply(bytes));
        };
    }
    m_messenger->send(m_name, message, std::move(reply));
}

MethodResponse MethodChannel::responseFromReply(const std::optional<QByteArray> &bytes)
{
    MethodResponse response;
    if (!bytes) {
        response.status = MethodResponse::Status::noHandler;
        return response;
    }
    MethodResult result;
    try {
        result = method_codec::decodeResult(*bytes);
    } catch (const FormatError &) {
        response.status = MethodResponse::Status::invalidReply;
        return response;
    }
    switch (result.kind) {
    case MethodResult::Kind::success:
        response.status = MethodResponse::Status::success;
        response.value = result.value;
        break;
    case MethodResult::Kind::error:
        response.status = MethodResponse::Status::error;
        response.errorCode = result.errorCode;
        response.errorMessage = result.errorMessage;
        response.errorDetails = result.errorDetails;
        break;
    case MethodResult::Kind::notImplemented:
        response.status = MethodResponse::Status::notImplemented;
        break;
    }
    return response;
}

MethodChannel::CallAwaiter::CallAwaiter(MethodChannel *channel, QString method, QVariant arguments)
    : m_channel(channel)
    , m_method(std::move(method))
    , m_arguments(std::move(arguments))
{
}

void MethodChannel::CallAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The response is delivered on a later turn of the event loop, so the
    // coroutine is always resumed from there, never inside this call.
    if (!m_channel) {
        QMetaObject::invokeMethod(
            qApp, [handle]() { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    try {
        m_channel->invokeMethod(m_method, m_arguments, [this, handle](const MethodResponse &response) {
            m_response = response;
            handle.resume();
        });
    } catch (...) {
        m_exception = std::current_exception();
        QMetaObject::invokeMethod(
            m_channel.data(), [handle]() { handle.resume(); }, Qt::QueuedConnection);
    }
}

MethodResponse MethodChannel::CallAwaiter::await_resume()
{
    if (m_exception)
        std::rethrow_exception(m_exception);
    return m_response;
}

MethodChannel::CallAwaiter MethodChannel::call(const QString &method, const QVariant &arguments)
{
    return CallAwaiter(this, method, arguments);
}

} // namespace zembra
