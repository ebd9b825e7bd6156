// The idea map as a user meets it: the large board (1,000 cards, 100 of them
// with pictures, 50 groups, 2,000 connections) opened on a canvas made afresh
// at scale 1 in the board's middle, then panned by hand on a trackpad and
// zoomed with a mouse wheel, each step an event sent through the canvas's own
// event handler and the paint it causes.
//
// - The first showing: the canvas made, shown and painted once, in a process
//   whose window has shown its text and icons before, as the application's
//   has before any of its screens.
// - The pan: 240 trackpad steps of 40 pixels across and 20 down, sixty a
//   second, turning back every 60 steps, so that the first stretch brings
//   cards into view that were never drawn.
// - The zoom: 112 wheel notches in bursts of seven, out and in, each burst
//   followed by the frames that draw the cards sharp at the new scale.
//
// Every step, frame and pass of the event loop in between is timed on the
// clock and in processor time of the interface thread, and the slowest are
// named with what the painter made in them. The argument is the number of
// rows of 40 cards: the smallest size runs in a few seconds.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "idea_map_large_board.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zembra;
using bench::threadCpuMs;

namespace {

constexpr QSize kViewport{1600, 1000};
// A trackpad reports about sixty times a second.
constexpr int kTrackpadEventMs = 16;
constexpr QPointF kPanStep{40, 20};
constexpr int kPanLeg = 60;
constexpr int kNotchesPerBurst = 7;
// Wheel notches of one burst come about this far apart.
constexpr int kNotchMs = 40;

IdeaMapPaintWork operator-(const IdeaMapPaintWork &a, const IdeaMapPaintWork &b)
{
    IdeaMapPaintWork work;
    work.cardPictures = a.cardPictures - b.cardPictures;
    work.cardTexts = a.cardTexts - b.cardTexts;
    work.thumbnailsDecoded = a.thumbnailsDecoded - b.thumbnailsDecoded;
    work.thumbnailsScaled = a.thumbnailsScaled - b.thumbnailsScaled;
    work.thumbnailsArrived = a.thumbnailsArrived - b.thumbnailsArrived;
    work.labels = a.labels - b.labels;
    work.labelPictures = a.labelPictures - b.labelPictures;
    work.groupHeaders = a.groupHeaders - b.groupHeaders;
    return work;
}

std::string describe(const IdeaMapPaintWork &work)
{
    std::string text;
    const auto add = [&text](qint64 count, const char *what) {
        if (count == 0)
            return;
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + " " + what;
    };
    add(work.cardPictures, "cards drawn");
    add(work.cardTexts, "card texts laid out");
    add(work.thumbnailsDecoded, "pictures decoded");
    add(work.thumbnailsScaled, "pictures scaled");
    add(work.thumbnailsArrived, "pictures taken from the loader");
    add(work.labels, "labels laid out");
    add(work.labelPictures, "labels drawn");
    add(work.groupHeaders, "group headers laid out");
    return text.empty() ? std::string("copies only") : text;
}

double load1()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// One timed piece of the interface thread's work.
struct Timed
{
    int index = 0;
    double wallMs = 0;
    double cpuMs = 0;
    IdeaMapPaintWork work;
    // Of a pass of the event loop: the canvas's paints in it.
    int paints = 0;
    double paintCpuMs = 0;
};

class Stopwatch
{
public:
    Stopwatch() { m_timer.start(); }
    double wallMs() const { return double(m_timer.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return threadCpuMs() - m_cpu; }

private:
    QElapsedTimer m_timer;
    double m_cpu = threadCpuMs();
};

// The canvas with each of its paints timed and accounted.
class StepCanvas : public IdeaMapCanvas
{
public:
    using IdeaMapCanvas::IdeaMapCanvas;
    std::vector<Timed> paints;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const IdeaMapPaintWork before = painter().work();
        const Stopwatch watch;
        IdeaMapCanvas::paintEvent(event);
        paints.push_back({int(paints.size()), watch.wallMs(), watch.cpuMs(), painter().work() - before});
    }
};

struct Board
{
    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    bench::NoIdeaMapPrompts prompts;
    std::unique_ptr<IdeaMapBoardController> board;

