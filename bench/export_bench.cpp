// Timings of exporting the generated 500,000-word book with images: building
// the manuscript document from the project and writing it as DOCX, EPUB and
// PDF, each writer alone and the whole export as the export service runs it.
// The peak resident memory of the process is reported as a counter.
#include "book_generator.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/store/project_database.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>

using namespace zembra;

namespace {

constexpr int kImages = 24;

QByteArray pictureBytes(std::mt19937 &random, int width, int height, const char *format)
{
    // A gradient with noise, so the encoded sizes are those of photographs
    // rather than of flat colour.
    QImage image(width, height, QImage::Format_RGB32);
    std::uniform_int_distribution<int> noise(-24, 24);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = noise(random);
            line[x] = qRgb(std::clamp(x * 255 / width + n, 0, 255), std::clamp(y * 255 / height + n, 0, 255),
                           std::clamp(128 + n, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// The generated book with a cover and kImages pictures (JPEG photographs and
// a few PNG drawings), each shown once in a scene.
struct Book
{
    Book()
    {
        std::mt19937 random(7);
        ProjectDatabase &db = *project.db;
        db.createImage(QStringLiteral("Cover"), QStringLiteral("image/jpeg"), pictureBytes(random, 1240, 1754, "JPEG"),
                       QByteArray(), 1240, 1754, QStringLiteral("The cover"), std::nullopt, std::nullopt, true);
        for (int i = 0; i < kImages; ++i) {
            const bool png = i % 6 == 5;
            const int width = png ? 800 : 1600, height = png ? 600 : 1200;
            const qint64 id = db.createImage(QStringLiteral("Picture %1").arg(i + 1),
                                             png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"),
                                             pictureBytes(random, width, height, png ? "PNG" : "JPEG"), QByteArray(),
                                             width, height, std::nullopt, QStringLiteral("Picture %1").arg(i + 1),
                                             std::nullopt);
            const size_t scene = size_t(i) * project.book.sceneIds.size() / kImages;
            const qint64 version = project.book.sceneVersionIds[scene];
            db.updateVersionContent(db.getVersion(version)->content + QStringLiteral("\n\n![](zembra-image:%1)").arg(id),
                                    version);
        }
        document = ManuscriptExchange::fromProject(db, db.path(), std::nullopt);
        const auto &paths = ManuscriptExportService::fontAssetPaths();
        for (size_t face = 0; face < fonts.size(); ++face)
            fonts[face] = ManuscriptExportService::loadResourceAsset(paths[face]);
    }

    bench::GeneratedProject project;
    ManuscriptDocument document;
    std::array<QByteArray, 4> fonts;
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
                                                               ManuscriptTemplate::manuscript);
        state.counters["MB"] = double(bytes.size()) / 1e6;
    }
    reportMemory(state);
}
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_ServiceExport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The PDF writer needs the font database, hence a GUI application (offscreen
// without a display).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
