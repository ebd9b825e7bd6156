// The entry of every benchmark: the process is set up as the application sets
// itself up (an application object, offscreen without a display, for the
// benchmarks that lay out text or drive widgets), then every selected
// benchmark runs.
#include "data/util/process_memory.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zembra::configureProcessAllocator();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
