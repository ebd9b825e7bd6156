// Timings of the book analytics on a generated 500,000-word book whose
// chapters alternate between English and Russian: the whole analysis as the
// analytics workspace runs it, its text analysis alone, the statistics of the
// full-book preview and the preparation of an AI audience source. The peak
// resident memory of the process is reported with each.
#include "bench_smoke.h"
#include "book_generator.h"

#include "data/analytics/ai_audience_analysis_service.h"
#include "data/analytics/book_analytics_service.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace zembra;

namespace {

struct Fixture : bench::GeneratedProject
{
    QStringList storedTexts;
    QString bookText;

    Fixture()
        : GeneratedProject({.halfRussian = true})
    {
        for (qint64 versionId : book.sceneVersionIds) {
            storedTexts << db->getVersion(versionId)->content;
            bookText += ManuscriptFormatting::toContentText(storedTexts.back()) + QStringLiteral("\n\n");
        }
    }

    void setLanguage(const QString &code)
    {
        MetadataChanges changes;
        changes.languageCode = code;
        db->updateMetadata(changes);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void reportPeakMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

// Everything the workspace waits for: the reads, the manuscript check, the
// findings and the text analysis.
void BM_AnalyzeWholeBook(benchmark::State &state, const char *language)
{
    Fixture &f = fixture();
    f.setLanguage(QString::fromLatin1(language));
    BookAnalyticsReport last;
    for (auto _ : state) {
        last = BookAnalyticsService::analyze(*f.db);
        benchmark::DoNotOptimize(last.findings.data());
    }
    state.counters["words"] = double(last.words);
    state.counters["findings"] = double(last.findings.size());
    reportPeakMemory(state);
}
BENCHMARK_CAPTURE(BM_AnalyzeWholeBook, russian, "ru")->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));
BENCHMARK_CAPTURE(BM_AnalyzeWholeBook, english, "en")->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

void BM_TextAnalysis(benchmark::State &state)
{
    Fixture &f = fixture();
    BookTextAnalytics last;
    for (auto _ : state) {
        last = BookAnalyticsService::_analyzeText(f.bookText, QStringLiteral("ru"));
        benchmark::DoNotOptimize(last.readability);
    }
    state.counters["phrases"] = double(last.repeatedPhrases.size());
    reportPeakMemory(state);
}
BENCHMARK(BM_TextAnalysis)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

// The preview's figures of every scene.
void BM_ManuscriptStatistics(benchmark::State &state)
{
    Fixture &f = fixture();
    ManuscriptStatistics last;
    for (auto _ : state) {
        last = BookAnalyticsService::calculateManuscriptStatistics(f.storedTexts);
        benchmark::DoNotOptimize(last.words);
    }
    state.counters["words"] = double(last.words);
    reportPeakMemory(state);
}
BENCHMARK(BM_ManuscriptStatistics)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

void BM_PrepareAudienceSource(benchmark::State &state)
{
    Fixture &f = fixture();
    AiAudienceSource last;
    for (auto _ : state) {
        last = AiAudienceAnalysisService::prepareSource(*f.db);
        benchmark::DoNotOptimize(last.sourceWordCount);
    }
    state.counters["requestKB"] = double(last.sourceJson.size()) / 1024.0;
    reportPeakMemory(state);
}
BENCHMARK(BM_PrepareAudienceSource)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

} // namespace
