// Timings of exporting the generated 500,000-word book with images: building
// the manuscript document from the project and writing it as DOCX, EPUB and
// PDF, each writer alone and the whole export as the export service runs it.
// The peak resident memory of the process is reported as a counter.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"
#include "book_pictures.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <ctime>
#include <map>

using namespace zembra;
using bench::threadCpuMs;

namespace {

// The generated book with a cover and pictures.
struct Book
{
    explicit Book(qint64 words = 500'000) : project({.totalWords = words})
    {
        ProjectDatabase &db = *project.db;
        bench::addBookPictures(db, project.book);
        document = ManuscriptExchange::fromProject(db, db.path(), std::nullopt);
        const auto &paths = ManuscriptExportService::fontAssetPaths();
        for (size_t face = 0; face < fonts.size(); ++face)
            fonts[face] = ManuscriptExportService::loadResourceAsset(paths[face]);
    }

    bench::GeneratedProject project;
    ManuscriptDocument document;
    std::array<QByteArray, ManuscriptExportService::fontCount> fonts;
};

Book &book()
{
    static Book instance;
    return instance;
}

void reportMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_FromProject(benchmark::State &state)
{
    Book &b = book();
    for (auto _ : state)
        benchmark::DoNotOptimize(ManuscriptExchange::fromProject(*b.project.db, b.project.db->path(), std::nullopt));
    reportMemory(state);
}
BENCHMARK(BM_FromProject)->Unit(benchmark::kMillisecond);

// The floor under every writer: parsing the stored text of all sections.
void BM_ParseSections(benchmark::State &state)
{
    Book &b = book();
    for (auto _ : state) {
        qsizetype blocks = 0;
        for (const ManuscriptSection &section : b.document.sections)
            blocks += ManuscriptFormatting::parse(section.text).size();
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_ParseSections)->Unit(benchmark::kMillisecond);

// The text alone, without the pictures' bytes to pack.
void BM_ExportWithoutImages(benchmark::State &state)
{
    Book &b = book();
    ManuscriptDocument text = b.document;
    text.images.clear();
    text.cover.reset();
    const bool epub = state.range(0) == 1;
    for (auto _ : state) {
        const QByteArray bytes = epub ? ManuscriptExchange::exportEpub(text, ManuscriptTemplate::classic)
                                      : ManuscriptExchange::exportDocx(text, ManuscriptTemplate::manuscript);
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
    state.SetLabel(epub ? "epub" : "docx");
}
BENCHMARK(BM_ExportWithoutImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExportDocx(benchmark::State &state)
{
    Book &b = book();
    for (auto _ : state) {
        const QByteArray bytes = ManuscriptExchange::exportDocx(b.document, ManuscriptTemplate::manuscript);
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
    reportMemory(state);
}
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond);

void BM_ExportEpub(benchmark::State &state)
{
    Book &b = book();
    for (auto _ : state) {
        const QByteArray bytes = ManuscriptExchange::exportEpub(b.document, ManuscriptTemplate::classic);
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
    reportMemory(state);
}
BENCHMARK(BM_ExportEpub)->Unit(benchmark::kMillisecond);

void BM_ExportPdf(benchmark::State &state)
{
    Book &b = book();
    for (auto _ : state) {
        const QByteArray bytes = ManuscriptExchange::exportPdf(b.document, b.fonts[0], b.fonts[1], b.fonts[2], b.fonts[3],
                                                               b.fonts[4], ManuscriptTemplate::manuscript);
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
    reportMemory(state);
}
// The PDF writer lays out and decodes on worker threads: its CPU time is the
// whole process's, beside the wall time.
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3))->MeasureProcessCPUTime()->UseRealTime();

// A generated book of the given size with a cover and pictures, made once.
const Book &bookOfWords(qint64 words)
{
    if (words == 500'000)
        return book();
    static std::map<qint64, std::unique_ptr<Book>> books;
    auto &slot = books[words];
    if (!slot)
        slot = std::make_unique<Book>(words);
    return *slot;
}

// The PDF on a given number of threads (0: all the machine has) and for a
// given size of book: the clock, the whole process's processor time, and the
// calling thread's own (which joins the pages into the file).
void BM_ExportPdfThreads(benchmark::State &state)
{
    const int threads = int(state.range(0));
    const Book &b = bookOfWords(state.range(1));
    double joining = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        const QByteArray bytes = ManuscriptExchange::exportPdf(b.document, b.fonts[0], b.fonts[1], b.fonts[2], b.fonts[3],
                                                               b.fonts[4], ManuscriptTemplate::manuscript,
                                                               ManuscriptPageSize::a4, {}, threads);
        joining += threadCpuMs() - before;
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
    state.counters["thread_cpu_ms"] = joining / double(state.iterations());
    reportMemory(state);
}
BENCHMARK(BM_ExportPdfThreads)
    ->ArgNames({"threads", "words"})
    ->Args({1, 500'000})
    ->Args({8, 500'000})
    ->Args({0, 2'000'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zembra::bench::iterations(3))
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The 500,000-word book with no section starting on a new page: one run of
// sections, which the pages of cannot be split between threads.
void BM_ExportPdfOneRun(benchmark::State &state)
{
    ManuscriptDocument document = book().document;
    for (ManuscriptSection &section : document.sections)
        section.startsOnNewPage = false;
    const Book &b = book();
    for (auto _ : state) {
        const QByteArray bytes = ManuscriptExchange::exportPdf(document, b.fonts[0], b.fonts[1], b.fonts[2], b.fonts[3],
                                                               b.fonts[4], ManuscriptTemplate::manuscript);
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
}
BENCHMARK(BM_ExportPdfOneRun)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3))->MeasureProcessCPUTime()->UseRealTime();

// The whole road of the export service: the document from the project, the
// writer and the file written through a temporary file.
void BM_ServiceExport(benchmark::State &state)
{
    Book &b = book();
    const auto format = ManuscriptExportFormat(state.range(0));
    const ManuscriptExportService service;
    const QString path = b.project.dir.filePath(QStringLiteral("export"));
    for (auto _ : state)
        benchmark::DoNotOptimize(service.exportPublication(path, format, *b.project.db, std::nullopt,
                                                           ManuscriptTemplate::manuscript));
    state.SetLabel(enumName(format).toStdString());
    reportMemory(state);
}
BENCHMARK(BM_ServiceExport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3))->MeasureProcessCPUTime()->UseRealTime();

} // namespace
