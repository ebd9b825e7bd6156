// Opening the manuscript check on the generated 500,000-word book as the
// window does it: the check of the whole book through the background jobs
// (a connection of its own on a pool thread), then its review dialog. Times
// the wall clock until the first findings are painted in the dialog's list,
// and the longest gap between ticks of a 1 ms timer on the interface thread
// meanwhile (how long the window could not answer).
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"

#include "data/checks/manuscript_validator.h"
#include "features/editor/manuscript_check_dialog.h"
#include "features/editor/manuscript_issue_list.h"
#include "jobs/background_jobs.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

bench::GeneratedProject &project()
{
    static bench::GeneratedProject instance({.halfRussian = true});
    return instance;
}

// Quits the loop once a widget that shows findings was painted.
class FirstFindingsWatch : public QObject
{
public:
    explicit FirstFindingsWatch(QEventLoop &loop) : _loop(loop) {}
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *list = watched->parent() ? qobject_cast<ManuscriptIssueListView *>(watched->parent()) : nullptr;
        if (!shown && event->type() == QEvent::Paint && list && watched == list->viewport()
            && list->model()->rowCount() > 0) {
            shown = true;
            _loop.quit();
        }
        return false;
    }

private:
    QEventLoop &_loop;
};

struct Opening
{
    double firstShownMs = 0;
    double longestGapMs = 0;
    size_t issues = 0;
    bool shown = false;
};

// One opening: the timer ticks from the start, the check runs, the dialog
// opens, and the clock stops when the list first paints findings.
Opening openCheck(bench::GeneratedProject &book)
{
    Opening opening;
    QEventLoop loop;
    FirstFindingsWatch watch(loop);
    qApp->installEventFilter(&watch);
    const test::StallWatch clock;
    std::unique_ptr<ManuscriptCheckDialog> dialog;
    BackgroundJobs jobs;
    auto open = [&]() -> QCoro::Task<> {
        auto work = [](ProjectDatabase &db) { return ManuscriptValidator::check(db); };
        BackgroundJobResult<ManuscriptCheckReport> checked = co_await jobs.run(book.db->path(), work);
        if (checked.status != BackgroundJobStatus::finished) {
            loop.quit();
            co_return;
        }
        opening.issues = checked.value->issues.size();
        dialog = std::make_unique<ManuscriptCheckDialog>(std::move(*checked.value), false);
        dialog->show();
    };
    QCoro::Task<> opened = open();
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 shownAt = clock.elapsedMs();
    qApp->removeEventFilter(&watch);
    opening.shown = watch.shown;
    opening.firstShownMs = double(shownAt);
    opening.longestGapMs = double(clock.longestGapMs());
    return opening;
}

void BM_OpenCheckFromWindow(benchmark::State &state)
{
    bench::GeneratedProject &book = project();
    // The window has drawn before: fonts, icons and styles are loaded.
    openCheck(book);
    std::vector<double> firstShown, longestGap;
    size_t issues = 0;
    for (auto _ : state) {
        const Opening opening = openCheck(book);
        if (!opening.shown)
            state.SkipWithError("no findings were shown within a minute");
        firstShown.push_back(opening.firstShownMs);
        longestGap.push_back(opening.longestGapMs);
        issues = opening.issues;
    }
    state.counters["issues"] = double(issues);
    state.counters["first_shown_p50_ms"] = bench::percentile(firstShown, 0.5);
    state.counters["first_shown_max_ms"] = bench::percentile(firstShown, 1.0);
    state.counters["longest_gap_p50_ms"] = bench::percentile(longestGap, 0.5);
    state.counters["longest_gap_max_ms"] = bench::percentile(longestGap, 1.0);
}
BENCHMARK(BM_OpenCheckFromWindow)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(5));

} // namespace