    explicit Board(int rows)
    {
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("map.zembra")));
        const qint64 boardId = db->getOrCreateIdeaMapBoard().id;
        bench::fillLargeBoard(*db, boardId, rows);
        board = std::make_unique<IdeaMapBoardController>(*db, prompts);
        board->document().setImages(db->listImages());
        board->load(boardId);
    }

    // Scale 1 with the middle of the board in view.
    void showMiddle(int rows)
    {
        const QSizeF canvas = board->document().canvasSize();
        const QPointF middle(canvas.width() / 2, std::min(canvas.height() / 2, rows * bench::kLargeBoardPitchY / 2));
        const QPointF translation = QPointF(kViewport.width() / 2.0, kViewport.height() / 2.0) - middle;
        board->changeView([translation](IdeaMapViewState &view) { view.setTransform(translation, 1); });
    }
};

// The window the map shows in: its rail and toolbar show text in the
// theme's styles and icons before any screen shows, so the process's first
// widget, fonts and icon glyphs are paid for before the map is. They stay
// paid for once the window goes.
void showWindowOnce()
{
    static bool shown = false;
    if (std::exchange(shown, true))
        return;
    QWidget window;
    window.resize(400, 40);
    auto *icon = new QLabel(&window);
    icon->setPixmap(QPixmap::fromImage(app_icons::image(u"map", 24, Qt::black)));
    int x = 30;
    for (const AppTextStyle style : {AppTextStyle::titleSmall, AppTextStyle::bodySmall, AppTextStyle::labelMedium}) {
        auto *label = new QLabel(QStringLiteral("Idea map"), &window);
        label->setFont(textFont(style));
        label->move(x, 0);
        x += 120;
    }
    window.show();
    window.repaint();
    QApplication::processEvents();
}

Board &boardOf(int rows)
{
    showWindowOnce();
    static std::map<int, std::unique_ptr<Board>> boards;
    auto &board = boards[rows];
    if (!board)
        board = std::make_unique<Board>(rows);
    return *board;
}

// A canvas made afresh on the board and shown: the time to its first paint.
struct Shown
{
    std::unique_ptr<StepCanvas> canvas;
    Timed opening;
};

Shown showFresh(Board &map)
{
    Shown shown;
    const Stopwatch watch;
    shown.canvas = std::make_unique<StepCanvas>(*map.board);
    shown.canvas->resize(kViewport);
    shown.canvas->show();
    for (int i = 0; i < 200 && shown.canvas->paints.empty(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    shown.opening = {0, watch.wallMs(), watch.cpuMs(),
                     shown.canvas->paints.empty() ? IdeaMapPaintWork{} : shown.canvas->paints.front().work};
    return shown;
}

// Runs the event loop for about the given time, as between two events of
// the pointer; each pass that did something (a paint, a timer) is kept.
void pump(StepCanvas &canvas, int milliseconds, std::vector<Timed> &passes, int index = -1)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        const IdeaMapPaintWork before = canvas.painter().work();
        const size_t paints = canvas.paints.size();
        const Stopwatch watch;
        QApplication::processEvents();
        const double cpu = watch.cpuMs();
        if (cpu > 0.05) {
            Timed pass{index < 0 ? int(passes.size()) : index, watch.wallMs(), cpu, canvas.painter().work() - before};
            for (size_t p = paints; p < canvas.paints.size(); ++p) {
                ++pass.paints;
                pass.paintCpuMs += canvas.paints[p].cpuMs;
            }
            passes.push_back(pass);
        }
        QThread::usleep(500);
    }
}

