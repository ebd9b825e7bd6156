// The full-book preview of the generated 500,000-word book: the wall time
// until its first page is in the viewer, the time until the whole book has
// replaced the first batch, and the longest the interface thread was kept
// from its events meanwhile (a 10 ms timer measures the gaps).
#include "bench_smoke.h"
#include "book_generator.h"

#include "features/editor/full_book_preview_screen.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "full_book_preview_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

bench::GeneratedProject &project()
{
    static bench::GeneratedProject instance;
    return instance;
}

void BM_PreviewFirstPage(benchmark::State &state)
{
    application();
    bench::GeneratedProject &book = project();
    double worstFirst = 0, worstWhole = 0, worstStall = 0;
    for (auto _ : state) {
        const test::StallWatch clock;
        FullBookPreviewScreen screen(book.db->path(), std::nullopt);
        qint64 firstPage = -1;
        while (!screen.error() && (screen.loading() || screen.completing() || !screen.viewerReady())) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (firstPage < 0 && screen.viewerReady())
                firstPage = clock.elapsedMs();
            if (clock.elapsedMs() > 120'000)
                break;
        }
        const qint64 whole = clock.elapsedMs();
        state.SetIterationTime(double(firstPage) / 1000.0);
        worstFirst = std::max(worstFirst, double(firstPage));
        worstWhole = std::max(worstWhole, double(whole));
        worstStall = std::max(worstStall, double(clock.longestGapMs()));
        if (screen.error())
            state.SkipWithError(screen.error()->toStdString().c_str());
        state.counters["pages"] = screen.pageCount();
    }
    state.counters["first_page_ms"] = worstFirst;
    state.counters["whole_book_ms"] = worstWhole;
    state.counters["max_stall_ms"] = worstStall;
}
BENCHMARK(BM_PreviewFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

} // namespace
