// An answer past the size limit, sent chunked with no length as fast as the
// loopback socket takes it, through the AI responses client and through the
// bounded fetch alone (which the update check uses too). Each call runs in a
// process of its own, so that the peak of its resident memory is its own: it
// must stay near the limit, and the server must not be let write far past it:
// the reading stops at the limit, so the refusal cannot wait for the rest.
// How soon it comes is the benchmark's figure (bench/large_answer_bench.cpp).
#include "data/ai/open_ai_service.h"
#include "data/util/bounded_fetch.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "support/fast_stream_server.h"
#include "support/measured_child.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include <cstdio>

using namespace zembra;

namespace {

const QString refusingRole = QStringLiteral("refuse-fast-large-answer");
const QString aiClient = QStringLiteral("ai");
const QString fetchClient = QStringLiteral("fetch");

// The limit both clients use here: the AI client's own.
constexpr qint64 limitBytes = OpenAiService::maxResponseBytes;

// Arguments: the client, the size of the answer in MiB. Prints what the
// server was let write; answers 0 when the answer was refused as too large.
int refuseFastLargeAnswer(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return 2;
    test::FastStreamServer server(arguments[1].toLongLong() * 1024 * 1024);
    if (!server.isListening())
        return 3;
    const int code = test::measureInChild([&] {
        if (arguments[0] == aiClient) {
            OpenAiService service;
            AiSettings settings;
            settings.endpoint = server.url();
            settings.model = QStringLiteral("gpt-test");
            settings.apiKey = QStringLiteral("sk-test");
            settings.timeoutSeconds = 60;
            try {
                test::awaitTask(service.generateText(settings, QStringLiteral("Input"), QStringLiteral("Be brief."), 100),
                                180000);
            } catch (const OpenAiException &error) {
                service.close();
                return error.message() == QStringLiteral("The server's response is too large.") ? 0 : 6;
            }
            service.close();
            return 5;
        }
        QNetworkAccessManager network;
        const BoundedFetchResult fetched = test::awaitTask(
            fetchBounded(network.get(QNetworkRequest(QUrl(server.url()))), {limitBytes, std::chrono::seconds(60)}),
            180000);
        return fetched.outcome == BoundedFetchResult::Outcome::tooLarge && fetched.body.isEmpty() ? 0 : 5;
    });
    std::printf("server wrote %lld\n", static_cast<long long>(server.bodyBytesWritten()));
    std::fflush(stdout);
    return code;
}

const bool registered = test::registerChildRole(refusingRole, refuseFastLargeAnswer);

} // namespace

TEST(FastLargeAnswer, IsRefusedHoldingLittleMoreThanTheLimit)
{
    ASSERT_TRUE(registered);
    struct Case
    {
        QString client;
        int megabytes;
    };
    const Case cases[] = {{aiClient, 100}, {aiClient, 300}, {fetchClient, 300}};
    const double limitMb = double(limitBytes) / (1024 * 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.client + QStringLiteral(" %1 MB").arg(c.megabytes)));
        const test::ChildMeasurement run =
            test::runMeasuredChild(refusingRole, {c.client, QString::number(c.megabytes)}, 240000);
        ASSERT_TRUE(run.measured) << qPrintable(run.output);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
        // The network thread stops reading at the limit: what the process
        // holds, and what the server could write into the socket's buffers,
        // stay near it whatever the speed.
        EXPECT_LT(run.peakGrowthMb, limitMb + 40) << qPrintable(run.output);
        const qint64 written = run.output.section(QStringLiteral("server wrote "), 1).split(u'\n').value(0).toLongLong();
        EXPECT_LT(written, limitBytes + 40 * 1024 * 1024) << qPrintable(run.output);
    }
}
