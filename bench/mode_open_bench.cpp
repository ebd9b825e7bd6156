// Every workspace mode opened from the editor on the generated book (40
// chapters of 10 scenes), in a window just opened on it. Measures, for each
// mode, from the switch until the mode's screen is laid out and painted: the
// time on the clock and the interface thread's processor time; and, over the
// switch and the turns of the event loop that follow it until the window is
// idle again (whatever the screen finishes on later turns), the longest turn
// of the interface thread: the longest gap between ticks of a 1 ms timer on
// it, how long the window could not answer, on the clock and in processor
// time (on a busy machine the clock counts waits for a processor as well).
// The same mode opened a second
// time (back to the editor, then to the mode again) is measured as "again_".
// The editor itself is opened from the Collections mode.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"
#include "book_window.h"

#include "features/workspace/workspace_mode.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_body.h"
#include "features/workspace/editor_workspace_shell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

using namespace zembra;
using bench::threadCpuMs;

namespace {

// The window is idle again when no turn longer than this came for
// kQuietMs; it is given kSettleLimitMs at most.
constexpr qint64 kBusyTurnMs = 16;
constexpr qint64 kQuietMs = 300;
constexpr qint64 kSettleLimitMs = 10'000;

bench::GeneratedProject &book(qint64 words)
{
    static std::map<qint64, std::unique_ptr<bench::GeneratedProject>> books;
    auto &slot = books[words];
    if (!slot) {
        slot = std::make_unique<bench::GeneratedProject>(bench::BookOptions{.totalWords = words});
        slot->db->close();
    }
    return *slot;
}

struct Measured
{
    double openMs = 0;
    double openCpuMs = 0;
    double longestTurnMs = 0;
    double longestTurnCpuMs = 0;
    bool shown = false;
};

// The turns of the interface thread: a fine timer on it ticks between them,
// and the gap between two ticks is one turn (or several short ones), on the
// clock and in the thread's processor time; on a busy machine the clock also
// counts the time the thread waited for a processor.
class TurnWatch
{
public:
    TurnWatch()
    {
        _clock.start();
        _lastCpu = threadCpuMs();
        _ticker.setInterval(1);
        _ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
        _ticker.start();
    }
    qint64 elapsedMs() const { return _clock.elapsed(); }
    // The longest turn so far, the one still running included.
    double longestMs() const { return std::max(_longest, double(_clock.elapsed() - _lastTick)); }
    double longestCpuMs() const { return std::max(_longestCpu, threadCpuMs() - _lastCpu); }
    // When the last turn longer than the given time ended.
    qint64 lastBusyMs() const { return _lastBusy; }

private:
    void tick()
    {
        const qint64 now = _clock.elapsed();
        const double cpu = threadCpuMs();
        _longest = std::max(_longest, double(now - _lastTick));
        _longestCpu = std::max(_longestCpu, cpu - _lastCpu);
        if (now - _lastTick > kBusyTurnMs)
            _lastBusy = now;
        _lastTick = now;
        _lastCpu = cpu;
    }

