// Timings of the book tree and version writes on a generated 500,000-word book.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"

#include "data/store/project_database.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace zembra;

namespace {

struct Fixture : bench::GeneratedProject
{
    qint64 bigVersion = 0;
    QString textA, textB;

    Fixture()
    {
        // One scene grows to 10,000 words, with a few anchored comments that
        // every save re-anchors.
        std::mt19937 random(7);
        textA = bench::generateProse(random, 10'000, false);
        textB = textA + QStringLiteral(" One more sentence.");
        const qint64 scene = book.sceneIds[book.sceneIds.size() / 2];
        bigVersion = db->createVersion(textA, QStringLiteral("Long draft"), scene);
        for (int i = 1; i <= 5; ++i) {
            const qint64 start = textA.size() * i / 6;
            db->createVersionComment(bigVersion, QStringLiteral("Check this"), textA.mid(start, 12), start,
                                     start + 12);
        }
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_UpdateVersionContent10kWords(benchmark::State &state)
{
    Fixture &f = fixture();
    bool flip = false;
    for (auto _ : state) {
        f.db->updateVersionContent(flip ? f.textA : f.textB, f.bigVersion);
        flip = !flip;
    }
    state.counters["book_words"] = double(f.book.totalWords);
}
BENCHMARK(BM_UpdateVersionContent10kWords)->Unit(benchmark::kMillisecond);

// The same save without waiting for the disk to flush: what the program itself
// costs, apart from the storage device.
void BM_UpdateVersionContent10kWordsWithoutFlush(benchmark::State &state)
{
    Fixture &f = fixture();
    SQLite::Database &db = f.db->database();
    db.exec("PRAGMA synchronous = OFF");
    bool flip = false;
    for (auto _ : state) {
        f.db->updateVersionContent(flip ? f.textA : f.textB, f.bigVersion);
        flip = !flip;
    }
    db.exec("PRAGMA synchronous = FULL");
}
BENCHMARK(BM_UpdateVersionContent10kWordsWithoutFlush)->Unit(benchmark::kMillisecond);

// Saves one at a time, each timed on its own, for the median and the 95th
// percentile of the wall time (disk flush included) and of the CPU time this
// thread spent, in milliseconds.
double threadCpuMilliseconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

void BM_UpdateVersionContent10kWordsLatency(benchmark::State &state)
{
    Fixture &f = fixture();
    constexpr int kSaves = 400;
    std::vector<double> wall, cpu;
    bool flip = false;
    for (auto _ : state) {
        for (int i = 0; i < kSaves; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMilliseconds();
            f.db->updateVersionContent(flip ? f.textA : f.textB, f.bigVersion);
            cpu.push_back(threadCpuMilliseconds() - cpuStart);
            wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            flip = !flip;
        }
    }
    state.counters["wall_p50_ms"] = bench::percentile(wall, 0.5);
    state.counters["wall_p95_ms"] = bench::percentile(wall, 0.95);
    state.counters["cpu_p50_ms"] = bench::percentile(cpu, 0.5);
    state.counters["cpu_p95_ms"] = bench::percentile(cpu, 0.95);
}
BENCHMARK(BM_UpdateVersionContent10kWordsLatency)->Iterations(zembra::bench::iterations(1))->Unit(benchmark::kMillisecond);

void BM_ListNodes(benchmark::State &state)
{
    Fixture &f = fixture();
    size_t count = 0;
    for (auto _ : state)
        count = f.db->listNodes().size();
    state.counters["nodes"] = double(count);
}
BENCHMARK(BM_ListNodes)->Unit(benchmark::kMillisecond);

void BM_CreateVersion(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 scene = f.book.sceneIds.front();
    const QString text = f.db->getCurrentVersion(scene)->content;
    for (auto _ : state)
        f.db->createVersion(text, QStringLiteral("Snapshot"), scene);
}
BENCHMARK(BM_CreateVersion)->Unit(benchmark::kMillisecond);

void BM_TrashAndRestoreChapter(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 chapter = f.book.chapterIds[3];
    for (auto _ : state) {
        f.db->trashNode(chapter);
        f.db->restoreNode(chapter);
    }
}
BENCHMARK(BM_TrashAndRestoreChapter)->Unit(benchmark::kMillisecond);

} // namespace
