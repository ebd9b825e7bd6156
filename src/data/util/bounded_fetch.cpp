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

// Aborting finishes the reply at once, which resumes the waiting call and ends
// its frame; queued through the event loop, that never happens inside a
// handler of an object the frame owns.
void abortLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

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
