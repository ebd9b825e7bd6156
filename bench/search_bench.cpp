// Timings of quick search, project-wide find, the export text and the
// manuscript scope on a generated 500,000-word book.
#include "book_generator.h"

#include "data/text/manuscript_scope.h"
#include "data/store/project_database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

// The base is constructed before the member, so db is ready when nodes is read from it. The list
// is a snapshot taken once and is not refreshed if the database changes.
struct Fixture : bench::GeneratedProject
{
    std::vector<BookNode> nodes = db->listNodes();
};

// Built by whichever benchmark asks first. Each one calls this before its loop, which keeps the
// generation out of the timings.
Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_QuickSearchCommonWord(benchmark::State &state)
{
    Fixture &f = fixture();
    // Declared outside the loop so that the last pass's count can be reported; using it also keeps
    // the search from being optimised away.
    size_t hits = 0;
    for (auto _ : state)
        hits = f.db->searchCurrentVersions(QStringLiteral("the")).size();
    state.counters["hits"] = double(hits);
    state.counters["book_words"] = double(f.book.totalWords);
}
BENCHMARK(BM_QuickSearchCommonWord)->Unit(benchmark::kMillisecond);

// A word that no text holds: every title and text is scanned.
void BM_QuickSearchMissingWord(benchmark::State &state)
{
    Fixture &f = fixture();
    size_t hits = 0;
    for (auto _ : state)
        hits = f.db->searchCurrentVersions(QStringLiteral("xylophonequartz")).size();
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_QuickSearchMissingWord)->Unit(benchmark::kMillisecond);

void BM_FindCommonWord(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool caseSensitive = state.range(0) != 0;
    qint64 matches = 0;
    for (auto _ : state) {
        // Reset on each pass so that the counter describes one search: with 10 matches and 3
        // passes it reports 10, not 30.
        matches = 0;
        for (const auto &match : f.db->findProjectTextMatches(QStringLiteral("the"), caseSensitive))
            matches += match.matchCount;
    }
    state.counters["matches"] = double(matches);
}
// Two runs: argument 0 ignores case, argument 1 respects it.
BENCHMARK(BM_FindCommonWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildExportText(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool markdown = state.range(0) != 0;
    qsizetype length = 0;
    for (auto _ : state)
        length = f.db->buildExportText(markdown, std::nullopt).size();
    state.counters["characters"] = double(length);
}
// The Markdown export runs first (1), then the export with the flag off (0).
BENCHMARK(BM_BuildExportText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ScopeWholeBook(benchmark::State &state)
{
    Fixture &f = fixture();
    size_t listed = 0;
    // Selects from the list already held in the fixture, so this times the selection alone; the
    // variant below adds the database read.
    for (auto _ : state)
        listed = ManuscriptScope::select(f.nodes, std::nullopt).size();
    state.counters["nodes"] = double(listed);
}
BENCHMARK(BM_ScopeWholeBook)->Unit(benchmark::kMicrosecond);

// The scope as callers build it: the node list read from the file, then selected.
void BM_ScopeWholeBookWithListNodes(benchmark::State &state)
{
    Fixture &f = fixture();
    size_t listed = 0;
    for (auto _ : state)
        listed = ManuscriptScope::select(f.db->listNodes(), std::nullopt).size();
    state.counters["nodes"] = double(listed);
}
BENCHMARK(BM_ScopeWholeBookWithListNodes)->Unit(benchmark::kMillisecond);

} // namespace