// Runs the event loop until the canvas has neither painted nor drawn
// anything ahead for a while.
void settle(StepCanvas &canvas, std::vector<Timed> &passes)
{
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 20000) {
        const size_t paints = canvas.paints.size();
        const qint64 drawn = canvas.painter().work().cardPictures;
        pump(canvas, 300, passes);
        if (canvas.paints.size() == paints && canvas.painter().work().cardPictures == drawn)
            break;
    }
}

std::vector<double> wallOf(const std::vector<Timed> &timed)
{
    std::vector<double> values;
    for (const Timed &t : timed)
        values.push_back(t.wallMs);
    return values;
}

std::vector<double> cpuOf(const std::vector<Timed> &timed)
{
    std::vector<double> values;
    for (const Timed &t : timed)
        values.push_back(t.cpuMs);
    return values;
}

void report(benchmark::State &state, const std::vector<Timed> &timed, const std::string &prefix)
{
    const std::vector<double> wall = wallOf(timed);
    const std::vector<double> cpu = cpuOf(timed);
    state.counters[prefix + "p50_ms"] = bench::percentile(wall, 0.50);
    state.counters[prefix + "p95_ms"] = bench::percentile(wall, 0.95);
    state.counters[prefix + "max_ms"] = bench::percentile(wall, 1.0);
    state.counters[prefix + "cpu_p95_ms"] = bench::percentile(cpu, 0.95);
    state.counters[prefix + "cpu_max_ms"] = bench::percentile(cpu, 1.0);
}

// The slowest pieces by processor time (the clock also counts the waits of a
// busy machine), with what the painter made in them.
void nameSlowest(const char *what, std::vector<Timed> timed, size_t count = 3)
{
    std::sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) { return a.cpuMs > b.cpuMs; });
    for (size_t i = 0; i < std::min(count, timed.size()); ++i)
        std::fprintf(stderr, "  slowest %s %d: %.2f ms clock, %.2f ms processor: %s%s\n", what, timed[i].index,
                     timed[i].wallMs, timed[i].cpuMs, describe(timed[i].work).c_str(),
                     timed[i].paints > 0 ? (", " + std::to_string(timed[i].paints) + " paints of "
                                            + std::to_string(timed[i].paintCpuMs).substr(0, 5) + " ms")
                                               .c_str()
                                         : "");
}

int rowsOf(const benchmark::State &state)
{
    return int(state.range(0));
}

// The smallest board runs a tenth of the steps.
int stepsFor(int rows, int full)
{
    return rows >= bench::kLargeBoardRows ? full : full / 10;
}

// Sends one event of the gesture through the canvas's own handler and paints
// what it changed: one timed step.
Timed sendStep(StepCanvas &canvas, int index, QWheelEvent &wheel)
{
    const IdeaMapPaintWork before = canvas.painter().work();
    const Stopwatch watch;
    QApplication::sendEvent(&canvas, &wheel);
    canvas.repaint();
    return {index, watch.wallMs(), watch.cpuMs(), canvas.painter().work() - before};
}

