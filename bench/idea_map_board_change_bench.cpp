// The idea map of the generated book (40 chapters of 10 scenes) in the
// workspace window, its board holding a card for every second chapter and
// scene and 50 notes, so that the project items panel lists every node and
// marks half of them as on the map.
//
// - BM_OpenIdeaMapMode: the idea map opened from the editor, until the board
//   is shown, laid out and painted.
// - BM_MoveCardOnBookBoard: a note card dragged on the canvas by the pointer
//   (a press, ten moves and a release, each sent through the window's event
//   handling, then the passes of the event loop until it is painted), back
//   and forth. Reported: each turn of the interface thread (a press, a move
//   or the release with its paint), its median and its longest, and the
//   release with its paint on its own.
// - BM_AddItemToBookBoard: a node added to the board as the panel's add
//   button adds it, then taken away again with undo, each until painted.
//
// Every figure is the clock's; the longest gap between ticks of a 1 ms timer
// on the interface thread says how long the window could not answer.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"
#include "book_window.h"

#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_project_items_panel.h"
#include "features/idea_map/idea_map_structure_commands.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>

using namespace zembra;

namespace {

constexpr int kNotes = 50;
constexpr int kColumns = 20;
constexpr int kMoves = 10;
constexpr QPointF kDragDistance{160, 80};

struct BookBoard
{
    explicit BookBoard(qint64 words) : project(bench::BookOptions{.totalWords = words})
    {
        ProjectDatabase &db = *project.db;
        db.database().exec("PRAGMA synchronous = OFF");
        const qint64 board = db.getOrCreateIdeaMapBoard().id;
        db.inIdeaMapTransaction([&] {
            int placed = 0;
            const auto place = [&placed](int &column, int &row) {
                column = placed % kColumns;
                row = placed / kColumns;
                ++placed;
            };
            // Notes first: the view opens on the board's top left, where they are.
            for (int i = 0; i < kNotes; ++i) {
                int column = 0, row = 0;
                place(column, row);
                const qint64 id = db.createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Idea %1").arg(i),
                                                       QStringLiteral("Something to remember about the story."),
                                                       40 + column * 280, 40 + row * 180, 232, 132);
                if (i == 0)
                    note = id;
            }
            bool every = false;
            for (const BookNode &node : db.listNodes()) {
                ++nodes;
                if ((every = !every)) {
                    int column = 0, row = 0;
                    place(column, row);
                    db.createIdeaMapCard(board, IdeaMapCardKind::bookNode, node.title, QString(), 40 + column * 280,
                                         40 + row * 180, 232, 132, node.id);
                }
            }
        });
        db.close();
    }

    bench::GeneratedProject project;
    qint64 note = 0;
    int nodes = 0;
};

BookBoard &book(qint64 words)
{
    static std::map<qint64, std::unique_ptr<BookBoard>> books;
    auto &slot = books[words];
    if (!slot)
        slot = std::make_unique<BookBoard>(words);
    return *slot;
}

// The passes of the event loop that lay out and paint what is pending.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

struct OpenWindow : bench::BookWindow
{
    IdeaMapWorkspace *workspace = nullptr;
    double openMs = 0;
    double openLongestGapMs = 0;

    explicit OpenWindow(BookBoard &sample) : bench::BookWindow(sample.project.db->path())
    {
        const test::StallWatch watch;
        const auto ready = [this] {
            if (!workspace)
                workspace = home->findChild<IdeaMapWorkspace *>();
            return workspace && workspace->controller()
                   && workspace->controller()->state() == IdeaMapWorkspaceController::State::ready
                   && workspace->canvas() && workspace->canvas()->isVisible();
        };
        bench::switchModeUntil(*home, QStringLiteral("ideaMap"), watch, ready);
        settle();
        openMs = double(watch.elapsedMs());
        openLongestGapMs = double(watch.longestGapMs());
        if (!ready())
            workspace = nullptr;
    }
};

void BM_OpenIdeaMapMode(benchmark::State &state)
{
    BookBoard &sample = book(state.range(0));
    std::vector<double> open, gaps;
    for (auto _ : state) {
        const OpenWindow window(sample);
        if (!window.workspace || window.workspace->projectItems()->shownReferences().empty()) {
            state.SkipWithError("the idea map did not show the board and its project items");
            return;
        }
        open.push_back(window.openMs);
        gaps.push_back(window.openLongestGapMs);
        state.SetIterationTime(window.openMs / 1000.0);
    }
    state.counters["nodes"] = sample.nodes;
    bench::reportMedianAndMax(state, "open", open);
    bench::reportMedianAndMax(state, "longest_gap", gaps);
}
BENCHMARK(BM_OpenIdeaMapMode)->Apply(bench::onSmallAndLargeBook)->Iterations(zembra::bench::iterations(5));

