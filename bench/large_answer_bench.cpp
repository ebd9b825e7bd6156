// An AI answer far past the size limit, sent chunked with no length as fast as
// the loopback socket takes it (a server thread of its own writing 64 KiB
// chunks), through the real responses client. Measures the time from the
// request to the refusal, how far the process's peak of resident memory rose
// over what it held before, and how much the server was let write: the
// largest of each over the runs.
#include "bench_memory.h"
#include "bench_smoke.h"

#include "data/ai/open_ai_service.h"
#include "support/event_wait.h"
#include "support/fast_stream_server.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace zembra;

namespace {

void BM_RefuseFastChunkedAnswer(benchmark::State &state)
{
    const qint64 megabytes = state.range(0);
    double seconds = 0;
    double peakGrowth = 0;
    double written = 0;
    bool refused = true;
    for (auto _ : state) {
        test::FastStreamServer server(megabytes * 1024 * 1024);
        OpenAiService service;
        AiSettings settings;
        settings.endpoint = server.url();
        settings.model = QStringLiteral("gpt-test");
        settings.apiKey = QStringLiteral("sk-test");
        settings.timeoutSeconds = 300;
        bench::restartPeakMemory();
        const double before = bench::statusMegabytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        try {
            test::awaitTask(service.generateText(settings, QStringLiteral("Input"), QStringLiteral("Be brief."), 100),
                            600000);
            refused = false;
        } catch (const OpenAiException &error) {
            refused = refused && error.message() == QStringLiteral("The server's response is too large.");
        }
        seconds = std::max(seconds, double(timer.nsecsElapsed()) / 1e9);
        peakGrowth = std::max(peakGrowth, bench::statusMegabytes("VmHWM") - before);
        service.close();
        written = std::max(written, double(server.bodyBytesWritten()) / (1024 * 1024));
    }
    if (!refused)
        state.SkipWithError("the answer was not refused as too large");
    state.counters["refusal_s"] = seconds;
    state.counters["peak_growth_MB"] = peakGrowth;
    state.counters["server_wrote_MB"] = written;
}

} // namespace

BENCHMARK(BM_RefuseFastChunkedAnswer)
    ->Arg(100)
    ->Arg(300)
    ->Arg(800)
    ->Iterations(bench::iterations(3))
    ->Unit(benchmark::kMillisecond);
