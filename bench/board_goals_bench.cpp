// The manuscript board over 2,000 sections (built, laid out and painted, and
// a filter change applied) and the writing goals dashboard over ten years
// of daily writing.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"

#include "data/store/project_database.h"
#include "features/board/scene_board_prompts.h"
#include "features/board/scene_board_workspace.h"
#include "features/goals/writing_goals_dashboard.h"
#include "features/goals/writing_goals_prompts.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace zembra;
using bench::threadCpuMs;

namespace {

// The book both board benchmarks share. Its scenes get differing statuses, summaries and numbers
// of planning links, so the board has uneven columns and cards to lay out.
struct BoardBook
{
    // 100 chapters of 19 scenes: 2,000 cards.
    bench::GeneratedProject project{bench::BookOptions{100, 19, 200'000}};
    // The project keeps ownership, so the deleter does nothing; a default one would destroy the
    // database a second time. This member has to stay below project, which it is initialised from.
    std::shared_ptr<ProjectDatabase> db{project.db.get(), [](ProjectDatabase *) {}};
    qint64 character = 0;

    BoardBook()
    {
        const BookNodeStatus statuses[] = {BookNodeStatus::planned, BookNodeStatus::drafting,
                                           BookNodeStatus::needsRevision, BookNodeStatus::ready, BookNodeStatus::hidden};
        std::vector<qint64> items;
        // Even numbers become characters and odd ones plot threads, six of each, so items[0] is a
        // character.
        for (int i = 0; i < 12; ++i)
            items.push_back(db->createPlanningItem(i % 2 ? PlanningItemType::plotThread : PlanningItemType::character,
                                                   QStringLiteral("Item %1").arg(i), std::nullopt));
        character = items[0];
        int n = 0;
        for (const qint64 id : project.book.sceneIds) {
            NodeChanges changes;
            // The five statuses take turns, which gives each of them 380 of the 1,900 scenes.
            changes.status = statuses[n % 5];
            changes.summary = QStringLiteral("A scene in which something happens to somebody, number %1, with words "
                                             "enough to wrap over a few lines of the card.")
                                  .arg(n);
            db->updateNode(id, changes);
            // Scene n gets n % 7 links, from none to six, starting at item n % 12: scene 20 gets
            // six, to items 8 to 11 and then 0 and 1. With fewer links than items, no item comes
            // twice in one scene.
            for (int t = 0; t < n % 7; ++t)
                db->setPlanningItemLinked(id, items[std::size_t((n + t) % 12)], true);
            ++n;
        }
    }
};

BoardBook &boardBook()
{
    // Built on the first call, which the benchmarks make before their timed loops, so filling the
    // book is not in their figures.
    static BoardBook shared;
    return shared;
}

// Answers both prompts at once with no value, so no dialog can hold up a run.
class NoPrompts : public SceneBoardPrompts
{
public:
    std::optional<SceneBoardDraft> editCard(QWidget *, const BookNode &) override { return std::nullopt; }
    std::optional<std::vector<qint64>> pickFilter(QWidget *, PlanningItemType, const std::vector<PlanningItem> &,
                                                  const std::vector<qint64> &) override
    {
        return std::nullopt;
    }
};

void BM_BuildSceneBoard(benchmark::State &state)
{
    BoardBook &book = boardBook();
    NoPrompts prompts;
    int cards = 0;
    for (auto _ : state) {
        // The board is also destroyed at the end of each iteration, so the time covers tearing it
        // down as well as building it.
        SceneBoardWorkspace board({book.db, book.db, {}, {}, {}}, prompts);
        board.resize(1440, 900);
        board.show();
        board.repaint();
        QApplication::processEvents();
        // Started again each time, so the counter shows the cards of one board and not a sum over
        // the iterations.
        cards = 0;
        for (const BookNodeStatus status : scene_board::columnStatuses)
            cards += int(board.cardIds(status).size());
    }
    state.counters["cards"] = cards;
}
BENCHMARK(BM_BuildSceneBoard)->Unit(benchmark::kMillisecond);

void BM_SceneBoardFilterChange(benchmark::State &state)
{
    BoardBook &book = boardBook();
    NoPrompts prompts;
    // One board serves all iterations, so building it is not timed and each change starts from the
    // filter the last one left.
    SceneBoardWorkspace board({book.db, book.db, {}, {}, {}}, prompts);
    board.resize(1440, 900);
    board.show();
    QApplication::processEvents();
    int round = 0;
    std::vector<double> wall;
    std::vector<double> cpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        // Narrow, then widen again: both are filter changes.
        board.setSearchText(round++ % 2 ? QString() : QStringLiteral("number 1"));
        board.repaint();
        QApplication::processEvents();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    bench::reportPercentiles(state, wall);
    state.counters["cpu_p50_ms"] = bench::percentile(cpu, 0.50);
    state.counters["cpu_p95_ms"] = bench::percentile(cpu, 0.95);
    state.counters["cpu_max_ms"] = bench::percentile(cpu, 1.0);
}
BENCHMARK(BM_SceneBoardFilterChange)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(100));

struct GoalsBook
{
    // Ten years of writing, one session or two each day, over 2,000 sections.
    bench::GeneratedProject project{bench::BookOptions{100, 19, 200'000}};
    std::shared_ptr<ProjectDatabase> db{project.db.get(), [](ProjectDatabase *) {}};

    GoalsBook()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The database reads its time through this shared value, so the loop can date each entry
        // by moving it. The lambda's copy of the pointer keeps the value alive.
        auto clock = std::make_shared<qint64>(now);
        db->setClock([clock]() { return *clock; });
        const qint64 day = 86'400'000;
        // The quick run keeps a month of it.
        const int days = bench::smokeRun() ? 30 : 3650;
        // The oldest day comes first, so the clock only moves forward. Both ends count: 3,650
        // gives 3,651 days and, with a second entry on every third day, 4,868 calls.
        for (int back = days; back >= 0; --back) {
            *clock = now - back * day;
            db->recordWritingActivity(project.book.sceneIds[std::size_t(back) % project.book.sceneIds.size()],
                                      300 + back % 500, 1500);
            if (back % 3 == 0)
                db->recordWritingActivity(project.book.chapterIds[std::size_t(back) % project.book.chapterIds.size()],
                                          120, 600);
        }
        *clock = now;
        // Real time returns before the goal is set and a dashboard opens; otherwise the database
        // would go on reading the moment this book was built.
        db->setClock([]() { return QDateTime::currentMSecsSinceEpoch(); });
        db->updateWritingGoal(200'000, 1000, now + 90 * day);
    }
};

GoalsBook &goalsBook()
{
    static GoalsBook shared;
    return shared;
}

void BM_OpenWritingGoalsDashboard(benchmark::State &state)
{
    GoalsBook &book = goalsBook();
    DialogWritingGoalsPrompts prompts;
    std::size_t sessions = 0;
    for (auto _ : state) {
        WritingGoalsDashboard dashboard(book.db, prompts);
        dashboard.resize(1200, 800);
        dashboard.show();
        dashboard.repaint();
        QApplication::processEvents();
        sessions = dashboard.sessions().size();
    }
    state.counters["sessions"] = double(sessions);
}
BENCHMARK(BM_OpenWritingGoalsDashboard)->Unit(benchmark::kMillisecond);

} // namespace