// The interface thread's processor time of the last turn.
double lastTurnCpuMs = 0;

// Sends one pointer event to the canvas as the window delivers it, then lets
// the event loop paint; answers the turn's time on the clock.
double turn(IdeaMapCanvas &canvas, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = bench::threadCpuMs();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, canvas.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
    settle();
    lastTurnCpuMs = bench::threadCpuMs() - cpuStart;
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_MoveCardOnBookBoard(benchmark::State &state)
{
    BookBoard &sample = book(state.range(0));
    const OpenWindow window(sample);
    if (!window.workspace) {
        state.SkipWithError("the idea map did not open");
        return;
    }
    IdeaMapCanvas &canvas = *window.workspace->canvas();
    IdeaMapBoardController &board = window.workspace->controller()->board();
    std::vector<double> turns, releases, releaseCpu;
    double longestGap = 0;
    bool forth = true;
    for (auto _ : state) {
        const IdeaMapCard *card = board.document().card(sample.note);
        if (!card) {
            state.SkipWithError("the note is not on the board");
            return;
        }
        const QPointF from = board.view().toViewport(QPointF(card->x + 40, card->y + 40));
        const QPointF by = forth ? kDragDistance : -kDragDistance;
        const double before = card->x;
        test::StallWatch watch;
        double total = turn(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        turns.push_back(total);
        for (int step = 1; step <= kMoves; ++step) {
            turns.push_back(turn(canvas, QEvent::MouseMove, from + by * (double(step) / kMoves), Qt::LeftButton));
            total += turns.back();
        }
        turns.push_back(turn(canvas, QEvent::MouseButtonRelease, from + by, Qt::NoButton));
        releases.push_back(turns.back());
        releaseCpu.push_back(lastTurnCpuMs);
        total += turns.back();
        longestGap = std::max(longestGap, double(watch.longestGapMs()));
        state.SetIterationTime(total / 1000.0);
        const IdeaMapCard *moved = board.document().card(sample.note);
        if (!moved || moved->x == before) {
            state.SkipWithError("the card did not move");
            return;
        }
        forth = !forth;
    }
    bench::reportMedianAndMax(state, "turn", turns);
    bench::reportMedianAndMax(state, "release", releases);
    state.counters["release_cpu_p50_ms"] = bench::percentile(releaseCpu, 0.5);
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_MoveCardOnBookBoard)->Apply(bench::onSmallAndLargeBook)->Iterations(zembra::bench::iterations(20));

void BM_AddItemToBookBoard(benchmark::State &state)
{
    BookBoard &sample = book(state.range(0));
    const OpenWindow window(sample);
    if (!window.workspace) {
        state.SkipWithError("the idea map did not open");
        return;
    }
    IdeaMapWorkspaceController &controller = *window.workspace->controller();
    IdeaMapBoardController &board = controller.board();
    IdeaMapStructureCommands &structure = *window.workspace->structureCommands();
    std::vector<double> adds, undos, addCpu;
    double longestGap = 0;
    for (auto _ : state) {
        // A node the board has no card for.
        std::optional<IdeaMapReference> reference;
        for (const BookNode &node : controller.nodes()) {
            const bool shown = std::any_of(board.document().cards().begin(), board.document().cards().end(),
                                           [&node](const IdeaMapCard &card) { return card.bookNodeId == node.id; });
            if (!shown && node.nodeType != BookNodeType::book) {
                reference = ideaMapReferenceForNode(node);
                break;
            }
        }
        if (!reference) {
            state.SkipWithError("every node is on the map");
            return;
        }
        const size_t cards = board.document().cards().size();
        test::StallWatch watch;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = bench::threadCpuMs();
        // What the panel's add button runs.
        structure.addReferenceAt(*reference, board.visibleCenter());
        settle();
        adds.push_back(double(clock.nsecsElapsed()) / 1e6);
        addCpu.push_back(bench::threadCpuMs() - cpuStart);
        const bool added = board.document().cards().size() == cards + 1;
        clock.restart();
        board.undo();
        settle();
        undos.push_back(double(clock.nsecsElapsed()) / 1e6);
        longestGap = std::max(longestGap, double(watch.longestGapMs()));
        state.SetIterationTime((adds.back() + undos.back()) / 1000.0);
        if (!added || board.document().cards().size() != cards) {
            state.SkipWithError("the item was not added and taken away again");
            return;
        }
    }
    bench::reportMedianAndMax(state, "add", adds);
    state.counters["add_cpu_p50_ms"] = bench::percentile(addCpu, 0.5);
    bench::reportMedianAndMax(state, "undo", undos);
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_AddItemToBookBoard)->Apply(bench::onSmallAndLargeBook)->Iterations(zembra::bench::iterations(10));

} // namespace
