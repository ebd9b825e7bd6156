// The entry of the benchmarks that have no start-up of their own: the
// process is set up as the application sets itself up, then every selected
// benchmark runs.
#include "data/util/process_memory.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    zembra::configureProcessAllocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
