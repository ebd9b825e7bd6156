#include "platform/method_channel.h"

#include "data/errors.h"
#include "platform/channel_messenger.h"

#include <QCoreApplication>

namespace zembra {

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
                this, [callback]() { callback(MethodResponse{}); }, Qt::QueuedConnection);
        }
        return;
    }
    ChannelMessenger::Reply reply;
    if (callback) {
        reply = [callback = std::move(callback)](std::optional<QByteArray> bytes) {
            MethodResponse response;
            if (!bytes) {
                response.status = MethodResponse::Status::noHandler;
                callback(response);
                return;
            }
            MethodResult result;
            try {
                result = method_codec::decodeResult(*bytes);
            } catch (const FormatError &) {
                response.status = MethodResponse::Status::invalidReply;
                callback(response);
                return;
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
            callback(response);
        };
    }
    m_messenger->send(m_name, message, std::move(reply));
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
