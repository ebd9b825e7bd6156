// Timings of opening a project: creating a new file and opening an existing
// 500,000-word book.
#include "book_generator.h"

#include "data/store/project_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

// Made on the first call and kept until the process exits, when QTemporaryDir deletes the folder
// with the generated book still in it.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &bookPath()
{
    // The initialiser runs once, on the first call; later benchmarks open the same file.
    static const QString path = [] {
        const QString file = workDir().filePath(QStringLiteral("book.zembra"));
        bench::generateBookFile(file);
        return file;
    }();
    return path;
}

void BM_CreateProject(benchmark::State &state)
{
    // The library may enter this function several times while it picks an iteration count, so the
    // numbering can restart at new-1; that works because each pass removes its file.
    int serial = 0;
    for (auto _ : state) {
        const QString path = workDir().filePath(QStringLiteral("new-%1.zembra").arg(++serial));
        ProjectDatabase db(path);
        db.initializeProject(QStringLiteral("New book"));
        db.createNode(QStringLiteral("Chapter 1"), BookNodeType::chapter);
        db.close();
        // Deleting the file is kept off the clock, and comes after close() so that no open handle
        // is left on it.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateProject)->Unit(benchmark::kMillisecond);

void BM_OpenExistingBook(benchmark::State &state)
{
    // Fetched before the loop, so generating the book is not counted as opening it.
    const QString &path = bookPath();
    for (auto _ : state) {
        ProjectDatabase db(path);
        benchmark::DoNotOptimize(db.getMetadata());
        db.close();
    }
}
BENCHMARK(BM_OpenExistingBook)->Unit(benchmark::kMillisecond);

// What the workspace reads first: metadata, the tree and the first scene.
void BM_OpenBookAndReadTree(benchmark::State &state)
{
    const QString &path = bookPath();
    for (auto _ : state) {
        ProjectDatabase db(path);
        benchmark::DoNotOptimize(db.getMetadata());
        const auto nodes = db.listNodes();
        benchmark::DoNotOptimize(db.getCurrentVersion(nodes.back().id));
        db.close();
    }
}
BENCHMARK(BM_OpenBookAndReadTree)->Unit(benchmark::kMillisecond);

} // namespace
