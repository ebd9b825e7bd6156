#include "data/util/bounded_fetch.h"

#include <QMetaObject>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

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
    result.body = raw->readAll();
    // The last chunk may arrive with the end of the exchange, unannounced.
    if (result.body.size() > limits.maxBytes) {
        result.body.clear();
        result.outcome = BoundedFetchResult::Outcome::tooLarge;
    }
    co_return result;
}

} // namespace zembra
