// Opening the collections workspace on a book with 200 collections, the most
// recently updated of which holds 2,000 sections: read, laid out and painted.
#include "book_generator.h"

#include "data/store/project_database.h"
#include "features/collections/collections_prompts.h"
#include "features/collections/collections_workspace.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

struct CollectionsBook
{
    // 100 chapters of 19 scenes: 2,000 sections with text.
    bench::GeneratedProject project{bench::BookOptions{100, 19, 200'000}};
    qint64 largest = 0;

    // Fills the project with 199 small collections first and the one that holds everything last,
    // so that the big one is the latest updated.
    CollectionsBook()
    {
        ProjectDatabase &db = *project.db;
        // Chapters come first, then scenes: 100 + 1,900 = 2,000 ids.
        std::vector<qint64> all = project.book.chapterIds;
        all.insert(all.end(), project.book.sceneIds.begin(), project.book.sceneIds.end());
        for (int i = 0; i < 199; ++i) {
            // i = 0, 3, ..., 198 become 67 saved searches, which get a query and no nodes; the
            // other 132 are plain collections.
            if (i % 3 == 0) {
                db.createCollection(QStringLiteral("Search %1").arg(i), ProjectCollectionKind::savedSearch,
                                    QStringLiteral("word%1").arg(i));
                continue;
            }
            const qint64 id = db.createCollection(QStringLiteral("Collection %1").arg(i));
            // The two picks always differ, since i * 4 is no multiple of 2,000 for i from 1 to
            // 197; i = 197 takes indexes 1,379 and 167.
            db.replaceCollectionNodes(id, {all[size_t(i * 7) % all.size()], all[size_t(i * 11) % all.size()]});
        }
        largest = db.createCollection(QStringLiteral("Everything"));
        db.replaceCollectionNodes(largest, all);
    }
};

CollectionsBook &book()
{
    // Built on the first call, which the benchmark makes before its loop, so generating the book
    // is not timed.
    static CollectionsBook shared;
    return shared;
}

void BM_OpenCollectionsWorkspace(benchmark::State &state)
{
    CollectionsBook &sample = book();
    DialogCollectionsPrompts prompts;
    // Read once outside the loop, so listing the nodes is not part of the measured time.
    const std::vector<BookNode> nodes = sample.project.db->listNodes();
    size_t entries = 0;
    size_t collections = 0;
    for (auto _ : state) {
        // Constructed and destroyed in each iteration, so both count towards the time.
        CollectionsWorkspace workspace(*sample.project.db, prompts, nodes, [](qint64) {}, [](const UiText &) {});
        workspace.resize(1200, 900);
        workspace.show();
        workspace.repaint();
        QApplication::processEvents();
        entries = workspace.entries().size();
        collections = workspace.collections().size();
        if (workspace.selectedId() != sample.largest)
            state.SkipWithError("the largest collection is not the one shown");
    }
    state.counters["collections"] = double(collections);
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_OpenCollectionsWorkspace)->Unit(benchmark::kMillisecond);

} // namespace
