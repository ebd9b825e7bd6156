// The analytics mode opened from the workspace window on the generated
// 500,000-word book: the time from the switch to the report tabs, the time
// until every long list of the tabs is filled, and the longest gap between
// ticks of a 1 ms timer on the interface thread meanwhile (how long the window
// could not answer).
#include "book_generator.h"
#include "bench_timing.h"
#include "settled_window.h"

#include "features/analytics/book_analytics_workspace.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_home_state.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

bench::GeneratedProject &project()
{
    static bench::GeneratedProject instance;
    return instance;
}

struct Measured
{
    double tabsMs = 0;
    double filledMs = 0;
    double longestGapMs = 0;
};

bool listsFilled(const QWidget &workspace)
{
    for (const QWidget *list : workspace.findChildren<QWidget *>()) {
        const QVariant count = list->property("rowCount");
        if (count.isValid() && list->property("rowsAdded") != count)
            return false;
    }
    return true;
}

Measured measure()
{
    QTemporaryDir library;
    ZembraHomeEnvironment environment;
    environment.libraryFolder = library.path();
    const std::unique_ptr<ZembraHome> window = bench::openSettledWindow(project().db->path(), std::move(environment));
    ZembraHome &home = *window;

    Measured measured;
    const test::StallWatch watch;
    QCoro::Task<bool> switching = home.state().switchMode(QStringLiteral("analytics"));
    const BookAnalyticsWorkspace *workspace = nullptr;
    while (watch.elapsedMs() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!workspace)
            workspace = home.findChild<BookAnalyticsWorkspace *>();
        if (workspace && !workspace->loading() && measured.tabsMs == 0)
            measured.tabsMs = double(watch.elapsedMs());
        if (measured.tabsMs > 0 && listsFilled(*workspace))
            break;
    }
    measured.filledMs = double(watch.elapsedMs());
    measured.longestGapMs = double(watch.longestGapMs());
    if (!workspace || workspace->error())
        measured.tabsMs = -1;
    return measured;
}

void BM_AnalyticsModeFromWindow(benchmark::State &state)
{
    project().db->close();
    std::vector<double> tabs, filled, gaps;
    for (auto _ : state) {
        const Measured measured = measure();
        if (measured.tabsMs < 0) {
            state.SkipWithError("the analysis did not show its tabs");
            return;
        }
        tabs.push_back(measured.tabsMs);
        filled.push_back(measured.filledMs);
        gaps.push_back(measured.longestGapMs);
        state.SetIterationTime(measured.tabsMs / 1000.0);
    }
    state.counters["tabs_p50_ms"] = bench::percentile(tabs, 0.5);
    state.counters["tabs_max_ms"] = bench::percentile(tabs, 1.0);
    state.counters["lists_filled_max_ms"] = bench::percentile(filled, 1.0);
    state.counters["longest_gap_p50_ms"] = bench::percentile(gaps, 0.5);
    state.counters["longest_gap_max_ms"] = bench::percentile(gaps, 1.0);
}
BENCHMARK(BM_AnalyticsModeFromWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
