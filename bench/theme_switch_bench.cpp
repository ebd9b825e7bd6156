// A change of theme (light to dark and back) in the workspace window on the
// generated 500,000-word book, with the editor shown and with the analytics
// report shown (its tabs built, the findings listed). Measures the time the
// interface thread is busy with the change and the repaint after it, on the
// clock and as the thread's processor time.
#include "bench_smoke.h"
#include "book_generator.h"
#include "bench_timing.h"
#include "settled_window.h"

#include "features/analytics/book_analytics_workspace.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/workspace_window_state.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace zembra;
using bench::threadCpuMs;

namespace {

bench::GeneratedProject &project()
{
    static bench::GeneratedProject instance;
    return instance;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void switchThemes(benchmark::State &state, const QString &mode)
{
    project().db->close();
    QTemporaryDir library;
    ZembraHomeEnvironment environment;
    environment.libraryFolder = library.path();
    const std::unique_ptr<ZembraHome> window = bench::openSettledWindow(project().db->path(), std::move(environment));
    ZembraHome &home = *window;
    if (!mode.isEmpty()) {
        QCoro::Task<bool> switching = home.state().switchMode(mode);
        QElapsedTimer waited;
        waited.start();
        const BookAnalyticsWorkspace *workspace = nullptr;
        while (waited.elapsed() < 120'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            workspace = home.findChild<BookAnalyticsWorkspace *>();
            if (workspace && !workspace->loading())
                break;
        }
        if (!workspace || workspace->loading() || workspace->error()) {
            state.SkipWithError("the analysis did not show its tabs");
            return;
        }
        const_cast<BookAnalyticsWorkspace *>(workspace)->selectTab(BookAnalyticsWorkspace::checksTab);
    }
    settle(1500);
    const AppTheme light = AppTheme::build(AppThemePalette::graphite, Brightness::light);
    const AppTheme dark = AppTheme::build(AppThemePalette::graphite, Brightness::dark);
    ThemeScope::instance().setTheme(light);
    settle(300);

    std::vector<double> clock, cpu;
    bool toDark = true;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuStart = threadCpuMs();
        ThemeScope::instance().setTheme(toDark ? dark : light);
        // The repaint that shows the new colours belongs to the change.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const double cpuMs = threadCpuMs() - cpuStart;
        const double clockMs = double(elapsed.nsecsElapsed()) / 1e6;
        clock.push_back(clockMs);
        cpu.push_back(cpuMs);
        state.SetIterationTime(clockMs / 1000.0);
        toDark = !toDark;
        settle(300);
    }
    state.counters["clock_p50_ms"] = bench::percentile(clock, 0.5);
    state.counters["clock_max_ms"] = bench::percentile(clock, 1.0);
    state.counters["cpu_p50_ms"] = bench::percentile(cpu, 0.5);
    state.counters["cpu_max_ms"] = bench::percentile(cpu, 1.0);
    state.counters["widgets"] = double(QApplication::allWidgets().size());
}

void BM_ThemeSwitchInEditor(benchmark::State &state)
{
    switchThemes(state, {});
}
BENCHMARK(BM_ThemeSwitchInEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(6));

void BM_ThemeSwitchInAnalytics(benchmark::State &state)
{
    switchThemes(state, QStringLiteral("analytics"));
}
BENCHMARK(BM_ThemeSwitchInAnalytics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(6));

} // namespace
