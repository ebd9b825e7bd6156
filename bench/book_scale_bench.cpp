// Whole-book operations on generated books of 500,000 and 2,000,000 words,
// each with 40 images of 4 MiB: the manuscript check (with the memory it
// needs at its peak), project-wide find, the export text in Markdown and in
// plain text, and parsing every section. The same operation at both sizes
// shows how it grows with the book.
//
// Run one size alone with --benchmark_filter=/500000 or /2000000; a book is
// generated the first time a benchmark of its size runs.
#include "bench_memory.h"
#include "bench_smoke.h"
#include "book_generator.h"

#include "data/checks/manuscript_validator.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <map>

#include <malloc.h>

using namespace zembra;

namespace {

struct Fixture : bench::GeneratedProject
{
    std::vector<QString> texts;

    explicit Fixture(qint64 words)
        : GeneratedProject({.totalWords = words, .halfRussian = true, .images = 40})
    {
        for (qint64 versionId : book.sceneVersionIds)
            texts.push_back(db->getVersion(versionId)->content);
    }
};

Fixture &fixture(qint64 words)
{
    static std::map<qint64, std::unique_ptr<Fixture>> fixtures;
    auto &slot = fixtures[words];
    if (!slot)
        slot = std::make_unique<Fixture>(words);
    return *slot;
}

void words(benchmark::State &state, const Fixture &f)
{
    state.counters["book_words"] = double(f.book.totalWords);
}

void BM_CheckWholeBook(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    double peakGrowth = 0;
    size_t issues = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0); // memory freed earlier goes back, so the check's own shows
        const double before = bench::statusMegabytes("VmRSS");
        bench::restartPeakMemory();
        state.ResumeTiming();
        const ManuscriptCheckReport report = ManuscriptValidator::check(*f.db);
        issues = report.issues.size();
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, bench::statusMegabytes("VmHWM") - before);
        state.ResumeTiming();
    }
    words(state, f);
    state.counters["issues"] = double(issues);
    // The most the check added to the resident memory at its peak, in MiB.
    state.counters["peak_MiB"] = peakGrowth;
}
BENCHMARK(BM_CheckWholeBook)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(2.0));

// The reads the check makes besides the proofreading: the image listing and
// every section's current version.
void BM_ListImageSummaries(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    size_t images = 0;
    for (auto _ : state)
        images = f.db->listImageSummaries().size();
    state.counters["images"] = double(images);
}
BENCHMARK(BM_ListImageSummaries)->Arg(500'000)->Unit(benchmark::kMillisecond);

void BM_ReadCurrentVersions(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    qsizetype characters = 0;
    for (auto _ : state) {
        characters = 0;
        for (qint64 sceneId : f.book.sceneIds)
            characters += f.db->getCurrentVersion(sceneId)->content.size();
    }
    words(state, f);
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_ReadCurrentVersions)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void BM_FindCommonWord(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    qint64 matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const auto &match : f.db->findProjectTextMatches(QStringLiteral("the"), false))
            matches += match.matchCount;
    }
    words(state, f);
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_FindCommonWord)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(2.0));

void BM_ExportTextMarkdown(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    qsizetype length = 0;
    for (auto _ : state)
        length = f.db->buildExportText(true, std::nullopt).size();
    words(state, f);
    state.counters["characters"] = double(length);
}
BENCHMARK(BM_ExportTextMarkdown)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(2.0));

void BM_ExportTextPlain(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    qsizetype length = 0;
    for (auto _ : state)
        length = f.db->buildExportText(false, std::nullopt).size();
    words(state, f);
    state.counters["characters"] = double(length);
}
BENCHMARK(BM_ExportTextPlain)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(2.0));

void BM_ParseEverySection(benchmark::State &state)
{
    Fixture &f = fixture(state.range(0));
    qsizetype blocks = 0;
    for (auto _ : state) {
        blocks = 0;
        for (const QString &text : f.texts)
            blocks += ManuscriptFormatting::parse(text).size();
    }
    words(state, f);
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_ParseEverySection)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(2.0));

} // namespace
