// Timings of the idea map canvas on a large board: 1,000 cards (100 of them
// with pictures), 50 groups and 2,000 connections, painted at 1600 x 1000.
// Each repaint, hit test, pan step, zoom step and drag step is timed on its
// own, on the clock and in processor time; the counters give the median, the
// 95th percentile and the maximum. The frames that draw the cards sharp after
// a zoom are timed as well ("later_"). A large repaint is painted in bands on
// several threads at once: "cpu_" counts the interface thread's processor
// time, "all_cpu_" that of every thread of the process (the whole work of the
// frame, what it costs the machine).
#include "bench_smoke.h"
#include "bench_timing.h"
#include "idea_map_large_board.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_prompts.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace zembra;
using bench::threadCpuMs;

namespace {

constexpr int kColumns = bench::kLargeBoardColumns;

// Processor time of every thread of the process, in milliseconds.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
constexpr QSize kViewport{1600, 1000};

// The canvas with each of its paints timed, on the clock and in processor
// time of the interface thread (on a busy machine the clock also counts the
// time the thread waited for a processor). A timing without paints timed
// nothing.
class TimedCanvas : public IdeaMapCanvas
{
public:
    using IdeaMapCanvas::IdeaMapCanvas;
    int count = 0;
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    std::vector<double> allCpuMs;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        const double allCpu = processCpuMs();
        IdeaMapCanvas::paintEvent(event);
        cpuMs.push_back(threadCpuMs() - cpu);
        allCpuMs.push_back(processCpuMs() - allCpu);
        wallMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("ZEMBRA_BENCH_TRACE") && cpuMs.back() > 20)
            qInfo("paint %d: %.1f ms, area %dx%d, scale %.3f", count, cpuMs.back(), event->rect().width(),
                  event->rect().height(), board().view().scale());
        ++count;
    }
};

// The board, written once through the store and shown on a canvas.
struct LargeBoard
{
    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    bench::NoIdeaMapPrompts prompts;
    std::unique_ptr<IdeaMapBoardController> board;
    std::unique_ptr<TimedCanvas> canvas;
    qint64 boardId = 0;

    LargeBoard()
    {
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("map.zembra")));
        boardId = db->getOrCreateIdeaMapBoard().id;
        bench::fillLargeBoard(*db, boardId);
        board = std::make_unique<IdeaMapBoardController>(*db, prompts);
        board->document().setImages(db->listImages());
        board->load(boardId);
        canvas = std::make_unique<TimedCanvas>(*board);
        canvas->resize(kViewport);
        canvas->show();
        // The window must be exposed before repaint() paints anything.
        for (int i = 0; i < 20 && !canvas->windowHandle()->isExposed(); ++i)
            QApplication::processEvents();
        QApplication::processEvents();
    }

    // Scale 1 with the middle of the board in view.
    void showMiddle(double scale = 1)
    {
        board->changeView([scale](IdeaMapViewState &view) {
            view.setTransform(QPointF(-4000 * scale, -1500 * scale), scale);
        });
    }
};

LargeBoard &largeBoard()
{
    static LargeBoard *board = new LargeBoard;
    return *board;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the canvas has painted nothing for a while: the
// frames that follow a zoom are painted.
void settle(LargeBoard &map)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int seen = map.canvas->count;
    while (total.elapsed() < 5000) {
        QApplication::processEvents();
        if (map.canvas->count != seen) {
            seen = map.canvas->count;
            quiet.restart();
        } else if (quiet.elapsed() > 400) {
            break;
        }
        QThread::msleep(1);
    }
}

void reportPaints(benchmark::State &state, const std::vector<double> &wall, const std::vector<double> &cpu,
                  const std::string &prefix, const std::vector<double> &allCpu = {})
{
    if (!allCpu.empty()) {
        state.counters[prefix + "all_cpu_p50_ms"] = bench::percentile(allCpu, 0.50);
        state.counters[prefix + "all_cpu_p95_ms"] = bench::percentile(allCpu, 0.95);
    }
    state.counters[prefix + "p50_ms"] = bench::percentile(wall, 0.50);
    state.counters[prefix + "p95_ms"] = bench::percentile(wall, 0.95);
    state.counters[prefix + "max_ms"] = bench::percentile(wall, 1.0);
    state.counters[prefix + "cpu_p50_ms"] = bench::percentile(cpu, 0.50);
    state.counters[prefix + "cpu_p95_ms"] = bench::percentile(cpu, 0.95);
    state.counters[prefix + "cpu_max_ms"] = bench::percentile(cpu, 1.0);
}

