#pragma once

// Per-operation timings of the benchmarks that time each operation on its own.

#include "features/editor/autosave_timer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace zembra::bench {

// Processor time of the calling thread, in milliseconds.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The value below which `fraction` of the values lie (the nearest rank).
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

// Median, 95th percentile and maximum of times in milliseconds.
inline void reportPercentiles(benchmark::State &state, const std::vector<double> &milliseconds)
{
    state.counters["p50_ms"] = percentile(milliseconds, 0.50);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["max_ms"] = percentile(milliseconds, 1.0);
}

// Median and maximum of times in milliseconds, as "<name>_p50_ms" and
// "<name>_max_ms".
inline void reportMedianAndMax(benchmark::State &state, const std::string &name, const std::vector<double> &milliseconds)
{
    state.counters[name + "_p50_ms"] = percentile(milliseconds, 0.5);
    state.counters[name + "_max_ms"] = percentile(milliseconds, 1.0);
}

// The benchmarks run the editor without an event loop: no automatic save.
class IdleAutosaveTimer : public AutosaveTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()>) override {}
    void stop() override {}
    bool isActive() const override { return false; }
};

} // namespace zembra::bench