    QElapsedTimer _clock;
    QTimer _ticker;
    qint64 _lastTick = 0;
    qint64 _lastBusy = 0;
    double _lastCpu = 0;
    double _longest = 0;
    double _longestCpu = 0;
};

bool modeShown(ZembraHome &home, const QString &mode)
{
    if (home.state().workspaceMode() != enumFromName<WorkspaceMode>(mode))
        return false;
    ZembraWorkspaceBody *body = home.body();
    if (mode == enumName(WorkspaceMode::editor))
        return body && body->shell() && body->shell()->isVisible();
    QWidget *content = body ? body->modeContent() : nullptr;
    return content && content->isVisible();
}

// Switches the window to the mode and waits until its screen is laid out
// and painted, then until the window is idle again.
Measured openMode(ZembraHome &home, const QString &mode)
{
    Measured measured;
    const TurnWatch watch;
    const double cpuStart = threadCpuMs();
    QCoro::Task<bool> switching = home.state().switchMode(mode);
    bool shown = false;
    while (watch.elapsedMs() < 60'000 && !(switching.isReady() && shown)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        shown = modeShown(home, mode);
    }
    // The turns that lay the screen out and paint it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    measured.openMs = double(watch.elapsedMs());
    measured.openCpuMs = threadCpuMs() - cpuStart;
    measured.shown = shown && modeShown(home, mode);
    // What the screen does on the turns after it shows (loads deferred to a
    // later turn, results of background work) counts towards its longest
    // turn too: the event loop runs until no turn was long for a while.
    const qint64 settleUntil = watch.elapsedMs() + (bench::smokeRun() ? 1000 : kSettleLimitMs);
    const qint64 shownAt = watch.elapsedMs();
    while (watch.elapsedMs() - std::max(shownAt, watch.lastBusyMs()) < kQuietMs && watch.elapsedMs() < settleUntil)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    measured.longestTurnMs = watch.longestMs();
    measured.longestTurnCpuMs = watch.longestCpuMs();
    return measured;
}

// Runs the event loop for a while: what the window did before is over.
void pumpFor(qint64 milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void BM_OpenMode(benchmark::State &state, WorkspaceMode target)
{
    bench::GeneratedProject &sample = book(state.range(0));
    const QString mode = enumName(target);
    std::vector<double> opened, cpu, turns, turnsCpu, againOpened, againTurns, againTurnsCpu;
    for (auto _ : state) {
        const bench::BookWindow window(sample.db->path());
        ZembraHome &home = *window.home;
        // The editor is opened from another mode.
        const QString from =
            target == WorkspaceMode::editor ? enumName(WorkspaceMode::collections) : enumName(WorkspaceMode::editor);
        if (target == WorkspaceMode::editor) {
            if (!openMode(home, from).shown) {
                state.SkipWithError("the Collections mode did not show");
                return;
            }
            pumpFor(bench::smokeRun() ? 50 : 500);
        }
        const Measured first = openMode(home, mode);
        if (!first.shown) {
            state.SkipWithError("the mode did not show");
            return;
        }
        opened.push_back(first.openMs);
        cpu.push_back(first.openCpuMs);
        turns.push_back(first.longestTurnMs);
        turnsCpu.push_back(first.longestTurnCpuMs);
        state.SetIterationTime(first.openMs / 1000.0);
        // Away and back again: the screen made before is shown again.
        if (!openMode(home, from).shown) {
            state.SkipWithError("the window did not go back");
            return;
        }
        const Measured again = openMode(home, mode);
        if (!again.shown) {
            state.SkipWithError("the mode did not show again");
            return;
        }
        againOpened.push_back(again.openMs);
        againTurns.push_back(again.longestTurnMs);
        againTurnsCpu.push_back(again.longestTurnCpuMs);
    }
    bench::reportMedianAndMax(state, "open", opened);
    state.counters["open_cpu_p50_ms"] = bench::percentile(cpu, 0.5);
    bench::reportMedianAndMax(state, "longest_turn", turns);
    bench::reportMedianAndMax(state, "longest_turn_cpu", turnsCpu);
    state.counters["again_open_p50_ms"] = bench::percentile(againOpened, 0.5);
    state.counters["again_longest_turn_max_ms"] = bench::percentile(againTurns, 1.0);
    state.counters["again_longest_turn_cpu_max_ms"] = bench::percentile(againTurnsCpu, 1.0);
}

void registerModes()
{
    for (const WorkspaceMode mode : allWorkspaceModes) {
        const std::string name = std::string("BM_OpenMode/") + enumName(mode).toStdString();
        benchmark::RegisterBenchmark(name.c_str(), BM_OpenMode, mode)
            ->Apply(bench::onSmallAndLargeBook)
            ->Iterations(zembra::bench::iterations(5));
    }
}

[[maybe_unused]] const bool registered = (registerModes(), true);

} // namespace
