// The continuous editor over one part of a large book: the time until its
// first screen is ready (a 200-section, 500,000-word part beside a 5-section
// part of sections as long), and typing into a section of the long part, from
// the key to the section's stored draft.
#include "bench_timing.h"
#include "book_generator.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <chrono>

namespace zembra {
namespace {

struct Part
{
    QTemporaryDir dir;
    std::shared_ptr<ProjectDatabase> db;
    qint64 rootId = 0;
};

// One chapter holding scenes: 1 + scenes sections of about 2,500 words.
std::unique_ptr<Part> makePart(int scenes)
{
    auto part = std::make_unique<Part>();
    const QString path = part->dir.filePath(QStringLiteral("part.zembra"));
    bench::BookOptions options;
    options.chapters = 1;
    options.scenesPerChapter = scenes;
    options.totalWords = qint64(scenes) * 2'500;
    const bench::GeneratedBook book = bench::generateBookFile(path, options);
    part->db = std::make_shared<ProjectDatabase>(path);
    part->rootId = book.chapterIds.front();
    return part;
}

std::unique_ptr<ContinuousEditorScreen> openScreen(const Part &part)
{
    ContinuousEditorScreenInputs inputs;
    inputs.database = part.db;
    inputs.nodes = part.db->listNodes();
    inputs.rootNodeId = part.rootId;
    auto screen = std::make_unique<ContinuousEditorScreen>(std::move(inputs));
    screen->resize(1280, 800);
    screen->show();
    QApplication::processEvents();
    return screen;
}

void openPart(benchmark::State &state, int scenes)
{
    const auto part = makePart(scenes);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto screen = openScreen(*part);
        const auto end = std::chrono::steady_clock::now();
        if (screen->builtSectionCount() == 0) {
            state.SkipWithError("no section was built");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        state.counters["sections"] = double(screen->sectionCount());
        state.counters["built"] = double(screen->builtSectionCount());
    }
    bench::reportPercentiles(state, times);
}

void BM_OpenContinuousEditor200Sections(benchmark::State &state) { openPart(state, 199); }
BENCHMARK(BM_OpenContinuousEditor200Sections)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_OpenContinuousEditor5Sections(benchmark::State &state) { openPart(state, 4); }
BENCHMARK(BM_OpenContinuousEditor5Sections)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TypeIntoContinuousEditor200Sections(benchmark::State &state)
{
    const auto part = makePart(199);
    auto screen = openScreen(*part);
    ContinuousSection &section = screen->section(1);
    ManuscriptVisualEditor *editor = section.block->editorField();
    if (!editor) {
        state.SkipWithError("the second section was not built");
        return;
    }
    editor->setFocus();
    QTextCursor cursor(editor->document());
    cursor.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(cursor);
    const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    std::vector<double> times;
    int index = 0;
    for (auto _ : state) {
        const QChar c = typed[index++ % typed.size()];
        const int key = c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - u'a');
        const qsizetype before = section.editor->contentController().text().size();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(editor, &press);
        const auto end = std::chrono::steady_clock::now();
        QApplication::sendEvent(editor, &release);
        if (section.editor->contentController().text().size() <= before) {
            state.SkipWithError("the draft was not updated");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        QApplication::processEvents();
    }
    bench::reportPercentiles(state, times);
}
BENCHMARK(BM_TypeIntoContinuousEditor200Sections)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zembra
