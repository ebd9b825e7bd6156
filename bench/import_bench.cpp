// Timings of importing the generated 500,000-word book as a Word document: the
// DOCX written by the exchange's own writer and, where LibreOffice is
// installed, the same book saved again by LibreOffice (whose files carry much
// more markup per word). Each benchmark reports the peak resident memory of
// the process while importing (the high-water mark is reset just before) and
// the resident memory before it.
#include "bench_memory.h"
#include "bench_smoke.h"
#include "book_generator.h"

#include "data/exchange/manuscript_exchange.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

using namespace zembra;

namespace {

struct Files
{
    Files()
    {
        {
            bench::GeneratedProject project;
            words = project.book.totalWords;
            const ManuscriptDocument document =
                ManuscriptExchange::fromProject(*project.db, project.db->path(), std::nullopt);
            own = ManuscriptExchange::exportDocx(document, ManuscriptTemplate::manuscript);
        }
        libreOffice = convertWithLibreOffice(own);
        // Give back what the generator and the writer used, so that the
        // memory figures show the import.
        malloc_trim(0);
    }

    static QByteArray convertWithLibreOffice(const QByteArray &docx)
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            return {};
        QTemporaryDir dir;
        const QString input = QDir(dir.path()).filePath(QStringLiteral("in/book.docx"));
        QDir(dir.path()).mkpath(QStringLiteral("in"));
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(docx) != docx.size())
            return {};
        file.close();
        QProcess process;
        process.start(soffice, {QStringLiteral("--headless"),
                                QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                                QStringLiteral("--convert-to"), QStringLiteral("docx:MS Word 2007 XML"),
                                QStringLiteral("--outdir"), dir.path(), input});
        if (!process.waitForFinished(10 * 60 * 1000))
            return {};
        QFile out(QDir(dir.path()).filePath(QStringLiteral("book.docx")));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    }

    qint64 words = 0;
    QByteArray own;
    QByteArray libreOffice;
};

Files &files()
{
    static Files instance;
    return instance;
}

void importBook(benchmark::State &state, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("LibreOffice could not convert the book");
        return;
    }
    const double before = bench::statusMegabytes("VmRSS");
    bench::restartPeakMemory();
    std::size_t sections = 0;
    for (auto _ : state) {
        const ManuscriptDocument document = ManuscriptExchange::importBytes(bytes, QStringLiteral("Book.docx"));
        sections = document.sections.size();
        benchmark::DoNotOptimize(document);
    }
    state.counters["peak_MB"] = bench::statusMegabytes("VmHWM");
    state.counters["before_MB"] = before;
    state.counters["docx_MB"] = double(bytes.size()) / 1e6;
    state.counters["sections"] = double(sections);
    state.counters["words"] = double(files().words);
}

void BM_ImportOwnDocx(benchmark::State &state)
{
    importBook(state, files().own);
}
BENCHMARK(BM_ImportOwnDocx)->Unit(benchmark::kMillisecond)->MinTime(zembra::bench::minTime(3.0));

void BM_ImportLibreOfficeDocx(benchmark::State &state)
{
    importBook(state, files().libreOffice);
}
// Only where LibreOffice is installed: elsewhere there is no such file to
// import, which is no fault of the import's.
const bool libreOfficeRegistered = [] {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return false;
    benchmark::RegisterBenchmark("BM_ImportLibreOfficeDocx", BM_ImportLibreOfficeDocx)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(zembra::bench::minTime(3.0));
    return true;
}();

} // namespace
