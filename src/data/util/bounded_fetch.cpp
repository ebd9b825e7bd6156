#include "data/util/bounded_fetch.h"

#include <QMetaObject>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include <coroutine>
#include <memory>

namespace zembra {

namespace {

// The reply's handlers refer to the waiting call's frame, which ends first,
// so they are cut before the reply goes.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
};

// Aborting finishes the reply at once, which resumes the waiting call;
// queued through the event loop, that never happens inside a handler of an
// object the frame owns.
void abortLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

// How far past the limit the network thread may read: it hands the reply
// whole pieces of what it read while they fit under the bound, so the bound
// lies a few pieces past the limit for the reply to pass it at all.
constexpr qint64 kReadAhead = 2 * 1024 * 1024;

// Resumes the waiting call from the event loop. A reply announces its end
// from inside its own code (abort() emits finished before it returns), and a
// caller that is handed the result there may well delete the reply's network
// manager, and with it the reply, under that still running code. The queued
// resumption goes with the anchor when the waiting frame is destroyed first.
struct NextEventLoopTurn
{
    QObject *anchor;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(anchor, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<BoundedFetchResult> fetchBounded(QNetworkReply *startedReply, BoundedFetchLimits limits)
{
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(startedReply);
    QNetworkReply *const raw = reply.get();
    // The network thread reads ahead only while the reply holds less than
    // this: once past the limit it stops taking bytes from the socket, so a
    // server that sends faster than the refusal below comes finds the
    // connection full, and the process holds the limit and a little more,
    // whatever the framing and the speed. Unbounded, the reply would
    // take in all the network thread posts before it even tells that it has
    // read something, and the refusal would come after the whole answer.
    raw->setReadBufferSize(limits.maxBytes + kReadAhead);
    // The bound reaches the network thread only once the request has gone
    // there, which may be after it was set above: it is told again as the
    // request goes out, before an answer can come.
    const auto tellBound = [raw] { raw->setReadBufferSize(raw->readBufferSize()); };
    QObject::connect(raw, &QNetworkReply::socketStartedConnecting, raw, tellBound);
    QObject::connect(raw, &QNetworkReply::requestSent, raw, tellBound);
    bool timedOut = false;
    bool tooLarge = false;
    const auto refuseWhenTooLarge = [raw, &tooLarge, maxBytes = limits.maxBytes](qint64 size) {
        if (size > maxBytes && !tooLarge) {
            tooLarge = true;
            abortLater(raw);
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, refuseWhenTooLarge] {
        refuseWhenTooLarge(raw->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw,
                     [raw, refuseWhenTooLarge] { refuseWhenTooLarge(raw->bytesAvailable()); });

    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        abortLater(raw);
    });
    deadline.start(limits.deadline);

    if (!raw->isFinished())
        co_await raw;
    deadline.stop();
    QObject anchor;
    co_await NextEventLoopTurn{&anchor};

    BoundedFetchResult result;
    if (timedOut) {
        result.outcome = BoundedFetchResult::Outcome::timedOut;
        co_return result;
    }
    if (tooLarge) {
        result.outcome = BoundedFetchResult::Outcome::tooLarge;
        co_return result;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        result.httpStatus = status.toInt();
    result.error = raw->error();
    result.errorString = raw->errorString();
    // An aborted reply (a cancelled request) is closed and has nothing to read.
    if (raw->isOpen())
        result.body = raw->readAll();
    // The last chunk may arrive with the end of the exchange, unannounced.
    if (result.body.size() > limits.maxBytes) {
        result.body.clear();
        result.outcome = BoundedFetchResult::Outcome::tooLarge;
    }
    co_return result;
}

} // namespace zembra
