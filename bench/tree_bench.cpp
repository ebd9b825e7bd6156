// Timings of the book tree and version writes on a generated 500,000-word book.
#include "book_generator.h"

#include "data/store/project_database.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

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
