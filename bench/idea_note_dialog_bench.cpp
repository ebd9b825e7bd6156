// The note dialog over a card whose text is tens of megabytes, in paragraphs
// of about 500 characters or as one paragraph: opening it until its first
// picture is painted, the event loop's turns until the field holds the whole
// text (their sum and the longest, which is how long the window cannot
// answer the user at worst), scrolling its text field from the top to the end in
// 200 steps (each step painted), typing 20 characters in the middle of the
// text (each painted), and Save until the draft is answered. Each with its
// clock time; the process's resident memory before the dialog opens and its
// peak over the whole cycle (the card's text is held throughout).
//
// Then what Save of that dialog does behind it on a real project file: the
// board stores the answered text and reads the board again.
#include "bench_memory.h"
#include "bench_smoke.h"
#include "bench_timing.h"
#include "idea_map_large_board.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_board_controller.h"

#include "features/idea_map/idea_note_dialog.h"
#include "features/idea_map/idea_note_text_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <vector>

using namespace zembra;

namespace {

constexpr int kScrollSteps = 200;
constexpr int kTypedKeys = 20;

// About `megabytes` million characters of words, in paragraphs of about 500
// characters or as one paragraph.
QString noteText(int megabytes, bool oneParagraph)
{
    static const QString words[] = {QStringLiteral("river"), QStringLiteral("stone"), QStringLiteral("lantern"),
                                    QStringLiteral("harbour"), QStringLiteral("quiet"), QStringLiteral("north"),
                                    QStringLiteral("window"), QStringLiteral("letters")};
    const qsizetype size = qsizetype(megabytes) * 1'000'000;
    QString text;
    text.reserve(size + 16);
    qsizetype paragraph = 0;
    for (int i = 0; text.size() < size; ++i) {
        const QString &word = words[i % 8];
        text += word;
        paragraph += word.size() + 1;
        if (!oneParagraph && paragraph > 500) {
            text += u'\n';
            paragraph = 0;
        } else {
            text += u' ';
        }
    }
    return text;
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_NoteDialogWithALongText(benchmark::State &state)
{
    const bool oneParagraph = state.range(0) == 1;
    const int megabytes = bench::smokeRun() ? 1 : int(state.range(1));
    IdeaMapCard card;
    card.title = QStringLiteral("Long");
    card.body = noteText(megabytes, oneParagraph);

    std::vector<double> opens, loads, turns, scrolls, scrollSteps, typing, keys, saves, peaks, before;
    for (auto _ : state) {
        bench::restartPeakMemory();
        before.push_back(bench::statusMegabytes("VmRSS"));
        QElapsedTimer clock;
        clock.start();
        auto dialog = std::make_unique<IdeaNoteDialog>(card);
        dialog->show();
        dialog->repaint();
        QApplication::processEvents();
        opens.push_back(msSince(clock));

        auto *body = dialog->findChild<IdeaNoteTextEdit *>(QStringLiteral("ideaNoteBody"));
        clock.restart();
        while (body->isLoading()) {
            QElapsedTimer one;
            one.start();
            QApplication::processEvents();
            turns.push_back(msSince(one));
        }
        loads.push_back(msSince(clock));
        QScrollBar *bar = body->verticalScrollBar();
        clock.restart();
        for (int step = 1; step <= kScrollSteps; ++step) {
            QElapsedTimer one;
            one.start();
            bar->setValue(int(qint64(bar->maximum()) * step / kScrollSteps));
            body->viewport()->repaint();
            scrollSteps.push_back(msSince(one));
        }
        scrolls.push_back(msSince(clock));

        QTextCursor middle = body->textCursor();
        middle.setPosition(body->document()->characterCount() / 2);
        body->setTextCursor(middle);
        clock.restart();
        for (int key = 0; key < kTypedKeys; ++key) {
            QElapsedTimer one;
            one.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(body, &press);
            body->viewport()->repaint();
            keys.push_back(msSince(one));
        }
        typing.push_back(msSince(clock));

        clock.restart();
        dialog->findChild<QPushButton *>(QStringLiteral("ideaNoteSave"))->click();
        const IdeaNoteDraft draft = dialog->draft();
        saves.push_back(msSince(clock));
        if (draft.body.size() != card.body.size() + kTypedKeys - 1) // the text's last space is trimmed
            state.SkipWithError("the draft does not hold the whole text");
        benchmark::DoNotOptimize(draft);
        peaks.push_back(bench::statusMegabytes("VmHWM"));
        dialog.reset();
        QApplication::processEvents();
        state.SetIterationTime((opens.back() + loads.back() + scrolls.back() + typing.back() + saves.back()) / 1e3);
    }
    state.counters["open_ms"] = bench::percentile(opens, 0.5);
    state.counters["rest_in_ms"] = bench::percentile(loads, 0.5);
    state.counters["turn_max_ms"] = bench::percentile(turns, 1.0);
    state.counters["scroll_all_ms"] = bench::percentile(scrolls, 0.5);
    state.counters["scroll_step_max_ms"] = bench::percentile(scrollSteps, 1.0);
    state.counters["type_key_max_ms"] = bench::percentile(keys, 1.0);
    state.counters["save_ms"] = bench::percentile(saves, 0.5);
    state.counters["rss_before_mb"] = bench::percentile(before, 0.5);
    state.counters["peak_mb"] = bench::percentile(peaks, 1.0);
    state.counters["text_mchars"] = double(card.body.size()) / 1e6;
}

// Answers the note dialog with the card's text and one more word.
class NoteAnswer : public bench::NoIdeaMapPrompts
{
public:
    std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &card) override
    {
        return IdeaNoteDraft{card->title, card->body + QStringLiteral(" end")};
    }
};

void BM_SaveLongNoteOnTheBoard(benchmark::State &state)
{
    const bool oneParagraph = state.range(0) == 1;
    const int megabytes = bench::smokeRun() ? 1 : int(state.range(1));
    QTemporaryDir dir;
    ProjectDatabase db(dir.filePath(QStringLiteral("notes.zembra")));
    const qint64 boardId = db.getOrCreateIdeaMapBoard().id;
    const qint64 cardId = db.createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Long"),
                                               noteText(megabytes, oneParagraph), 0, 0, 240, 160);
    NoteAnswer prompts;
    IdeaMapBoardController board(db, prompts);
    board.load(boardId);
    std::vector<double> saves, peaks;
    for (auto _ : state) {
        bench::restartPeakMemory();
        QElapsedTimer clock;
        clock.start();
        board.editNote(cardId);
        saves.push_back(msSince(clock));
        peaks.push_back(bench::statusMegabytes("VmHWM"));
        state.SetIterationTime(saves.back() / 1e3);
    }
    state.counters["store_and_reload_ms"] = bench::percentile(saves, 0.5);
    state.counters["peak_mb"] = bench::percentile(peaks, 1.0);
}

} // namespace

// Arguments: 0 for paragraphs, 1 for one paragraph; megabytes of text.
BENCHMARK(BM_NoteDialogWithALongText)
    ->Args({0, 70})
    ->Args({1, 70})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zembra::bench::iterations(3));

BENCHMARK(BM_SaveLongNoteOnTheBoard)
    ->Args({0, 70})
    ->Args({1, 70})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zembra::bench::iterations(3));
