#pragma once

#include <QMetaObject>
#include <QNetworkReply>

namespace zembra {

// Owns a reply inside an awaiting call: the reply's handlers refer to the
// call's frame, which ends first, so they are cut before the reply goes.
struct NetworkReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
};

// Aborting finishes the reply at once, which resumes the waiting call and ends
// its frame; queued through the event loop, that never happens inside a
// handler of an object the frame owns.
inline void abortReplyLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace zembra
