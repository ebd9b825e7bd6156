// Importing an idea map file with 60 MiB of pictures (six noisy photographs
// of about 10 MiB, each stored with itself as its thumbnail, as older
// exports carry them) into the shown idea map, as the user does: the file is
// chosen, read, checked and its pictures decoded and given thumbnails off the
// interface thread, then written and shown. Measures the longest gap between
// ticks of a 1 ms timer on the interface thread meanwhile (how long the
// window could not answer), the interface thread's processor time and the
// time to the end.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "idea_map_large_board.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_exchange_commands.h"
#include "features/idea_map/idea_map_exchange_service.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "platform/file_panels.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

constexpr int kPictures = 6;
// About 10 MiB of PNG each: noise does not compress.
constexpr int kPictureSide = 1840;

class ImportingPrompts : public bench::NoIdeaMapPrompts
{
public:
    std::optional<IdeaMapImportMode> importMode(const IdeaMapImportAnalysis &) override
    {
        return IdeaMapImportMode::newBoard;
    }
};

class OpenPanels : public FilePanels
{
public:
    explicit OpenPanels(QString path) : _path(std::move(path)) {}
    std::optional<QString> chooseFileToOpen(const QString &, const QList<FileType> &) override { return _path; }
    std::optional<QString> chooseFileToSave(const QString &, const QString &, const FileType &) override
    {
        return std::nullopt;
    }
    void writeFile(const QString &, const QByteArray &) override {}

private:
    QString _path;
};

QByteArray noisePng(quint32 seed)
{
    QImage image(kPictureSide, kPictureSide, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), qsizetype(image.width()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

// The exchange file of a board whose cards show the pictures, written by the
// export from a project of its own.
QByteArray exchangeFile(const QString &folder)
{
    ProjectDatabase source(folder + QStringLiteral("/source.zembra"));
    const qint64 board = source.getOrCreateIdeaMapBoard().id;
    for (int i = 0; i < kPictures; ++i) {
        const QByteArray picture = noisePng(quint32(i + 1));
        const qint64 image = source.createImage(QStringLiteral("photo-%1.png").arg(i), QStringLiteral("image/png"),
                                                picture, picture, kPictureSide, kPictureSide, std::nullopt,
                                                std::nullopt, std::nullopt, false);
        source.createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Photo %1").arg(i), QString(),
                                 100 + 300.0 * i, 100, 260, 220, std::nullopt, image);
    }
    std::map<qint64, BookImageAsset> images;
    for (const BookImageAsset &image : source.listImages())
        images.emplace(image.id, image);
    const IdeaMapBoard shown = source.getOrCreateIdeaMapBoard();
    const QByteArray bytes =
        IdeaMapExchangeService().exportJson(shown, source.listIdeaMapCards(board), {}, {}, images, {}, {});
    source.close();
    return bytes;
}

void BM_ImportSixtyMegabytesOfPictures(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photos_idea_map.json"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(exchangeFile(dir.path()));
    }
    ImportingPrompts prompts;
    OpenPanels panels(path);
    std::vector<double> gaps, totals, interfaceCpu;
    int run = 0;
    for (auto _ : state) {
        auto db = std::make_shared<ProjectDatabase>(dir.filePath(QStringLiteral("book-%1.zembra").arg(++run)));
        IdeaMapWorkspaceInputs inputs;
        inputs.database = db;
        inputs.planning = db;
        inputs.projectPath = db->path();
        inputs.prompts = &prompts;
        inputs.filePanels = &panels;
        IdeaMapWorkspace workspace(std::move(inputs));
        workspace.resize(1400, 900);
        workspace.show();
        while (workspace.controller()->state() != IdeaMapWorkspaceController::State::ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();

        const test::StallWatch watch;
        const double cpuStart = bench::threadCpuMs();
        QCoro::Task<> running = workspace.exchangeCommands()->importMap();
        while ((!running.isReady() || workspace.controller()->boards().size() < 2) && watch.elapsedMs() < 600'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The new board drawn once.
        workspace.repaint();
        gaps.push_back(double(watch.longestGapMs()));
        interfaceCpu.push_back(bench::threadCpuMs() - cpuStart);
        totals.push_back(double(watch.elapsedMs()));
        state.SetIterationTime(double(watch.elapsedMs()) / 1000.0);
        if (workspace.controller()->board().document().cards().size() != size_t(kPictures))
            state.SkipWithError("the import did not show the board's cards");
    }
    state.counters["longest_gap_p50_ms"] = bench::percentile(gaps, 0.5);
    state.counters["longest_gap_max_ms"] = bench::percentile(gaps, 1.0);
    state.counters["total_max_ms"] = bench::percentile(totals, 1.0);
    // Processor time of the interface thread over the whole import (the
    // timer's ticks included).
    state.counters["interface_cpu_p50_ms"] = bench::percentile(interfaceCpu, 0.5);
}

} // namespace

BENCHMARK(BM_ImportSixtyMegabytesOfPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));
