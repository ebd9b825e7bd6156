// Timings of the structure tree with 2,000 items and of find and replace on
// a generated 500,000-word book.
#include "bench_smoke.h"
#include "book_generator.h"

#include "data/store/project_database.h"
#include "features/editor/find_replace_dialog.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

// Must be called before a widget is made, as Qt needs a QApplication first. The object is never
// deleted, so it outlives the function's other callers and is not torn down among the static
// objects at exit.
QApplication &application()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are
    // statics, not locals.
    static int argc = 1;
    static char name[] = "structure_tree_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // Set before the constructor, which is where Qt reads the platform name; afterwards it
        // would have no effect.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// 100 chapters of 19 scenes: 2,000 items.
bench::GeneratedProject &bigTree()
{
    static bench::GeneratedProject project(bench::BookOptions{100, 19, 200'000});
    return project;
}

// The default 500,000-word book.
bench::GeneratedProject &bigBook()
{
    static bench::GeneratedProject project;
    return project;
}

void BM_BuildTreeModel2000(benchmark::State &state)
{
    // Read once, ahead of the loop: each pass times a new model being filled and destroyed, not
    // the query.
    const std::vector<BookNode> nodes = bigTree().db->listNodes();
    for (auto _ : state) {
        StructureTreeModel model;
        model.setNodes(nodes);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["items"] = double(nodes.size());
}
BENCHMARK(BM_BuildTreeModel2000)->Unit(benchmark::kMillisecond);

// The whole redraw of the tree: a changed shape (reset), every item
// expanded, the selection restored and the visible rows painted.
void BM_ShowTree2000Expanded(benchmark::State &state)
{
    application();
    std::vector<BookNode> nodes = bigTree().db->listNodes();
    std::vector<BookNode> moved = nodes;
    // Swapping the positions of the first and last items gives a second list that differs from the
    // first, so alternating between them hands the view a changed tree on every pass.
    std::swap(moved.front().position, moved.back().position);
    StructureTreeView view;
    view.resize(320, 900);
    view.show();
    bool flip = false;
    for (auto _ : state) {
        view.setState(flip ? moved : nodes, {}, nodes[nodes.size() / 2].id);
        // repaint() paints at once, whereas update() would leave the work to an event loop that
        // does not run here.
        view.viewport()->repaint();
        flip = !flip;
    }
    state.counters["items"] = double(nodes.size());
}
BENCHMARK(BM_ShowTree2000Expanded)->Unit(benchmark::kMillisecond);

void BM_FindReplaceListsHits(benchmark::State &state)
{
    application();
    bench::GeneratedProject &book = bigBook();
    // The deleter does nothing because the book still owns the database; a normal one would free
    // it a second time.
    std::shared_ptr<ProjectSearchRepository> project(book.db.get(), [](ProjectSearchRepository *) {});
    FindReplaceDialog dialog(project, nullptr);
    dialog.findField()->setText(QStringLiteral("the"));
    for (auto _ : state) {
        dialog.find();
        benchmark::DoNotOptimize(dialog.matches().size());
    }
    state.counters["rows"] = double(dialog.matches().size());
    state.counters["words"] = double(book.book.totalWords);
}
BENCHMARK(BM_FindReplaceListsHits)->Unit(benchmark::kMillisecond);

// Every version containing the word rewritten in one transaction, and back.
void BM_ReplaceAllInOneTransaction(benchmark::State &state)
{
    bench::GeneratedProject &book = bigBook();
    QSet<qint64> versions;
    // Limits the replacement to the scene versions the generator recorded.
    for (const qint64 id : book.book.sceneVersionIds)
        versions.insert(id);
    qint64 replaced = 0;
    for (auto _ : state) {
        replaced = book.db->replaceProjectText(QStringLiteral("the"), QStringLiteral("thy"), true, versions).replacements;
        // Puts the word back so the next pass has matches to replace. Both directions are timed,
        // but the counter holds only the first one's replacements.
        book.db->replaceProjectText(QStringLiteral("thy"), QStringLiteral("the"), true, versions);
    }
    state.counters["replaced"] = double(replaced);
}
BENCHMARK(BM_ReplaceAllInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

} // namespace
