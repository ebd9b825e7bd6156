// The continuous editor over one part of a large book: the time until its
// first screen is ready (a 200-section, 500,000-word part beside a 5-section
// part of sections as long), and typing into a section of the long part, from
// the key to the section's stored draft.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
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
BENCHMARK(BM_OpenContinuousEditor200Sections)->UseManualTime()->Iterations(zembra::bench::iterations(10))->Unit(benchmark::kMillisecond);

void BM_OpenContinuousEditor5Sections(benchmark::State &state) { openPart(state, 4); }
BENCHMARK(BM_OpenContinuousEditor5Sections)->UseManualTime()->Iterations(zembra::bench::iterations(10))->Unit(benchmark::kMillisecond);

// Gives the section's editor the keyboard as a click would. The page builds
// a section's editor on the event loop and its layout shows the new widgets
// only on a later turn, and keys reach an editor only while it is shown,
// focused and in the active window: until then the events are lost.
ManuscriptVisualEditor *focusSection(ContinuousEditorScreen &screen, ContinuousSection &section)
{
    screen.activateWindow();
    for (int turn = 0; turn < 100; ++turn) {
        QApplication::processEvents();
        ManuscriptVisualEditor *editor = section.block ? section.block->editorField() : nullptr;
        if (!editor || !editor->isVisible())
            continue;
        if (!editor->hasFocus())
            editor->setFocus(Qt::MouseFocusReason);
        if (QApplication::focusWidget() == editor && QApplication::activeWindow() == &screen)
            return editor;
    }
    return nullptr;
}

QString editorState(ContinuousEditorScreen &screen, ContinuousSection &section)
{
    ManuscriptVisualEditor *editor = section.block ? section.block->editorField() : nullptr;
    return QStringLiteral("built %1, visible %2, focused %3, active window %4, read-only %5")
        .arg(editor != nullptr)
        .arg(editor && editor->isVisible())
        .arg(editor && QApplication::focusWidget() == editor)
        .arg(QApplication::activeWindow() == &screen)
        .arg(editor && editor->isReadOnly());
}

// The benchmark library may keep the message's pointer until it reports.
void skipWith(benchmark::State &state, const QString &message)
{
    static std::string kept;
    kept = message.toStdString();
    state.SkipWithError(kept.c_str());
}

void BM_TypeIntoContinuousEditor200Sections(benchmark::State &state)
{
    const auto part = makePart(199);
    auto screen = openScreen(*part);
    ContinuousSection &section = screen->section(1);
    ManuscriptVisualEditor *editor = focusSection(*screen, section);
    if (!editor) {
        skipWith(state, "the second section's editor did not take the keyboard: " + editorState(*screen, section));
        return;
    }
    // Type in the middle of a paragraph near the middle of the section (the
    // generated scene break sits about there, and its line takes no text).
    QTextBlock block = editor->document()->findBlock(editor->document()->characterCount() / 2);
    while (block.isValid() && block.length() < 40)
        block = block.next();
    if (!block.isValid()) {
        skipWith(state, QStringLiteral("the section has no paragraph to type into"));
        return;
    }
    QTextCursor cursor(editor->document());
    cursor.setPosition(block.position() + block.length() / 2);
    editor->setTextCursor(cursor);
    // The first key writes the section back in the editor's own form of the
    // stored text, which may be shorter than the generated text it was given;
    // from then on every key adds one character.
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        const QString before = section.editor->contentController().text();
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        QApplication::processEvents();
        if (section.editor->contentController().text() == before) {
            skipWith(state, "the draft was not updated: " + editorState(*screen, section));
            return;
        }
    }
    const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    std::vector<double> times;
    std::vector<double> rounds;
    int index = 0;
    for (auto _ : state) {
        const QChar c = typed[index++ % typed.size()];
        const int key = c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - u'a');
        const qsizetype before = section.editor->contentController().text().size();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        // The key goes where the application sends it: the focus widget.
        QWidget *target = QApplication::focusWidget();
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(target, &press);
        const auto end = std::chrono::steady_clock::now();
        QApplication::sendEvent(target, &release);
        if (section.editor->contentController().text().size() <= before) {
            skipWith(state, "the draft was not updated: " + editorState(*screen, section));
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        // Let the page lay out and paint as it would between two keys.
        QApplication::processEvents();
        rounds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    bench::reportPercentiles(state, times);
    // The whole turn of a key with the layout and painting after it.
    state.counters["round_p95_ms"] = bench::percentile(rounds, 0.95);
    state.counters["stored_chars"] = double(section.editor->contentController().text().size());
}
BENCHMARK(BM_TypeIntoContinuousEditor200Sections)->UseManualTime()->Iterations(zembra::bench::iterations(400))->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zembra
