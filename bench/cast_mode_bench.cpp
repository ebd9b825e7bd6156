// The Cast mode opened from the workspace window on a generated book of 40
// chapters of 10 scenes (440 sections) whose first character is linked to
// every section, so that its "Used in" strip holds 440 chips, and 29 other
// characters to some sections each. Measures, from the switch until the
// screen is laid out and painted: the time on the clock, the interface
// thread's processor time, and the longest gap between ticks of a 1 ms timer
// on the interface thread (how long the window could not answer).
#include "bench_smoke.h"
#include "book_generator.h"
#include "bench_timing.h"
#include "book_window.h"

#include "features/planning/planning_pane.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <map>

using namespace zembra;
using bench::threadCpuMs;

namespace {

constexpr int characters = 30;

struct CastBook
{
    explicit CastBook(qint64 words)
        : project(bench::BookOptions{.totalWords = words})
    {
        ProjectDatabase &db = *project.db;
        // Hundreds of links, written without waiting for the disk each time.
        db.database().exec("PRAGMA synchronous = OFF");
        std::vector<qint64> sections;
        for (const BookNode &node : db.listNodes())
            sections.push_back(node.id);
        for (int c = 0; c < characters; ++c) {
            // "Aaron" sorts first, so the pane selects him when it opens.
            const QString name = c == 0 ? QStringLiteral("Aaron Everywhere") : QStringLiteral("Character %1").arg(c);
            const qint64 id = db.createPlanningItem(
                PlanningItemType::character, name, QStringLiteral("Someone the story needs"),
                QStringLiteral("A few lines about where they come from."),
                {{QStringLiteral("role"), QStringLiteral("Role %1").arg(c)}, {QStringLiteral("age"), QStringLiteral("40")}});
            ids.push_back(id);
            for (std::size_t s = 0; s < sections.size(); ++s)
                if (c == 0 || (s + std::size_t(c)) % 9 == 0)
                    db.setPlanningItemLinked(sections[s], id, true);
        }
        for (int c = 1; c < 6; ++c)
            db.createCharacterRelationship(ids[0], ids[std::size_t(c)], QStringLiteral("Friends"), std::nullopt);
        usedIn = db.listNodesForPlanningItem(ids[0]).size();
        db.close();
    }

    bench::GeneratedProject project;
    std::vector<qint64> ids;
    std::size_t usedIn = 0;
};

CastBook &book(qint64 words)
{
    static std::map<qint64, std::unique_ptr<CastBook>> books;
    auto &slot = books[words];
    if (!slot)
        slot = std::make_unique<CastBook>(words);
    return *slot;
}

struct Measured
{
    double openMs = 0;
    double openCpuMs = 0;
    double longestGapMs = 0;
    bool shown = false;
};

Measured measure(CastBook &sample)
{
    const bench::BookWindow window(sample.project.db->path());
    ZembraHome &home = *window.home;

    Measured measured;
    const test::StallWatch watch;
    const double cpuStart = threadCpuMs();
    PlanningPane *pane = nullptr;
    bench::switchModeUntil(home, QStringLiteral("characters"), watch, [&] {
        if (!pane)
            pane = home.findChild<PlanningPane *>();
        return pane != nullptr;
    });
    // The turns that lay the screen out and paint it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    measured.openMs = double(watch.elapsedMs());
    measured.openCpuMs = threadCpuMs() - cpuStart;
    measured.longestGapMs = double(watch.longestGapMs());
    measured.shown = pane && pane->isVisible() && pane->selectedId() == sample.ids.front() &&
                     pane->usedInNodes().size() == sample.usedIn;
    return measured;
}

void BM_OpenCastMode(benchmark::State &state)
{
    CastBook &sample = book(state.range(0));
    std::vector<double> open, cpu, gaps;
    for (auto _ : state) {
        const Measured measured = measure(sample);
        if (!measured.shown) {
            state.SkipWithError("the Cast mode did not show the character used everywhere");
            return;
        }
        open.push_back(measured.openMs);
        cpu.push_back(measured.openCpuMs);
        gaps.push_back(measured.longestGapMs);
        state.SetIterationTime(measured.openMs / 1000.0);
    }
    state.counters["used_in"] = double(sample.usedIn);
    bench::reportMedianAndMax(state, "open", open);
    state.counters["open_cpu_p50_ms"] = bench::percentile(cpu, 0.5);
    bench::reportMedianAndMax(state, "longest_gap", gaps);
}
BENCHMARK(BM_OpenCastMode)->Apply(bench::onSmallAndLargeBook)->Iterations(zembra::bench::iterations(5));

} // namespace
