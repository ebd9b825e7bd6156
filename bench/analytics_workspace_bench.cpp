// The analytics mode opened from the workspace window on the generated
// 500,000-word book: the time from the switch to the report tabs (on the clock
// and as the interface thread's processor time) and the longest gap between
// ticks of a 1 ms timer on the interface thread until every tab is built (how
// long the window could not answer). A second benchmark builds and shows the
// five report pages of that book's report with its findings repeated to
// 80,000, a part of a page per turn as the workspace builds them, below a
// title bar drawn before.
#include "bench_smoke.h"
#include "book_generator.h"
#include "bench_timing.h"
#include "book_window.h"

#include "data/analytics/book_analytics_service.h"
#include "features/analytics/analytics_report_pages.h"
#include "features/analytics/book_analytics_workspace.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/workspace_window_state.h"
#include "support/stall_watch.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace zembra;
using bench::threadCpuMs;

namespace {

bench::GeneratedProject &project()
{
    static bench::GeneratedProject instance;
    return instance;
}

struct Measured
{
    double tabsMs = 0;
    double tabsCpuMs = 0;
    double longestGapMs = 0;
    // The interface thread's processor time in its longest turn: the gap
    // without the time other programs held the processor.
    double longestTurnCpuMs = 0;
    // Where the processor time to the tabs went: the switch up to the
    // screen with its analysis started, then the wait for the analysis.
    double switchCpuMs = 0;
    double waitCpuMs = 0;
};

Measured measure()
{
    const bench::BookWindow window(project().db->path());
    ZembraHome &home = *window.home;

    Measured measured;
    const test::StallWatch watch;
    const double cpuStart = threadCpuMs();
    QCoro::Task<bool> switching = home.state().switchMode(QStringLiteral("analytics"));
    const BookAnalyticsWorkspace *workspace = nullptr;
    while (watch.elapsedMs() < 120'000) {
        const double turnStart = threadCpuMs();
        // Sleeps until the next event (the watch ticks every millisecond), as
        // the window's own event loop does: processEvents with a time limit
        // would not wait at all, and the loop would spin the processor the
        // whole time the analysis runs.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        measured.longestTurnCpuMs = std::max(measured.longestTurnCpuMs, threadCpuMs() - turnStart);
        if (!workspace) {
            workspace = home.findChild<BookAnalyticsWorkspace *>();
            if (workspace)
                measured.switchCpuMs = threadCpuMs() - cpuStart;
        }
        if (workspace && !workspace->loading() && measured.tabsMs == 0) {
            measured.tabsMs = double(watch.elapsedMs());
            measured.tabsCpuMs = threadCpuMs() - cpuStart;
            measured.waitCpuMs = measured.tabsCpuMs - measured.switchCpuMs;
        }
        if (measured.tabsMs > 0 && workspace->pagesBuilt())
            break;
    }
    // The last pages are painted too.
    QCoreApplication::processEvents();
    measured.longestGapMs = double(watch.longestGapMs());
    if (!workspace || workspace->error())
        measured.tabsMs = -1;
    return measured;
}

void BM_AnalyticsModeFromWindow(benchmark::State &state)
{
    project().db->close();
    std::vector<double> tabs, cpu, gaps, turnsCpu, switchCpu, waitCpu;
    for (auto _ : state) {
        const Measured measured = measure();
        if (measured.tabsMs < 0) {
            state.SkipWithError("the analysis did not show its tabs");
            return;
        }
        tabs.push_back(measured.tabsMs);
        cpu.push_back(measured.tabsCpuMs);
        gaps.push_back(measured.longestGapMs);
        turnsCpu.push_back(measured.longestTurnCpuMs);
        switchCpu.push_back(measured.switchCpuMs);
        waitCpu.push_back(measured.waitCpuMs);
        state.SetIterationTime(measured.tabsMs / 1000.0);
    }
    bench::reportMedianAndMax(state, "tabs", tabs);
    bench::reportMedianAndMax(state, "tabs_cpu", cpu);
    bench::reportMedianAndMax(state, "longest_gap", gaps);
    state.counters["longest_turn_cpu_max_ms"] = bench::percentile(turnsCpu, 1.0);
    state.counters["switch_cpu_max_ms"] = bench::percentile(switchCpu, 1.0);
    state.counters["wait_cpu_max_ms"] = bench::percentile(waitCpu, 1.0);
}
BENCHMARK(BM_AnalyticsModeFromWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

// The book's report with its findings repeated (in turn across the
// categories, so that the Text and Story pages list theirs too) to count.
BookAnalyticsReport reportWithFindings(std::size_t count)
{
    BookAnalyticsReport report = BookAnalyticsService::analyze(*project().db);
    project().db->close();
    std::vector<BookAnalyticsFinding> findings = report.findings;
    if (findings.empty())
        findings.push_back({BookAnalyticsCategory::text, ManuscriptIssueSeverity::warning,
                            QStringLiteral("A long sentence"), std::nullopt, std::nullopt});
    constexpr BookAnalyticsCategory categories[] = {BookAnalyticsCategory::text, BookAnalyticsCategory::story,
                                                    BookAnalyticsCategory::structure};
    report.findings.clear();
    for (std::size_t i = 0; i < count; ++i) {
        BookAnalyticsFinding finding = findings[i % findings.size()];
        finding.category = categories[i % 3];
        report.findings.push_back(std::move(finding));
    }
    return report;
}

// The frame the pages are shown in: the workspace's title bar with its
// title and an icon button above the pages. The workspace has drawn its
// title bar (and the window its rail) long before a report is there to
// build pages from, so the process's first text is not the pages' cost:
// it reads the system's font configuration, 15 ms and more on its own.
struct PagesFrame
{
    QWidget window;
    QStackedWidget *pages = new QStackedWidget;

    PagesFrame()
    {
        auto *column = new QVBoxLayout(&window);
        auto *bar = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Book analysis"));
        applyTextStyle(title, AppTextStyle::titleLarge);
        bar->addWidget(title, 1);
        auto *refresh = new QToolButton;
        refresh->setIcon(app_icons::icon(u"refresh", ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
        bar->addWidget(refresh);
        column->addLayout(bar);
        column->addWidget(pages, 1);
        window.resize(1280, 760);
        window.show();
        QCoreApplication::processEvents();
    }
};

// Each part of a page is built and shown on a turn of its own, as the
// workspace does; the longest turn is how long the window could not answer.
// The counters name the page (0 overview to 4 checks) and part of the turn
// that took the most processor time and of the one that took longest on the
// clock, in any iteration.
void BM_AnalyticsPagesWith80000Findings(benchmark::State &state)
{
    const auto report = std::make_shared<const BookAnalyticsReport>(reportWithFindings(80'000));
    const analytics_pages::OpenNode openNode = [](qint64) {};
    using analytics_pages::Page;
    std::vector<double> longest, longestCpu;
    // The longest turns of all iterations, on the clock and in processor time.
    double longestAll = 0, longestCpuAll = 0;
    int worstPage = 0, worstClockPage = 0;
    std::size_t worstPart = 0, worstClockPart = 0;
    for (auto _ : state) {
        PagesFrame frame;
        double turn = 0, turnCpu = 0, total = 0;
        const auto timedTurn = [&](const std::function<void()> &work, Page page, std::size_t part) {
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = threadCpuMs();
            work();
            QCoreApplication::processEvents();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMs() - cpuStart;
            turn = std::max(turn, ms);
            turnCpu = std::max(turnCpu, cpu);
            if (cpu > longestCpuAll) {
                longestCpuAll = cpu;
                worstPage = int(page);
                worstPart = part;
            }
            if (ms > longestAll) {
                longestAll = ms;
                worstClockPage = int(page);
                worstClockPart = part;
            }
            total += ms;
        };
        for (const Page page : {Page::overview, Page::text, Page::structure, Page::story, Page::findings}) {
            analytics_pages::PageParts built;
            timedTurn(
                [&]() {
                    built = analytics_pages::pageParts(page, report, openNode);
                    frame.pages->addWidget(built.page);
                    frame.pages->setCurrentWidget(built.page);
                    if (!built.parts.empty())
                        built.parts.front()();
                },
                page, 0);
            for (std::size_t part = 1; part < built.parts.size(); ++part)
                timedTurn(built.parts[part], page, part);
        }
        longest.push_back(turn);
        longestCpu.push_back(turnCpu);
        state.SetIterationTime(total / 1000.0);
    }
    state.counters["findings"] = double(report->findings.size());
    bench::reportMedianAndMax(state, "longest_turn", longest);
    bench::reportMedianAndMax(state, "longest_turn_cpu", longestCpu);
    state.counters["longest_turn_cpu_page"] = worstPage;
    state.counters["longest_turn_cpu_part"] = double(worstPart);
    state.counters["longest_turn_page"] = worstClockPage;
    state.counters["longest_turn_part"] = double(worstClockPart);
}
BENCHMARK(BM_AnalyticsPagesWith80000Findings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(5));

} // namespace