// Each step and the repaint after it, on the clock and in processor time;
// `between` runs untimed after each step (the frames it paints are counted
// on their own, as "later" frames).
void timeRepaints(benchmark::State &state, LargeBoard &map, const std::function<void(int)> &step,
                  const std::function<void(int)> &between = {})
{
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> allCpu;
    std::vector<double> laterWall;
    std::vector<double> laterCpu;
    std::vector<double> laterAllCpu;
    int i = 0;
    const int paintsBefore = map.canvas->count;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        const double allCpuStart = processCpuMs();
        step(i);
        map.canvas->repaint();
        cpu.push_back(threadCpuMs() - cpuStart);
        allCpu.push_back(processCpuMs() - allCpuStart);
        wall.push_back(elapsedMs(timer));
        if (between) {
            state.PauseTiming();
            const size_t before = map.canvas->wallMs.size();
            between(i);
            const auto from = [before](const std::vector<double> &all) { return all.begin() + qsizetype(before); };
            laterWall.insert(laterWall.end(), from(map.canvas->wallMs), map.canvas->wallMs.cend());
            laterCpu.insert(laterCpu.end(), from(map.canvas->cpuMs), map.canvas->cpuMs.cend());
            laterAllCpu.insert(laterAllCpu.end(), from(map.canvas->allCpuMs), map.canvas->allCpuMs.cend());
            state.ResumeTiming();
        }
        ++i;
    }
    reportPaints(state, wall, cpu, "", allCpu);
    if (between) {
        reportPaints(state, laterWall, laterCpu, "later_", laterAllCpu);
        state.counters["later_paints"] = double(laterWall.size());
    }
    state.counters["paints"] = double(map.canvas->count - paintsBefore);
}

// Everything in view painted again from the board (the card pictures made
// before are kept, as after any change of the board).
void redrawWhole(LargeBoard &map)
{
    map.canvas->updateCanvasRect(QRectF(QPointF(0, 0), map.board->document().canvasSize()));
}

void BM_FullRepaintAtScaleOne(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    map.showMiddle();
    map.canvas->repaint(); // fills the caches of what is in view
    settle(map);
    timeRepaints(state, map, [&map](int) { redrawWhole(map); });
    state.counters["cards"] = double(map.board->document().cards().size());
}
BENCHMARK(BM_FullRepaintAtScaleOne)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(200));

// The same with every band painted on the interface thread: the whole work
// of the frame on the one thread.
void BM_FullRepaintAtScaleOneOneThread(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    const int threads = map.canvas->bandThreads();
    map.canvas->setBandThreads(1);
    map.showMiddle();
    map.canvas->repaint();
    settle(map);
    timeRepaints(state, map, [&map](int) { redrawWhole(map); });
    map.canvas->setBandThreads(threads);
}
BENCHMARK(BM_FullRepaintAtScaleOneOneThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zembra::bench::iterations(200));

// The whole board fitted into the viewport (the smallest zoom, 0.25): about
// half of the cards, groups and connections in view at once.
void BM_FullRepaintFitted(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    map.board->fitCards();
    map.canvas->repaint();
    settle(map);
    timeRepaints(state, map, [&map](int) { redrawWhole(map); });
    state.counters["scale"] = map.board->view().scale();
}
BENCHMARK(BM_FullRepaintFitted)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(200));

// The same with every band painted on the interface thread, to compare.
void BM_FullRepaintFittedOneThread(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    const int threads = map.canvas->bandThreads();
    map.canvas->setBandThreads(1);
    map.board->fitCards();
    map.canvas->repaint();
    settle(map);
    timeRepaints(state, map, [&map](int) { redrawWhole(map); });
    map.canvas->setBandThreads(threads);
    state.counters["scale"] = map.board->view().scale();
}
BENCHMARK(BM_FullRepaintFittedOneThread)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(200));

