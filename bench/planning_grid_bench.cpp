// Timings of the planning grids over 200 sections and 30 columns: building a
// grid (reading the store, the model and the first paint) and scrolling it
// frame by frame.
#include "bench_smoke.h"
#include "bench_timing.h"

#include "data/store/project_database.h"
#include "features/planning/planning_grid_pane.h"
#include "features/planning/planning_grid_view.h"
#include "features/planning/planning_prompts.h"
#include "sample_planning_project.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace zembra;

namespace {

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

constexpr int chapters = 20;
constexpr int scenesPerChapter = 9;
constexpr int columns = 30;

// 20 chapters of 9 scenes (200 sections), 30 characters and 30 plot threads;
// about a quarter of the cells of each grid hold a note.
struct PlanningBook
{
    PlanningBook()
    {
        db = std::make_shared<ProjectDatabase>(dir.filePath(QStringLiteral("grid.zembra")));
        db->initializeProject(QStringLiteral("Grid"), QStringLiteral("en"));
        db->database().exec("PRAGMA synchronous = OFF");
        std::vector<qint64> sections;
        for (int c = 0; c < chapters; ++c) {
            const qint64 chapter = db->createNode(QStringLiteral("Chapter %1").arg(c + 1), BookNodeType::chapter);
            sections.push_back(chapter);
            for (int s = 0; s < scenesPerChapter; ++s) {
                CreateNodeOptions options;
                options.parentId = chapter;
                sections.push_back(db->createNode(QStringLiteral("Scene %1.%2").arg(c + 1).arg(s + 1),
                                                  BookNodeType::scene, options));
            }
        }
        for (int i = 0; i < columns; ++i) {
            const qint64 character = db->createPlanningItem(
                PlanningItemType::character, QStringLiteral("Character %1").arg(i + 1), std::nullopt, std::nullopt,
                {{QStringLiteral("role"), QStringLiteral("Role %1").arg(i + 1)}});
            const qint64 thread = db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("Thread %1").arg(i + 1),
                                                         QStringLiteral("What the thread is about"));
            for (size_t s = 0; s < sections.size(); ++s) {
                if ((s + size_t(i)) % 4 != 0)
                    continue;
                const QString note = QStringLiteral("A turn in the story that takes a few lines to tell, so that the "
                                                    "cell must wrap and cut its text.");
                db->setCharacterArcPoint(character, sections[s], note);
                db->setPlotGridCell(sections[s], thread, note);
            }
        }
        nodes = db->listNodes();
    }

    QTemporaryDir dir;
    std::shared_ptr<ProjectDatabase> db;
    std::vector<BookNode> nodes;
};

PlanningBook &book()
{
    static PlanningBook shared;
    return shared;
}

// Reading the store, making the model and the view, and painting the first
// screen of the grid.
void buildGrid(benchmark::State &state, PlanningGridKind kind)
{
    screens::SampleWindowContext context(book().db);
    DialogPlanningPrompts prompts;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PlanningGridPane pane(kind, *book().db, book().nodes, context, prompts);
        pane.resize(1400, 900);
        // The first frame: headers and the cells in view, painted off screen.
        benchmark::DoNotOptimize(pane.grab());
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(pane.model().rowCount());
    }
    state.counters["rows"] = double(chapters * (scenesPerChapter + 1));
    state.counters["columns"] = columns;
    bench::reportPercentiles(state, times);
}

void BM_BuildArcGrid200x30(benchmark::State &state)
{
    buildGrid(state, PlanningGridKind::characterArcs);
}
BENCHMARK(BM_BuildArcGrid200x30)->Unit(benchmark::kMillisecond);

void BM_BuildPlotGrid200x30(benchmark::State &state)
{
    buildGrid(state, PlanningGridKind::plotThreads);
}
BENCHMARK(BM_BuildPlotGrid200x30)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the grid moves by a wheel step (down, and every
// fourth frame sideways) and the table is painted again. Painting goes to a
// pixmap, as the offscreen platform exposes no window without an event loop.
void BM_ScrollArcGrid200x30(benchmark::State &state)
{
    screens::SampleWindowContext context(book().db);
    DialogPlanningPrompts prompts;
    PlanningGridPane pane(PlanningGridKind::characterArcs, *book().db, book().nodes, context, prompts);
    pane.resize(1400, 900);
    PlanningGridView *view = pane.view();
    // One frame buffer for every frame, as a window's backing store.
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&frame);
    QScrollBar *down = view->verticalScrollBar();
    QScrollBar *across = view->horizontalScrollBar();
    constexpr int step = 60;
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    int count = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMilliseconds();
        down->setValue(down->value() + step >= down->maximum() ? 0 : down->value() + step);
        if (++count % 4 == 0)
            across->setValue(across->value() + step >= across->maximum() ? 0 : across->value() + step);
        // A frame of the table: both headers and the cells in view.
        view->render(&frame);
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuFrames.push_back(threadCpuMilliseconds() - cpuStart);
    }
    state.counters["frames"] = double(frames.size());
    bench::reportPercentiles(state, frames);
    // On a busy machine the wall clock also counts the time other programs
    // had the processor; the thread's own time is the frame's cost.
    state.counters["cpu_p95_ms"] = bench::percentile(cpuFrames, 0.95);
    state.counters["cpu_max_ms"] = bench::percentile(cpuFrames, 1.0);
}
BENCHMARK(BM_ScrollArcGrid200x30)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(2000));

} // namespace
