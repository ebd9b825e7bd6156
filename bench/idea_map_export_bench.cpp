// The picture of a large idea map board: 1,000 cards (100 of them with
// pictures), 50 groups and 2,000 connections on a canvas of about 12,000 x
// 5,200, drawn whole and encoded as PNG as the export does. Each export is
// timed on its own; the counters give the median, the 95th percentile and the
// maximum on the clock, the processor time of the calling thread and of the
// whole process (the raster engine may hand fills to its threads), the
// picture's size and the process's peak resident memory during the export
// (the peak is reset before each).
#include "bench_memory.h"
#include "bench_smoke.h"
#include "bench_timing.h"
#include "idea_map_large_board.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_picture.h"
#include "features/idea_map/idea_map_prompts.h"
#include "theme/app_theme.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace zembra;

namespace {

double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct LargeBoard
{
    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    bench::NoIdeaMapPrompts prompts;
    std::unique_ptr<IdeaMapBoardController> board;

    LargeBoard()
    {
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("map.zembra")));
        const qint64 boardId = db->getOrCreateIdeaMapBoard().id;
        bench::fillLargeBoard(*db, boardId);
        board = std::make_unique<IdeaMapBoardController>(*db, prompts);
        board->document().setImages(db->listImages());
        board->load(boardId);
    }
};

void BM_ExportLargeBoardAsPng(benchmark::State &state)
{
    LargeBoard large;
    const IdeaMapColors colors = IdeaMapColors::from(ThemeScope::instance().theme());
    std::vector<double> times;
    std::vector<double> threadTimes;
    std::vector<double> processTimes;
    double peak = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        bench::restartPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const QByteArray png = idea_map_picture::renderPng(*large.board, colors);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        threadTimes.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread);
        processTimes.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process);
        peak = std::max(peak, bench::statusMegabytes("VmHWM"));
        bytes = png.size();
        benchmark::DoNotOptimize(png.constData());
    }
    const std::optional<QSize> size = idea_map_picture::pictureSize(large.board->document().canvasSize());
    bench::reportPercentiles(state, times);
    state.counters["cpu_p50_ms"] = bench::percentile(threadTimes, 0.50);
    state.counters["cpu_max_ms"] = bench::percentile(threadTimes, 1.0);
    state.counters["process_cpu_p50_ms"] = bench::percentile(processTimes, 0.50);
    state.counters["process_cpu_max_ms"] = bench::percentile(processTimes, 1.0);
    state.counters["peak_rss_mb"] = peak;
    state.counters["png_kb"] = double(bytes) / 1024;
    state.counters["width"] = size ? size->width() : 0;
    state.counters["height"] = size ? size->height() : 0;
}
BENCHMARK(BM_ExportLargeBoardAsPng)->Iterations(zembra::bench::iterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
