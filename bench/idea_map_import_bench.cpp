// Importing an idea map file with 60 MiB of pictures (six noisy photographs
// of about 10 MiB, each stored with itself as its thumbnail, as older
// exports carry them) into the shown idea map, as the user does: the file is
// chosen, read, checked and its pictures decoded and given thumbnails off the
// interface thread, then written and shown. Measures the longest gap between
// ticks of a 1 ms timer on the interface thread meanwhile (how long the
// window could not answer), the interface thread's processor time and the
// time to the end.
//
// Importing an idea map file whose one card holds tens of megabytes of text,
// once through the shown idea map as above (with the process's processor
// time and its peak memory) and once step by step on one thread: reading the
// file, parsing and checking it, storing it and showing the new board, each
// with its processor time and the peak memory it reached.
#include "bench_memory.h"
#include "bench_smoke.h"
#include "bench_timing.h"
#include "idea_map_large_board.h"

#include "data/store/project_database.h"
#include "data/util/file_bytes.h"
#include "data/util/work_progress.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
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
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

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

// The idea map of a new project shown in a window, ready, importing through
// the given panels and prompts.
std::unique_ptr<IdeaMapWorkspace> shownWorkspace(const std::shared_ptr<ProjectDatabase> &db, IdeaMapPrompts &prompts,
                                                 FilePanels &panels)
{
    IdeaMapWorkspaceInputs inputs;
    inputs.database = db;
    inputs.planning = db;
    inputs.projectPath = db->path();
    inputs.prompts = &prompts;
    inputs.filePanels = &panels;
    auto workspace = std::make_unique<IdeaMapWorkspace>(std::move(inputs));
    workspace->resize(1400, 900);
    workspace->show();
    while (workspace->controller()->state() != IdeaMapWorkspaceController::State::ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    return workspace;
}

// Imports the file of the open panel as the user does, until the new board
// is shown and drawn once.
void importAndShow(IdeaMapWorkspace &workspace, const test::StallWatch &watch)
{
    QCoro::Task<> running = workspace.exchangeCommands()->importMap();
    while ((!running.isReady() || workspace.controller()->boards().size() < 2) && watch.elapsedMs() < 600'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    workspace.repaint();
}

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
        const std::unique_ptr<IdeaMapWorkspace> workspace = shownWorkspace(db, prompts, panels);

        const test::StallWatch watch;
        const double cpuStart = bench::threadCpuMs();
        importAndShow(*workspace, watch);
        gaps.push_back(double(watch.longestGapMs()));
        interfaceCpu.push_back(bench::threadCpuMs() - cpuStart);
        totals.push_back(double(watch.elapsedMs()));
        state.SetIterationTime(double(watch.elapsedMs()) / 1000.0);
        if (workspace->controller()->board().document().cards().size() != size_t(kPictures))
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

namespace {

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double peakMb()
{
    return bench::statusMegabytes("VmHWM");
}

double residentMb()
{
    return bench::statusMegabytes("VmRSS");
}

// An exchange file with one note whose text is about the given number of
// megabytes of UTF-8 (English and Russian words, paragraphs), written piece
// by piece so that making it leaves no large text in memory.
void writeLongTextFile(const QString &path, qint64 megabytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("{\n  \"format\": \"zembra-idea-map-v3\",\n  \"board\": {\n    \"title\": \"Long note\"\n  },\n"
               "  \"groups\": [],\n  \"cards\": [\n    {\n      \"id\": 1,\n      \"kind\": \"note\",\n"
               "      \"bookNodeId\": null,\n      \"planningItemId\": null,\n      \"referenceTitle\": null,\n"
               "      \"imageId\": null,\n      \"x\": 100.0,\n      \"y\": 100.0,\n      \"width\": 232.0,\n"
               "      \"height\": 132.0,\n      \"title\": \"Everything at once\",\n      \"body\": \"");
    const QByteArray paragraph = QStringLiteral("The keeper wrote a letter at dawn \u2014 \u0441\u0442\u0430\u0440\u044b\u0439 "
                                                "\u0441\u043c\u043e\u0442\u0440\u0438\u0442\u0435\u043b\u044c "
                                                "\u043d\u0430\u043f\u0438\u0441\u0430\u043b \u043f\u0438\u0441\u044c\u043c\u043e "
                                                "\u043d\u0430 \u0440\u0430\u0441\u0441\u0432\u0435\u0442\u0435, "
                                                "and the ferry left the harbour before the storm. ")
                                     .toUtf8()
                                     .repeated(6)
                                 + "\\n\\n";
    const qint64 total = megabytes * 1024 * 1024;
    QByteArray chunk;
    while (chunk.size() < 1024 * 1024)
        chunk += paragraph;
    for (qint64 written = 0; written < total; written += chunk.size())
        file.write(chunk);
    file.write("\",\n      \"colorValue\": 4294964416\n    }\n  ],\n  \"connections\": [],\n  \"images\": []\n}\n");
}

// The interface thread's processor time per tick of a stall timer while it
// waits for nothing else: what the 1 ms timer itself costs.
double idleTickCpuMs()
{
    const test::StallWatch watch;
    const double start = bench::threadCpuMs();
    while (watch.elapsedMs() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return (bench::threadCpuMs() - start) / double(std::max<qint64>(1, watch.ticks()));
}

// The long note imported through the shown idea map, as the user does: the
// processor time of the whole process (the jobs' threads included), the
// interface thread's longest stall and the peak memory. The 1 ms timer that
// finds the stalls wakes the interface thread a thousand times a second; its
// cost (its ticks times what a tick costs the idle thread) is counted apart,
// so that the import's own processor time can be read: the jobs' threads and
// the interface thread's work besides the timer.
void BM_ImportLongCardText(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long_idea_map.json"));
    writeLongTextFile(path, state.range(0));
    ImportingPrompts prompts;
    OpenPanels panels(path);
    std::vector<double> gaps, totals, processCpu, interfaceCpu, jobsCpu, timerCpu, importCpu, peaks, before;
    int run = 0;
    for (auto _ : state) {
        auto db = std::make_shared<ProjectDatabase>(dir.filePath(QStringLiteral("book-%1.zembra").arg(++run)));
        auto workspace = shownWorkspace(db, prompts, panels);
        state.PauseTiming();
        const double tickCpu = idleTickCpuMs();
        state.ResumeTiming();

        before.push_back(residentMb());
        bench::restartPeakMemory();
        const test::StallWatch watch;
        const double cpuStart = processCpuMs();
        const double interfaceStart = bench::threadCpuMs();
        importAndShow(*workspace, watch);
        const double process = processCpuMs() - cpuStart;
        const double interface = bench::threadCpuMs() - interfaceStart;
        const double timer = std::min(interface, tickCpu * double(watch.ticks()));
        gaps.push_back(double(watch.longestGapMs()));
        processCpu.push_back(process);
        interfaceCpu.push_back(interface - timer);
        jobsCpu.push_back(process - interface);
        timerCpu.push_back(timer);
        importCpu.push_back(process - timer);
        totals.push_back(double(watch.elapsedMs()));
        peaks.push_back(peakMb());
        state.SetIterationTime(double(watch.elapsedMs()) / 1000.0);
        if (workspace->controller()->board().document().cards().size() != 1)
            state.SkipWithError("the import did not show the note");
        state.PauseTiming();
        workspace.reset();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["longest_gap_max_ms"] = bench::percentile(gaps, 1.0);
    state.counters["total_max_ms"] = bench::percentile(totals, 1.0);
    // Everything the process spent, the timer included.
    state.counters["process_cpu_p50_ms"] = bench::percentile(processCpu, 0.5);
    state.counters["process_cpu_max_ms"] = bench::percentile(processCpu, 1.0);
    // The import's own: the process without the timer's ticks.
    state.counters["import_cpu_p50_ms"] = bench::percentile(importCpu, 0.5);
    state.counters["import_cpu_max_ms"] = bench::percentile(importCpu, 1.0);
    // Its parts: the threads besides the interface thread (reading, parsing,
    // checking, storing and reading the new board back), and the interface
    // thread's work without the timer (starting the jobs, showing the board).
    state.counters["jobs_cpu_p50_ms"] = bench::percentile(jobsCpu, 0.5);
    state.counters["interface_work_cpu_p50_ms"] = bench::percentile(interfaceCpu, 0.5);
    state.counters["stall_timer_cpu_p50_ms"] = bench::percentile(timerCpu, 0.5);
    state.counters["peak_mb"] = bench::percentile(peaks, 1.0);
    state.counters["resident_before_mb"] = bench::percentile(before, 1.0);
}

// The same import step by step on this thread, each step's processor time
// and the peak memory up to its end.
void BM_ImportLongCardTextSteps(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long_idea_map.json"));
    writeLongTextFile(path, state.range(0));
    std::map<std::string, std::vector<double>> cpu;
    std::map<std::string, std::vector<double>> peak;
    double before = 0;
    int run = 0;
    for (auto _ : state) {
        auto db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("steps-%1.zembra").arg(++run)));
        db->getOrCreateIdeaMapBoard();
        before = residentMb();
        bench::restartPeakMemory();
        const auto step = [&](const std::string &name, const auto &work) {
            const double start = bench::threadCpuMs();
            work();
            cpu[name].push_back(bench::threadCpuMs() - start);
            peak[name].push_back(peakMb());
        };
        const IdeaMapExchangeService exchange;
        std::optional<QByteArray> bytes;
        IdeaMapPreparedFile prepared;
        IdeaMapImportResult result;
        step("read", [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            bytes = readFileBytes(file, exchange.maxFileBytes());
        });
        step("parse", [&] {
            // Handed over as the import job does.
            prepared = exchange.prepare(std::move(*bytes), WorkProgress());
            bytes.reset();
        });
        step("check", [&] { benchmark::DoNotOptimize(exchange.analyze(prepared, {}, {})); });
        step("store", [&] {
            result = exchange.importPrepared(prepared, IdeaMapImportMode::newBoard, {}, {}, *db, 0);
            prepared.reset();
        });
        step("show", [&] {
            bench::NoIdeaMapPrompts prompts;
            IdeaMapBoardController board(*db, prompts);
            board.load(result.boardId);
            IdeaMapCanvas canvas(board);
            canvas.resize(1400, 900);
            canvas.show();
            for (int i = 0; i < 20 && !canvas.windowHandle()->isExposed(); ++i)
                QApplication::processEvents();
            canvas.repaint();
        });
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["resident_before_mb"] = before;
    for (const auto &[name, values] : cpu) {
        state.counters[name + "_cpu_ms"] = bench::percentile(values, 0.5);
        state.counters[name + "_peak_mb"] = bench::percentile(peak[name], 1.0);
    }
}

} // namespace

BENCHMARK(BM_ImportLongCardText)->Arg(1)->Arg(70)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));
BENCHMARK(BM_ImportLongCardTextSteps)->Arg(1)->Arg(70)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));
