#include "platform/channel_messenger.h"

#include "jobs/await_guard.h"

#include <memory>

namespace zembra {

ChannelMessenger::ChannelMessenger(QObject *parent)
    : QObject(parent)
{
}

ChannelMessenger::~ChannelMessenger() = default;

void ChannelMessenger::link(ChannelMessenger &first, ChannelMessenger &second)
{
    first.m_peer = &second;
    second.m_peer = &first;
}

void ChannelMessenger::setMessageHandler(const QString &channel, MessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void ChannelMessenger::send(const QString &channel, const QByteArray &message, Reply reply)
{
    // The reply is wrapped so that it runs on this end's turn of the event loop
    // and at most once, whatever the handler on the other end does.
    const AwaitGuard self(this);
    auto answered = std::make_shared<bool>(false);
    Reply replyHere = [self, reply = std::move(reply), answered](std::optional<QByteArray> bytes) {
        if (*answered)
            return;
        *answered = true;
        if (!reply || !self)
            return;
        QMetaObject::invokeMethod(
            self.get(), [reply, bytes = std::move(bytes)]() { reply(bytes); }, Qt::QueuedConnection);
    };

    QPointer<ChannelMessenger> peer = m_peer;
    QMetaObject::invokeMethod(
        this,
        [peer, channel, message, replyHere]() {
            if (!peer) {
                replyHere(std::nullopt);
                return;
            }
            peer->deliver(channel, message, replyHere);
        },
        Qt::QueuedConnection);
}

void ChannelMessenger::deliver(const QString &channel, const QByteArray &message, Reply reply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend()) {
        reply(std::nullopt);
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const MessageHandler handler = it.value();
    // Delivery runs from the event loop, which must not see an exception; a
    // handler that fails before answering leaves the sender with no answer,
    // as if nobody served the channel.
    try {
        handler(message, reply);
    } catch (const std::exception &error) {
        qCritical("A channel message handler failed: %s", error.what());
        reply(std::nullopt);
    } catch (...) {
        qCritical("A channel message handler failed.");
        reply(std::nullopt);
    }
}

} // namespace zembra
