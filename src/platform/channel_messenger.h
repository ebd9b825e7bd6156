#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace zembra {

// One end of the byte link between the host and the App. Each end keeps the
// handlers of the channels it serves; a message sent from one end is handed
// to the handler of the same channel at the other end. Delivery is always
// queued: a send returns at once, the handler runs on a later turn of the event
// loop, and the reply comes back on a later turn again.
//
// A reply of std::nullopt means no handler received the message: the other end
// serves no such channel, or there is no other end at all (the App running
// without a host). Everything runs on the thread of the two ends.
class ChannelMessenger : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(std::optional<QByteArray>)>;
    // A handler answers every message exactly once through its reply, at once
    // or later.
    using MessageHandler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit ChannelMessenger(QObject *parent = nullptr);
    ~ChannelMessenger() override;

    // Joins two ends; each sends to the other. An end has at most one peer.
    static void link(ChannelMessenger &first, ChannelMessenger &second);

    bool hasPeer() const { return !m_peer.isNull(); }

    // Installs (or, with an empty handler, removes) the handler of a channel.
    void setMessageHandler(const QString &channel, MessageHandler handler);

    // Sends a message to the other end. The reply, when given, runs exactly once
    // on this end's thread, unless this end is destroyed before it arrives.
    void send(const QString &channel, const QByteArray &message, Reply reply = {});

private:
    void deliver(const QString &channel, const QByteArray &message, Reply reply);

    QPointer<ChannelMessenger> m_peer;
    QHash<QString, MessageHandler> m_handlers;
};

} // namespace zembra
