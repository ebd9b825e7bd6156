#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace zembra {

// How much a server may send and how long the whole exchange may take.
struct BoundedFetchLimits
{
    qint64 maxBytes = 0;
    std::chrono::milliseconds deadline{0};
};

struct BoundedFetchResult
{
    enum class Outcome { finished, timedOut, tooLarge };

    Outcome outcome = Outcome::finished;
    // The HTTP status, when the server answered with one.
    std::optional<int> httpStatus;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    // Empty unless the outcome is finished.
    QByteArray body;
};

// Takes over a request the caller has just started and waits for its answer.
// The exchange is aborted as soon as the announced or received size passes
// maxBytes, and when it is still running at the deadline: a server that
// trickles bytes runs out of time as well. The reply's read buffer is bounded
// to just past maxBytes, so that a fast server is never read much beyond it. The reply is deleted on return,
// or with the waiting call's frame when that is destroyed first. The call
// returns from the event loop, never from inside the reply's own signals, so
// the caller may drop the reply's network manager as soon as it has returned.
QCoro::Task<BoundedFetchResult> fetchBounded(QNetworkReply *startedReply, BoundedFetchLimits limits);

} // namespace zembra
