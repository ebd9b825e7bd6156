#pragma once

// The quick run of the benchmarks (scripts/bench --smoke sets
// ZEMBRA_BENCH_SMOKE): each benchmark runs once, on its smallest size, so that
// one that no longer works is found in minutes. Its figures mean nothing.

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace zembra::bench {

inline bool smokeRun()
{
    static const bool on = [] {
        const char *value = std::getenv("ZEMBRA_BENCH_SMOKE");
        return value && *value && *value != '0';
    }();
    return on;
}

// The iterations of a benchmark that sets its own: one in the quick run.
inline benchmark::IterationCount iterations(benchmark::IterationCount wanted)
{
    return smokeRun() ? 1 : wanted;
}

// The least time of a benchmark that sets its own: next to none in the quick
// run, where a slow benchmark stops after its first iteration.
inline double minTime(double seconds)
{
    return smokeRun() ? 0.001 : seconds;
}

} // namespace zembra::bench