// Each iteration makes a canvas afresh, shows it and lets it settle (untimed),
// then times the gesture on it.
template<typename Gesture>
void onFreshCanvas(benchmark::State &state, int rows, std::vector<Timed> &passes, const Gesture &gesture)
{
    Board &map = boardOf(rows);
    for (auto _ : state) {
        state.PauseTiming();
        map.showMiddle(rows);
        Shown shown = showFresh(map);
        settle(*shown.canvas, passes);
        passes.clear();
        state.ResumeTiming();
        gesture(*shown.canvas);
        state.PauseTiming();
        shown.canvas.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_FirstShowing(benchmark::State &state)
{
    Board &map = boardOf(rowsOf(state));
    std::vector<Timed> openings;
    for (auto _ : state) {
        map.showMiddle(rowsOf(state));
        Shown shown = showFresh(map);
        openings.push_back(shown.opening);
        openings.back().index = int(openings.size()) - 1;
        state.PauseTiming();
        shown.canvas.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = openings.front().wallMs;
    state.counters["first_cpu_ms"] = openings.front().cpuMs;
    report(state, openings, "");
    state.counters["load1"] = load1();
    std::fprintf(stderr, "first showing: %s\n", describe(openings.front().work).c_str());
}
BENCHMARK(BM_FirstShowing)->Arg(5)->Arg(bench::kLargeBoardRows)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(5));

void BM_TrackpadPanOverNewCards(benchmark::State &state)
{
    const int rows = rowsOf(state);
    const int steps = stepsFor(rows, 240);
    std::vector<Timed> stepTimes;
    std::vector<Timed> passes;
    onFreshCanvas(state, rows, passes, [&](StepCanvas &canvas) {
        const QPointF at(kViewport.width() * 0.5, kViewport.height() * 0.5);
        for (int i = 0; i < steps; ++i) {
            // The content follows the fingers: it moves up and left while
            // the view travels right and down.
            const double sign = (i / kPanLeg) % 2 == 0 ? -1 : 1;
            const QPoint pixels = (kPanStep * sign).toPoint();
            const Qt::ScrollPhase phase = i == 0 ? Qt::ScrollBegin : Qt::ScrollUpdate;
            QWheelEvent wheel(at, canvas.mapToGlobal(at), pixels, pixels * 8, Qt::NoButton, Qt::NoModifier, phase,
                              false);
            stepTimes.push_back(sendStep(canvas, i, wheel));
            pump(canvas, kTrackpadEventMs, passes, i);
        }
    });
    report(state, stepTimes, "");
    const auto slowest = std::max_element(stepTimes.begin(), stepTimes.end(),
                                          [](const Timed &a, const Timed &b) { return a.wallMs < b.wallMs; });
    state.counters["max_step"] = slowest->index;
    report(state, passes, "pass_");
    state.counters["load1"] = load1();
    std::fprintf(stderr, "pan over %d rows:\n", rows);
    nameSlowest("step", stepTimes);
    nameSlowest("pass after step", passes, 3);
}
BENCHMARK(BM_TrackpadPanOverNewCards)->Arg(5)->Arg(bench::kLargeBoardRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WheelZoomAndSharpen(benchmark::State &state)
{
    const int rows = rowsOf(state);
    const int notches = stepsFor(rows, 112);
    std::vector<Timed> notchTimes;
    std::vector<Timed> later;
    std::vector<Timed> passes;
    onFreshCanvas(state, rows, passes, [&](StepCanvas &canvas) {
        const QPointF at(kViewport.width() * 0.45, kViewport.height() * 0.55);
        for (int i = 0; i < notches; ++i) {
            const bool out = (i / kNotchesPerBurst) % 2 == 0;
            QWheelEvent wheel(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, out ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            notchTimes.push_back(sendStep(canvas, i, wheel));
            if ((i + 1) % kNotchesPerBurst != 0) {
                pump(canvas, kNotchMs, passes);
                continue;
            }
            // The burst ends: every frame until the canvas is quiet.
            const size_t painted = canvas.paints.size();
            settle(canvas, passes);
            for (size_t p = painted; p < canvas.paints.size(); ++p) {
                later.push_back(canvas.paints[p]);
                later.back().index = i;
            }
        }
    });
    report(state, notchTimes, "");
    report(state, later, "later_");
    state.counters["later_frames"] = double(later.size());
    report(state, passes, "pass_");
    state.counters["load1"] = load1();
    std::fprintf(stderr, "zoom over %d rows:\n", rows);
    nameSlowest("notch", notchTimes);
    nameSlowest("frame after the burst ending with notch", later);
    nameSlowest("pass", passes, 2);
}
BENCHMARK(BM_WheelZoomAndSharpen)->Arg(5)->Arg(bench::kLargeBoardRows)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