void BM_HitTest(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    QRandomGenerator random(3);
    const QSizeF canvas = map.board->document().canvasSize();
    std::vector<QPointF> points;
    for (int i = 0; i < 4096; ++i)
        points.emplace_back(random.bounded(canvas.width()), random.bounded(canvas.height()));
    size_t i = 0;
    for (auto _ : state) {
        const QPointF &p = points[i++ % points.size()];
        benchmark::DoNotOptimize(map.board->document().scene().visibleCardAt(p));
        benchmark::DoNotOptimize(map.board->document().scene().groupAt(p));
        benchmark::DoNotOptimize(map.board->gestures().cardAt(p));
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_PanStep(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    map.showMiddle();
    map.canvas->repaint();
    timeRepaints(state, map, [&map](int i) {
        // Back and forth across about four screens, 40 pixels a step.
        const double dx = (i / 100) % 2 == 0 ? -40 : 40;
        map.board->changeView([dx](IdeaMapViewState &view) { view.translateCanvas(QPointF(dx, dx / 2)); });
    });
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(400));

void BM_ZoomStep(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    map.showMiddle();
    map.canvas->repaint();
    settle(map);
    timeRepaints(
        state, map,
        [&map](int i) {
            // Seven steps out to 0.25 and seven back in, over and over.
            const bool out = (i / 7) % 2 == 0;
            map.board->changeView([out](IdeaMapViewState &view) { view.zoom(out ? 0.8 : 1.25); });
        },
        [&map](int i) {
            // A gesture ends every third step; the cards are drawn sharp after it.
            if (i % 3 == 2)
                settle(map);
        });
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(140));

// One pointer move of a card drag: the lists, the scene and the repaint.
void BM_DragStep(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    map.showMiddle();
    const IdeaMapCard &middle = map.board->document().cards()[size_t(12 * kColumns + 15)];
    const qint64 id = middle.id;
    map.board->gestures().startCardDrag(id);
    map.canvas->repaint();
    timeRepaints(state, map, [&map](int i) {
        const double dx = (i / 50) % 2 == 0 ? 3 : -3;
        map.board->gestures().dragCard(QPointF(dx, 1));
    });
    map.board->gestures().endCardDrag();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(200));

// A canvas of its own on the shared board, never painted before: a board
// just opened. The shared canvas is hidden meanwhile, so only this one
// paints.
struct FreshCanvas
{
    LargeBoard &map;
    std::unique_ptr<TimedCanvas> canvas;

    explicit FreshCanvas(LargeBoard &shared) : map(shared)
    {
        map.canvas->hide();
        canvas = std::make_unique<TimedCanvas>(*map.board);
        canvas->resize(kViewport);
        canvas->show();
        for (int i = 0; i < 20 && !canvas->windowHandle()->isExposed(); ++i)
            QApplication::processEvents();
    }
    ~FreshCanvas()
    {
        canvas.reset();
        map.canvas->show();
        QApplication::processEvents();
    }
};

// Runs the event loop for about the given time, as between two events of
// the pointer; the processor time of each pass (a paint, a timer, anything
// the interface thread does at a stretch) is kept.
void pump(int milliseconds, std::vector<double> &passes)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        const double cpu = threadCpuMs();
        QApplication::processEvents();
        passes.push_back(threadCpuMs() - cpu);
        QThread::usleep(500);
    }
}

// Runs the event loop until the canvas has painted nothing for a while.
void settleFresh(TimedCanvas &canvas, std::vector<double> &passes)
{
    QElapsedTimer total;
    total.start();
    int seen = canvas.count;
    while (total.elapsed() < 10000) {
        pump(400, passes);
        if (canvas.count == seen)
            break;
        seen = canvas.count;
    }
}

