#include "data/ai/ai_cancellation.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>

#include <vector>

namespace zembra {

struct AiCancellation::State
{
    bool cancelled = false;
    std::vector<QPointer<QNetworkReply>> replies;
};

namespace {

// Aborting finishes the reply, which resumes the request's coroutine; queued,
// that happens from the event loop rather than inside the stop button's
// handler, whose dialog is closing.
void abortLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace

AiCancellation::AiCancellation()
    : _state(std::make_shared<State>())
{
}

void AiCancellation::cancel() const
{
    if (_state->cancelled)
        return;
    _state->cancelled = true;
    for (const QPointer<QNetworkReply> &reply : _state->replies) {
        if (reply && !reply->isFinished())
            abortLater(reply);
    }
    _state->replies.clear();
}

bool AiCancellation::isCancelled() const
{
    return _state->cancelled;
}

void AiCancellation::watch(QNetworkReply *reply) const
{
    if (_state->cancelled) {
        abortLater(reply);
        return;
    }
    // Finished replies are forgotten as new ones come.
    std::erase_if(_state->replies, [](const QPointer<QNetworkReply> &known) { return !known; });
    _state->replies.emplace_back(reply);
}

} // namespace zembra
