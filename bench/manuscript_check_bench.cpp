// Timings of the pre-export check on a generated 500,000-word book whose
// chapters alternate between English and Russian.
#include "bench_smoke.h"
#include "book_generator.h"

#include "data/checks/editorial_proofreader.h"
#include "data/checks/manuscript_validator.h"
#include "data/store/project_database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

struct Fixture : bench::GeneratedProject
{
    std::vector<QString> texts;

    Fixture()
        : GeneratedProject({.halfRussian = true})
    {
        for (qint64 versionId : book.sceneVersionIds)
            texts.push_back(db->getVersion(versionId)->content);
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

void report(benchmark::State &state, const ManuscriptCheckReport &last)
{
    state.counters["words"] = double(last.wordCount);
    state.counters["sections"] = double(last.sectionCount);
    state.counters["issues"] = double(last.issues.size());
}

// The whole check as the export runs it: every read through the project file,
// the project rules and the proofreader over every section.
void BM_CheckWholeBook(benchmark::State &state, const char *language)
{
    Fixture &f = fixture();
    f.setLanguage(QString::fromLatin1(language));
    ManuscriptCheckReport last;
    for (auto _ : state) {
        last = ManuscriptValidator::check(*f.db);
        benchmark::DoNotOptimize(last.issues.data());
    }
    report(state, last);
}
BENCHMARK_CAPTURE(BM_CheckWholeBook, russianRules, "ru")->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));
BENCHMARK_CAPTURE(BM_CheckWholeBook, englishRules, "en")->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

// The proofreader alone over the same texts, each section with its own rules.
void BM_ProofreadSections(benchmark::State &state)
{
    Fixture &f = fixture();
    size_t findings = 0;
    for (auto _ : state) {
        findings = 0;
        for (size_t i = 0; i < f.texts.size(); ++i) {
            const auto result = EditorialProofreader::check(
                f.texts[i], f.book.sceneIsRussian[i] ? QStringLiteral("ru") : QStringLiteral("en"));
            findings += result.size();
        }
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_ProofreadSections)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

} // namespace