void reportPasses(benchmark::State &state, const std::vector<double> &passes)
{
    state.counters["pass_cpu_p95_ms"] = bench::percentile(passes, 0.95);
    state.counters["pass_cpu_max_ms"] = bench::percentile(passes, 1.0);
}

// A pan by hand over a board just opened at scale 1, one step for each
// event of the pointer (60 a second): every few steps a new row (or column)
// of cards comes into view. Each step's paint is timed, and every pass of
// the event loop between the steps.
void panAcross(benchmark::State &state, QPointF start, QPointF step)
{
    LargeBoard &map = largeBoard();
    map.board->changeView([start](IdeaMapViewState &view) { view.setTransform(start, 1); });
    FreshCanvas fresh(map);
    TimedCanvas &canvas = *fresh.canvas;
    std::vector<double> passes;
    settleFresh(canvas, passes);
    passes.clear();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        map.board->changeView([step](IdeaMapViewState &view) { view.translateCanvas(step); });
        canvas.repaint();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(elapsedMs(timer));
        state.PauseTiming();
        pump(16, passes);
        state.ResumeTiming();
    }
    reportPaints(state, wall, cpu, "");
    reportPasses(state, passes);
}

void BM_PanAcrossNewRows(benchmark::State &state)
{
    panAcross(state, QPointF(-900, 0), QPointF(0, -20));
}
BENCHMARK(BM_PanAcrossNewRows)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(200));

void BM_PanAcrossNewColumns(benchmark::State &state)
{
    panAcross(state, QPointF(0, -1200), QPointF(-30, 0));
}
BENCHMARK(BM_PanAcrossNewColumns)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(200));

// Three notches of the wheel towards the middle of a board just opened and
// fitted into the view (scale 0.25), then the frames that draw the cards
// sharp at the new scale. Each notch's event and paint is timed ("step"), and
// every paint after it ("later_") and every pass of the event loop.
void BM_WheelZoomFromFittedBoard(benchmark::State &state)
{
    LargeBoard &map = largeBoard();
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> laterWall;
    std::vector<double> laterCpu;
    std::vector<double> passes;
    std::vector<double> openingCpu;
    for (auto _ : state) {
        state.PauseTiming();
        // Fitted before the canvas first paints, as a board opens.
        map.board->fitCards();
        auto fresh = std::make_unique<FreshCanvas>(map);
        TimedCanvas &canvas = *fresh->canvas;
        std::vector<double> opening;
        settleFresh(canvas, opening);
        openingCpu.insert(openingCpu.end(), canvas.cpuMs.begin(), canvas.cpuMs.end());
        const size_t before = canvas.wallMs.size();
        state.ResumeTiming();
        for (int notch = 0; notch < 3; ++notch) {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadCpuMs();
            const QPointF at(kViewport.width() * 0.45, kViewport.height() * 0.55);
            QWheelEvent wheel(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&canvas, &wheel);
            canvas.repaint();
            cpu.push_back(threadCpuMs() - cpuStart);
            wall.push_back(elapsedMs(timer));
            const size_t painted = canvas.wallMs.size();
            pump(40, passes);
            // The notch's own paint is counted above, not as a later one.
            canvas.wallMs.erase(canvas.wallMs.begin() + qsizetype(painted) - 1);
            canvas.cpuMs.erase(canvas.cpuMs.begin() + qsizetype(painted) - 1);
        }
        settleFresh(canvas, passes);
        laterWall.insert(laterWall.end(), canvas.wallMs.begin() + qsizetype(before), canvas.wallMs.end());
        laterCpu.insert(laterCpu.end(), canvas.cpuMs.begin() + qsizetype(before), canvas.cpuMs.end());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    reportPaints(state, wall, cpu, "");
    reportPaints(state, laterWall, laterCpu, "later_");
    state.counters["later_paints"] = double(laterWall.size());
    reportPasses(state, passes);
    // The paints that show the board just opened, before the first notch.
    state.counters["open_cpu_max_ms"] = bench::percentile(openingCpu, 1.0);
    state.counters["scale"] = map.board->view().scale();
}
BENCHMARK(BM_WheelZoomFromFittedBoard)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(4));

} // namespace
