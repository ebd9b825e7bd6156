// Timings of the editor's save on a generated 500,000-word book: a
// 10,000-word section saved through the save service end to end (content,
// title, writing activity, session reload), the same with comments whose
// anchors follow edits at both ends of the section, the comparison of a
// section rewritten whole, and the word diff of two 10,000-word versions.
#include "bench_smoke.h"
#include "bench_timing.h"
#include "book_generator.h"

#include "data/store/project_database.h"
#include "data/text/text_edits.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/version_text_diff.h"
#include "session/project_session_controller.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace zembra;

namespace {


constexpr qint64 kSectionWords = 10'000;

struct SaveFixture
{
    bench::GeneratedProject project;
    std::shared_ptr<ProjectDatabase> db;
    qint64 sectionId = 0;
    QString prose;
    ProjectSessionController session;
    std::unique_ptr<EditorController> editor;
    std::unique_ptr<EditorSaveService> service;

    SaveFixture()
    {
        db = std::shared_ptr<ProjectDatabase>(std::move(project.db));
        std::mt19937 random(7);
        prose = bench::generateProse(random, kSectionWords, false);
        CreateNodeOptions options;
        options.parentId = project.book.chapterIds.front();
        sectionId = db->createNode(QStringLiteral("Long scene"), BookNodeType::scene, options);
        db->createVersion(prose, QStringLiteral("Draft 1"), sectionId);

        editor = std::make_unique<EditorController>(
            [] { return true; }, [] { return false; }, []() -> QCoro::Task<> { co_return; },
            EditorController::kDefaultAutosaveDelay, std::make_unique<bench::IdleAutosaveTimer>());
        service = std::make_unique<EditorSaveService>(session, *editor);
        session.open(db, db->path());
        session.selectNode(sectionId);
        editor->load(session.selectedNode()->title, session.currentVersion()->content);
    }
};

SaveFixture &saveFixture()
{
    static SaveFixture instance;
    return instance;
}


// Each iteration types a word at the end of the section and saves it, as the
// autosave does after a pause in typing.
void BM_SaveTenThousandWordSection(benchmark::State &state)
{
    SaveFixture &f = saveFixture();
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        f.editor->contentController().setText(f.prose + QStringLiteral(" word%1").arg(++round));
        const auto start = std::chrono::steady_clock::now();
        const EditorSaveResult result = f.service->save();
        const auto end = std::chrono::steady_clock::now();
        if (result.status != EditorSaveStatus::saved) {
            state.SkipWithError("the save did not succeed");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench::reportPercentiles(state, times);
    state.counters["book_words"] = double(f.project.book.totalWords);
    state.counters["section_words"] = double(f.session.currentVersion()->wordCount);
}
BENCHMARK(BM_SaveTenThousandWordSection)->UseManualTime()->Iterations(zembra::bench::iterations(200))->Unit(benchmark::kMillisecond);

// The section with twenty anchored comments spread through it. Each iteration
// types a word at its beginning and one at its end, so that the whole
// section lies between the two changes and is compared to follow the anchors.
struct CommentedFixture
{
    bench::GeneratedProject project;
    std::shared_ptr<ProjectDatabase> db;
    qint64 sectionId = 0;
    qint64 versionId = 0;
    QString prose;

    CommentedFixture()
    {
        db = std::shared_ptr<ProjectDatabase>(std::move(project.db));
        std::mt19937 random(7);
        prose = bench::generateProse(random, kSectionWords, false);
        CreateNodeOptions options;
        options.parentId = project.book.chapterIds.front();
        sectionId = db->createNode(QStringLiteral("Long scene"), BookNodeType::scene, options);
        versionId = db->createVersion(prose, QStringLiteral("Draft 1"), sectionId);
        for (qsizetype at = prose.size() / 21; at < prose.size() - 10; at += prose.size() / 21) {
            const qsizetype start = prose.indexOf(QLatin1Char(' '), at) + 1;
            db->createVersionComment(versionId, QStringLiteral("Check"), prose.mid(start, 5), start, start + 5);
        }
    }
};

void BM_SaveCommentedSectionEditedAtBothEnds(benchmark::State &state)
{
    static CommentedFixture f;
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const QString text = QStringLiteral("Word%1 ").arg(round) + f.prose + QStringLiteral(" word%1").arg(round);
        const auto start = std::chrono::steady_clock::now();
        f.db->updateVersionContent(text, f.versionId);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench::reportPercentiles(state, times);
    qint64 anchored = 0;
    for (const VersionComment &comment : f.db->listVersionComments(f.versionId))
        anchored += comment.anchorStart ? 1 : 0;
    state.counters["anchored"] = double(anchored);
}
BENCHMARK(BM_SaveCommentedSectionEditedAtBothEnds)->UseManualTime()->Iterations(zembra::bench::iterations(100))->Unit(benchmark::kMillisecond);

// Times the comparison of two texts; "followed" tells whether it found the
// edits within its budget.
void timeComparison(benchmark::State &state, const QString &before, const QString &after)
{
    std::vector<double> times;
    bool followed = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto edits = text_edits::between(before, after);
        const auto end = std::chrono::steady_clock::now();
        followed = edits.has_value();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench::reportPercentiles(state, times);
    state.counters["followed"] = followed ? 1 : 0;
}

// The comparison that follows anchors, on a 10,000-word section every
// paragraph of which was rewritten (a revision of the whole section): its
// cost is bounded, and past the bound the anchors take the nearest
// occurrence instead.
void BM_CompareSectionRewrittenWhole(benchmark::State &state)
{
    static const auto texts = [] {
        std::mt19937 random(7);
        const QString before = bench::generateProse(random, kSectionWords, false);
        QStringList paragraphs = before.split(QLatin1Char('\n'));
        for (QString &paragraph : paragraphs) {
            if (!paragraph.isEmpty())
                paragraph.replace(paragraph.size() / 2, 0, QStringLiteral(" and then, slowly,"));
        }
        return std::pair{before, paragraphs.join(QLatin1Char('\n'))};
    }();
    timeComparison(state, texts.first, texts.second);
}
BENCHMARK(BM_CompareSectionRewrittenWhole)->UseManualTime()->Iterations(zembra::bench::iterations(20))->Unit(benchmark::kMillisecond);

// The worst case of the comparison: a 10,000-word section replaced by other
// prose of the same length, nothing in common but common words. It stops at
// its budget.
void BM_CompareSectionReplacedByAnother(benchmark::State &state)
{
    static const auto texts = [] {
        std::mt19937 random(7);
        QString before = bench::generateProse(random, kSectionWords, false);
        QString after = bench::generateProse(random, kSectionWords, false);
        return std::pair{before, after};
    }();
    timeComparison(state, texts.first, texts.second);
}
BENCHMARK(BM_CompareSectionReplacedByAnother)->UseManualTime()->Iterations(zembra::bench::iterations(20))->Unit(benchmark::kMillisecond);

// Two versions of 10,000 words that differ in a few places.
struct DiffFixture
{
    QString left;
    QString right;

    explicit DiffFixture(qint64 words)
    {
        std::mt19937 random(11);
        left = bench::generateProse(random, words, false);
        right = left;
        // A handful of edits spread through the text.
        for (qsizetype at = right.size() / 7; at < right.size(); at += right.size() / 7)
            right.insert(at, QStringLiteral(" inserted words here "));
    }
};

void BM_DiffTenThousandWordVersions(benchmark::State &state)
{
    static DiffFixture f(kSectionWords);
    std::vector<double> times;
    qint64 added = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const VersionTextDiff diff = buildVersionTextDiff(f.left, f.right);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(diff.left.size());
        added = diff.stats.addedWords;
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench::reportPercentiles(state, times);
    state.counters["added_words"] = double(added);
}
BENCHMARK(BM_DiffTenThousandWordVersions)->UseManualTime()->Iterations(zembra::bench::iterations(50))->Unit(benchmark::kMillisecond);

// The largest comparison that still builds the full table: 1,989 tokens a
// side (3,956,121 cells), with every fiftieth word changed.
void BM_DiffAtTheTableLimit(benchmark::State &state)
{
    QStringList leftWords;
    QStringList rightWords;
    for (int i = 0; i < 995; ++i) {
        leftWords.append(QStringLiteral("w%1").arg(i));
        rightWords.append(i % 50 == 0 ? QStringLiteral("x%1").arg(i) : leftWords.back());
    }
    const QString left = leftWords.join(QLatin1Char(' '));
    const QString right = rightWords.join(QLatin1Char(' '));
    std::vector<double> times;
    qint64 added = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const VersionTextDiff diff = buildVersionTextDiff(left, right);
        const auto end = std::chrono::steady_clock::now();
        added = diff.stats.addedWords;
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench::reportPercentiles(state, times);
    state.counters["added_words"] = double(added);
}
BENCHMARK(BM_DiffAtTheTableLimit)->UseManualTime()->Iterations(zembra::bench::iterations(20))->Unit(benchmark::kMillisecond);

} // namespace
