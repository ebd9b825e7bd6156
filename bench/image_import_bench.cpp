// Importing a camera picture: a generated 24-megapixel JPEG (6000 x 4000,
// with the grain of a real photograph) through BookImageService::importImage
// into a project file: decode, re-encode, thumbnail, store and read back.
#include "bench_smoke.h"
#include "data/store/project_database.h"
#include "features/media/book_image_processor.h"
#include "features/media/book_image_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

constexpr int cameraWidth = 6000;
constexpr int cameraHeight = 4000;

void ensureApplication()
{
    // The image format plug-ins are found through the application.
    static int argc = 1;
    static char name[] = "image_import_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    BookImageProcessor::configureAllocationLimit();
}

// Smooth gradients with per-pixel grain, so the JPEG is about as large as a
// camera's.
const QByteArray &cameraJpeg()
{
    static const QByteArray bytes = [] {
        QImage image(cameraWidth, cameraHeight, QImage::Format_RGB32);
        QRandomGenerator random(24);
        for (int y = 0; y < cameraHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < cameraWidth; ++x) {
                const int grain = int(random.bounded(24)) - 12;
                const int r = std::clamp(x * 255 / cameraWidth + grain, 0, 255);
                const int g = std::clamp(y * 255 / cameraHeight + grain, 0, 255);
                const int b = std::clamp(((x + y) / 40) % 256 + grain, 0, 255);
                line[x] = qRgb(r, g, b);
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(92);
        writer.write(image);
        return jpeg;
    }();
    return bytes;
}

void importCameraPicture(benchmark::State &state, const QString &fileName)
{
    ensureApplication();
    const QByteArray &bytes = cameraJpeg();
    QTemporaryDir dir;
    ProjectDatabase project(dir.filePath(QStringLiteral("bench.zembra")));
    BookImageMetadata metadata;
    metadata.name = QStringLiteral("Camera");
    for (auto _ : state) {
        const BookImageAsset stored = BookImageService::importImage(fileName, metadata, project, bytes);
        benchmark::DoNotOptimize(stored.id);
    }
    state.counters["source_MB"] = double(bytes.size()) / (1 << 20);
}

// The usual case: a camera's .jpg stays JPEG (quality 95).
void BM_ImportCameraJpeg(benchmark::State &state)
{
    importCameraPicture(state, QStringLiteral("camera.jpg"));
}
BENCHMARK(BM_ImportCameraJpeg)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(5));

// The processing alone (decode, re-encode, thumbnail), without the store.
void BM_PrepareCameraJpeg(benchmark::State &state)
{
    ensureApplication();
    const QByteArray &bytes = cameraJpeg();
    for (auto _ : state) {
        const PreparedBookImage prepared = BookImageProcessor::prepare(bytes, QStringLiteral("camera.jpg"));
        benchmark::DoNotOptimize(prepared.bytes.constData());
    }
}
BENCHMARK(BM_PrepareCameraJpeg)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(5));

// The same picture named .png is stored losslessly, which costs more.
void BM_ImportCameraPictureAsPng(benchmark::State &state)
{
    importCameraPicture(state, QStringLiteral("camera.png"));
}
BENCHMARK(BM_ImportCameraPictureAsPng)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(2));

} // namespace
