// Switching boards in the idea map workspace: a project of ten boards with
// 1,000 cards, 10 groups and 1,000 connections each, and 20 pictures, shown
// at 1600 x 1000. One switch is timed from the board menu's choice to the
// new board painted (read, scene, fit, toolbar, inspector and canvas).
#include "bench_smoke.h"
#include "bench_timing.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace zembra;
using bench::threadCpuMs;

namespace {

constexpr int kBoards = 10;
constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr QSize kWindow{1600, 1000};

QByteArray pictureBytes(int hue)
{
    QImage image(256, 170, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 90, 235));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct TenBoards
{
    QTemporaryDir dir;
    std::shared_ptr<ProjectDatabase> db;
    std::unique_ptr<IdeaMapWorkspace> workspace;
    std::vector<qint64> boards;
    int next = 1;

    TenBoards()
    {
        db = std::make_shared<ProjectDatabase>(dir.filePath(QStringLiteral("map.zembra")));
        db->inIdeaMapTransaction([&] {
            std::vector<qint64> images;
            for (int i = 0; i < 20; ++i) {
                const QByteArray bytes = pictureBytes(i * 17);
                images.push_back(db->createImage(QStringLiteral("Picture %1").arg(i), QStringLiteral("image/jpeg"),
                                                 bytes, bytes, 256, 170, std::nullopt, std::nullopt, std::nullopt));
            }
            boards.push_back(db->getOrCreateIdeaMapBoard().id);
            for (int b = 1; b < kBoards; ++b)
                boards.push_back(db->createIdeaMapBoard(QStringLiteral("Board %1").arg(b)).id);
            for (const qint64 board : boards) {
                std::vector<qint64> cards;
                for (int i = 0; i < kColumns * kRows; ++i) {
                    const bool picture = i % 50 == 7;
                    cards.push_back(db->createIdeaMapCard(
                        board, IdeaMapCardKind::note, QStringLiteral("Card %1 on board %2").arg(i).arg(board),
                        QStringLiteral("What happens here, in a few words of body text."), (i % kColumns) * 300.0 + 20,
                        (i / kColumns) * 200.0 + 30, picture ? 260 : 232, picture ? 170 : 132, std::nullopt,
                        picture ? std::optional<qint64>(images[size_t(i % 20)]) : std::nullopt));
                }
                for (int g = 0; g < 10; ++g)
                    db->createIdeaMapGroup(board, QStringLiteral("Group %1").arg(g), g * 1200.0, 0, 620, 420);
                for (size_t i = 0; i + 1 < cards.size(); ++i)
                    db->createIdeaMapConnection(board, cards[i], cards[i + 1], QString(), true);
            }
        });
        // No command runs, so no dialog is ever asked for.
        IdeaMapWorkspaceInputs in;
        in.database = db;
        in.planning = db;
        workspace = std::make_unique<IdeaMapWorkspace>(std::move(in));
        workspace->resize(kWindow);
        workspace->show();
        for (int i = 0; i < 20 && !workspace->windowHandle()->isExposed(); ++i)
            QApplication::processEvents();
        QApplication::processEvents();
    }
};

TenBoards &tenBoards()
{
    static TenBoards *map = new TenBoards;
    return *map;
}

// Switches round the boards; each switch timed from the choice to the new
// board painted, on the clock and in processor time of the interface thread
// (on a busy machine the clock also counts the time it waited for a
// processor). A board shown for the first time shows its cards as plain
// shapes first and draws them in full over the next frames: the time until
// every card in view is drawn in full is counted on its own ("sharp_").
void timeSwitches(benchmark::State &state)
{
    TenBoards &map = tenBoards();
    IdeaMapWorkspaceController &controller = *map.workspace->controller();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<double> sharpTimes;
    for (auto _ : state) {
        const qint64 board = map.boards[size_t(map.next++) % map.boards.size()];
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        auto switching = controller.switchBoard(board);
        map.workspace->repaint();
        cpuTimes.push_back(threadCpuMs() - cpu);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (controller.board().document().boardId() != board
            || controller.board().document().cards().size() != size_t(kColumns * kRows))
            state.SkipWithError("the board was not shown");
        while (map.workspace->canvas()->painter().hasUnsharpCards() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        sharpTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    bench::reportPercentiles(state, times);
    state.counters["cpu_p50_ms"] = bench::percentile(cpuTimes, 0.50);
    state.counters["cpu_p95_ms"] = bench::percentile(cpuTimes, 0.95);
    state.counters["cpu_max_ms"] = bench::percentile(cpuTimes, 1.0);
    state.counters["sharp_p50_ms"] = bench::percentile(sharpTimes, 0.50);
    state.counters["sharp_p95_ms"] = bench::percentile(sharpTimes, 0.95);
}

// Each of the nine other boards shown for the first time: the painter lays
// out and draws every card in view anew.
void BM_SwitchToABoardNotShownBefore(benchmark::State &state)
{
    timeSwitches(state);
}
BENCHMARK(BM_SwitchToABoardNotShownBefore)->Iterations(zembra::bench::iterations(kBoards - 1))->Unit(benchmark::kMillisecond);

// Round the ten boards again and again.
void BM_SwitchToABoardShownBefore(benchmark::State &state)
{
    timeSwitches(state);
}
BENCHMARK(BM_SwitchToABoardShownBefore)->Iterations(zembra::bench::iterations(30))->Unit(benchmark::kMillisecond);

} // namespace
