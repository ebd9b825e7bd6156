// What the benchmarks share that open the workspace window on a book and time
// a mode opening in it.
#pragma once

#include "settled_window.h"
#include "support/stall_watch.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace zembra::bench {

// The workspace window settled on the book, with a library folder of its own
// that outlives the window.
struct BookWindow
{
    explicit BookWindow(const QString &projectPath)
    {
        ZembraHomeEnvironment environment;
        environment.libraryFolder = library.path();
        home = openSettledWindow(projectPath, std::move(environment));
    }

    QTemporaryDir library;
    std::unique_ptr<ZembraHome> home;
};

// Switches the window to the mode and runs the event loop until the switch is
// over and `shown` holds, a minute at most on the watch.
template <typename Shown>
void switchModeUntil(ZembraHome &home, const QString &mode, const test::StallWatch &watch, Shown &&shown)
{
    QCoro::Task<bool> switching = home.state().switchMode(mode);
    while (watch.elapsedMs() < 60'000 && !(switching.isReady() && shown()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A benchmark on the generated book of 50,000 and of 500,000 words, each
// iteration timed by the benchmark, in milliseconds.
inline void onSmallAndLargeBook(benchmark::internal::Benchmark *instance)
{
    instance->ArgName("words")->Arg(50'000)->Arg(500'000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace zembra::bench
