// Timings of the visual editor on long sections: opening a 10,000-word section
// (stored text to the shown document) and typing into sections of 10,000 and
// 50,000 words, each key measured from the key event to the stored text
// written into the editing session.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"

#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

using namespace zembra;

namespace {

constexpr qint64 kSectionWords = 10'000;

// A section of prose broken into paragraphs, with a heading, emphasis and a
// list here and there, as a real chapter has.
QString sectionText(qint64 words = kSectionWords)
{
    std::mt19937 random(5);
    const QString prose = bench::generateProse(random, words, false);
    QStringList paragraphs = prose.split(QStringLiteral("\n\n"));
    for (qsizetype i = 0; i < paragraphs.size(); i += 9)
        paragraphs[i] = QStringLiteral("**") + paragraphs[i].left(40).trimmed() + QStringLiteral("** ") + paragraphs[i].mid(40);
    for (qsizetype i = 5; i < paragraphs.size(); i += 23)
        paragraphs.insert(i, QStringLiteral("## Part %1").arg(i));
    for (qsizetype i = 11; i < paragraphs.size(); i += 31)
        paragraphs.insert(i, QStringLiteral("- one\n- two\n- three"));
    return paragraphs.join(QStringLiteral("\n\n"));
}

std::unique_ptr<EditorController> makeSession(const QString &text)
{
    auto session = std::make_unique<EditorController>(
        [] { return true; }, [] { return false; }, []() -> QCoro::Task<> { co_return; },
        EditorController::kDefaultAutosaveDelay, std::make_unique<bench::IdleAutosaveTimer>());
    session->load(QStringLiteral("Long scene"), text);
    return session;
}

void BM_OpenTenThousandWordSection(benchmark::State &state)
{
    const QString text = sectionText();
    std::vector<double> times;
    for (auto _ : state) {
        auto session = makeSession(text);
        ManuscriptVisualEditor editor;
        editor.resize(900, 700);
        editor.show();
        ManuscriptVisualEditorInputs inputs;
        inputs.controller = &session->contentController();
        inputs.enabled = true;
        const auto start = std::chrono::steady_clock::now();
        editor.setInputs(inputs);
        // The first layout of what is shown belongs to opening.
        editor.document()->documentLayout()->documentSize();
        editor.repaint();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench::reportPercentiles(state, times);
}
BENCHMARK(BM_OpenTenThousandWordSection)->UseManualTime()->Iterations(zembra::bench::iterations(20))->Unit(benchmark::kMillisecond);

// The argument is the section's length in words.
void BM_TypeIntoSection(benchmark::State &state)
{
    const QString text = sectionText(state.range(0));
    auto session = makeSession(text);
    ManuscriptVisualEditor editor;
    editor.resize(900, 700);
    editor.show();
    ManuscriptVisualEditorInputs inputs;
    inputs.controller = &session->contentController();
    inputs.enabled = true;
    editor.setInputs(inputs);
    // Type in the middle of the section.
    QTextCursor cursor(editor.document());
    cursor.setPosition(editor.document()->characterCount() / 2);
    editor.setTextCursor(cursor);
    const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    std::vector<double> times;
    int index = 0;
    for (auto _ : state) {
        const QChar c = typed[index++ % typed.size()];
        const int key = c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - u'a');
        const qsizetype before = session->contentController().text().size();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(&editor, &press);
        const auto end = std::chrono::steady_clock::now();
        QApplication::sendEvent(&editor, &release);
        // One key is one more character: the rest of the text stays as it was.
        if (session->contentController().text().size() != before + 1) {
            state.SkipWithError("the stored text did not grow by the typed character");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        // Let the view lay out and paint as it would between two keys.
        QApplication::processEvents();
    }
    bench::reportPercentiles(state, times);
    state.counters["stored_chars"] = double(session->contentController().text().size());
}
BENCHMARK(BM_TypeIntoSection)->Arg(kSectionWords)->Arg(50'000)->UseManualTime()->Iterations(zembra::bench::iterations(200))->Unit(benchmark::kMillisecond);

} // namespace
