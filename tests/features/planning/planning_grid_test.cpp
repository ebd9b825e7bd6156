// The character arc grid and the plot grid: rows, depth and colours, what a
// saved and a removed cell leave in the book, the empty grids and the
// store's failures.
#include "features/planning/planning_grid_dialog.h"
#include "features/planning/planning_grid_model.h"
#include "features/planning/planning_grid_pane.h"
#include "features/planning/planning_grid_rows.h"
#include "features/planning/planning_grid_view.h"
#include "planning/planning_test_project.h"

#include <QScrollBar>
#include <QTest>

using namespace zembra;
using namespace zembra::test;

namespace {

// The title is the identifier as text, and the position orders a node among the children of the
// same parent only.
BookNode makeNode(qint64 id, std::optional<qint64> parent, qint64 position,
                  BookNodeType type = BookNodeType::chapter)
{
    BookNode node;
    node.id = id;
    node.parentId = parent;
    node.position = position;
    node.nodeType = type;
    node.title = QString::number(id);
    return node;
}

// The book, context and prompts come from the base fixture; a test queues the answers of a dialog
// first and then calls the method that asks for them.
class PlanningGridTest : public PlanningTest
{
protected:
    // Without a store the pane works on the book itself. The nodes are read from the book in both
    // cases and at this moment, so chapters must be added before the grid is made, and a failing
    // store does not affect them.
    std::unique_ptr<PlanningGridPane> makeGrid(PlanningGridKind kind, ProjectPlanningRepository *store = nullptr)
    {
        return std::make_unique<PlanningGridPane>(kind, store ? *store : *book, book->listNodes(), context, prompts);
    }
};

} // namespace

// Each node is followed by everything below it before its next sibling. Under 1, node 3 at
// position 0 comes with its descendants 4, 5 and 6 before node 2 at position 1; then comes 7, the
// second root. Node 9 is left out because its parent 42 cannot be found.
TEST(PlanningGridRows, ReadingOrderDepthAndIndent)
{
    // 1 (part) > 2 (chapter, position 1) and 3 (chapter, position 0) > 4 (subchapter) > 5 (scene) > 6 (scene);
    // 9 hangs off a node that is not in the list.
    const std::vector<BookNode> nodes{
        makeNode(1, std::nullopt, 0, BookNodeType::part), makeNode(2, 1, 1), makeNode(3, 1, 0),
        makeNode(4, 3, 0, BookNodeType::subchapter), makeNode(5, 4, 0, BookNodeType::scene),
        makeNode(6, 5, 0, BookNodeType::scene), makeNode(9, 42, 0), makeNode(7, std::nullopt, 1, BookNodeType::note)};
    QList<qint64> order;
    for (const BookNode &node : planningReadingOrder(nodes))
        order << node.id;
    EXPECT_EQ(order, (QList<qint64>{1, 3, 4, 5, 6, 2, 7}));

    QList<qint64> rows;
    QList<int> depths;
    for (const PlanningGridRow &row : planningGridRows(nodes)) {
        rows << row.node.id;
        depths << row.depth;
    }
    // The part 1 and the note 7 get no row, yet the part still counts as a level, which is why
    // chapters 3 and 2 have depth 1 and not 0.
    EXPECT_EQ(rows, (QList<qint64>{3, 4, 5, 6, 2}));
    EXPECT_EQ(depths, (QList<int>{1, 2, 3, 4, 1}));
    // This is node 6, with 5, 4, 3 and 1 above it, hence 4. The next line asks for node 9, whose
    // missing parent ends the count at 0.
    EXPECT_EQ(planningNodeDepth(nodes[5], nodes), 4);
    EXPECT_EQ(planningNodeDepth(nodes[6], nodes), 0);

    // Deeper than three levels indents as three.
    const std::pair<int, int> indents[] = {{0, 12}, {1, 24}, {2, 36}, {3, 48}, {4, 48}, {9, 48}};
    // The expected values are 12 plus 12 for each level up to three: depth 2 gives 36, and depth 9
    // gives 48 just as depth 3 does.
    for (const auto &[depth, indent] : indents)
        EXPECT_EQ(planningRowIndent(depth), indent) << depth;
}

// Fourteen columns go twice through the colours and begin a third round: column 6 has the first
// colour again, and column 13 the second.
TEST(PlanningGridRows, ColumnsTakeTheSixColoursInTurn)
{
    const QRgb colours[] = {0xFF2F6F73, 0xFF9A6B16, 0xFFB44C43, 0xFF4E7651, 0xFF526FA4, 0xFF8A5A77};
    for (int column = 0; column < 14; ++column)
        EXPECT_EQ(planningColumnColor(column).rgba(), colours[column % 6]) << column;
}

// One cell goes through its whole life: made with a blank note, given text, then removed. The
// character's link to the chapter arises with the first save and outlasts the removal, unlike in
// the plot grid.
TEST_F(PlanningGridTest, AnArcNoteSavedThenRemovedLeavesTheLink)
{
    const qint64 ada = character(QStringLiteral("Ada"), {{QStringLiteral("role"), QStringLiteral("Lead")}});
    const qint64 chapter = addNode(*book, QStringLiteral("Chapter 1"));
    auto grid = makeGrid(PlanningGridKind::characterArcs);
    ASSERT_EQ(grid->message(), QString());
    // The same model is read after each edit, so the edits must bring it up to date in place.
    const PlanningGridModel &model = grid->model();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, PlanningGridModel::SubtitleRole).toString(), QStringLiteral("Lead"));

    // An empty note still makes a cell, shown as "Appears", and links the character.
    prompts.cells.push_back(PlanningCellDraft{false, QStringLiteral("   ")});
    grid->editCell(0, 0);
    ASSERT_EQ(prompts.cellQuestions.size(), 1u);
    EXPECT_EQ(prompts.cellQuestions[0].title, QStringLiteral("Ada · Chapter 1"));
    // Nothing is stored in the cell yet, so there is nothing to remove; the second question, asked
    // once the cell exists, offers it.
    EXPECT_FALSE(prompts.cellQuestions[0].canRemove);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Appears"));
    EXPECT_EQ(book->listPlanningItemIdsForNode(chapter), std::set<qint64>{ada});

    prompts.cells.push_back(PlanningCellDraft{false, QStringLiteral(" Decides to stay ")});
    grid->editCell(0, 0);
    EXPECT_TRUE(prompts.cellQuestions[1].canRemove);
    // Stored without the blanks around it.
    EXPECT_EQ(model.noteAt(0, 0), QStringLiteral("Decides to stay"));

    prompts.cells.push_back(PlanningCellDraft{true, QString()});
    grid->editCell(0, 0);
    EXPECT_EQ(prompts.cellQuestions[2].removeIcon, QStringLiteral("delete"));
    // The note's record is gone, while the two link checks below still find the chapter from
    // either side.
    EXPECT_TRUE(book->listCharacterArcPoints().empty());
    EXPECT_EQ(model.noteAt(0, 0), std::nullopt);
    EXPECT_EQ(book->listPlanningItemIdsForNode(chapter), std::set<qint64>{ada});
    EXPECT_EQ(book->listNodesForPlanningItem(ada).size(), 1u);
    // One refresh for each of the three edits, the removal included.
    EXPECT_EQ(context.planningRefreshes, 3);
}

// A plot cell stands for the link itself, so removing it has to cut the link, but for that one
// scene only.
TEST_F(PlanningGridTest, RemovingAPlotCellUnlinksTheThread)
{
    const qint64 thread = book->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("The debt"),
                                                   QStringLiteral("Who owes whom"));
    const qint64 part = addNode(*book, QStringLiteral("Part"), BookNodeType::part);
    const qint64 scene = addNode(*book, QStringLiteral("Scene"), BookNodeType::scene, part);
    // A link made in the pane shows as a cell; a part is no row.
    book->setPlanningItemLinked(scene, thread, true);
    book->setPlanningItemLinked(part, thread, true);
    auto grid = makeGrid(PlanningGridKind::plotThreads);
    const PlanningGridModel &model = grid->model();
    // Two nodes are linked to the thread, but only the scene makes a row.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Linked"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, PlanningGridModel::SubtitleRole).toString(),
              QStringLiteral("Who owes whom"));
    // The scene counts the part above it as a level although the part is not shown.
    EXPECT_EQ(model.headerData(0, Qt::Vertical, PlanningGridModel::DepthRole).toInt(), 1);

    prompts.cells.push_back(PlanningCellDraft{true, QString()});
    grid->editCell(0, 0);
    // Another icon than the arc grid's "delete", as this removal also takes the link away.
    EXPECT_EQ(prompts.cellQuestions[0].removeIcon, QStringLiteral("link_off"));
    EXPECT_EQ(book->listPlanningItemIdsForNode(scene), std::set<qint64>{});
    EXPECT_EQ(book->listNodesForPlanningItem(thread).size(), 1u); // the part's link stays
    EXPECT_EQ(model.noteAt(0, 0), std::nullopt);

    // Saving on an empty cell links the thread again with the note.
    prompts.cells.push_back(PlanningCellDraft{false, QStringLiteral("The ledger burns")});
    grid->editCell(0, 0);
    EXPECT_EQ(model.noteAt(0, 0), QStringLiteral("The ledger burns"));
    EXPECT_EQ(book->listPlanningItemIdsForNode(scene), std::set<qint64>{thread});
}

// The book is filled step by step, and a new grid is made after each step because a pane gets its
// nodes when it is built. An empty message means that the grid itself is shown.
TEST_F(PlanningGridTest, EmptyGridsSayWhatIsMissingInTheirOwnOrder)
{
    // No rows and no columns: the arcs ask for characters, the plot grid for sections.
    EXPECT_EQ(makeGrid(PlanningGridKind::characterArcs)->message(),
              QStringLiteral("Create character cards before building their arcs."));
    EXPECT_EQ(makeGrid(PlanningGridKind::plotThreads)->message(),
              QStringLiteral("Add a chapter, subchapter, or scene to build the grid."));
    character(QStringLiteral("Ada"));
    addNode(*book, QStringLiteral("Part"), BookNodeType::part);
    addNode(*book, QStringLiteral("Ideas"), BookNodeType::note);
    // A character exists by now, but neither a part nor a note makes a row, so the arcs move on to
    // their second demand.
    EXPECT_EQ(makeGrid(PlanningGridKind::characterArcs)->message(), QStringLiteral("Add chapters or scenes first."));
    addNode(*book, QStringLiteral("Chapter"));
    EXPECT_EQ(makeGrid(PlanningGridKind::plotThreads)->message(),
              QStringLiteral("Create a plot thread with the button in the toolbar."));
    EXPECT_EQ(makeGrid(PlanningGridKind::characterArcs)->message(), QString());
}

TEST_F(PlanningGridTest, ANewThreadGetsItsColumnAtOnce)
{
    addNode(*book, QStringLiteral("Chapter"));
    PlanningGridDialog dialog(PlanningGridKind::plotThreads, *book, book->listNodes(), context, prompts);
    prompts.threads.push_back(PlotThreadDraft{QStringLiteral("The lamp"), std::nullopt});
    // Takes the queued draft, stores the thread and must reload the pane as well, since the grid
    // had no columns when the dialog was built.
    dialog.createThread();
    EXPECT_EQ(dialog.pane()->model().columnCount(), 1);
    EXPECT_EQ(book->listPlanningItems(PlanningItemType::plotThread).front().name, QStringLiteral("The lamp"));
    EXPECT_EQ(context.planningRefreshes, 1);
}

// The grid is made while the store still works, and the failures are switched on afterwards. A
// failed write is reported in the message bar and leaves the grid standing; a failed read replaces
// the grid with its message until a reload succeeds.
TEST_F(PlanningGridTest, FailuresShowInTheMessageBarOrInPlaceOfTheGrid)
{
    character(QStringLiteral("Ada"));
    addNode(*book, QStringLiteral("Chapter"));
    FlakyPlanningStore store(book);
    auto grid = makeGrid(PlanningGridKind::characterArcs, &store);
    store.failWrites = true;
    prompts.cells.push_back(PlanningCellDraft{false, QStringLiteral("note")});
    grid->editCell(0, 0);
    EXPECT_EQ(context.messages, QStringList{QStringLiteral("Arc note could not be saved: The disk is full.")});
    // The cell must not show a note that was never stored, and no refresh is announced for it
    // either.
    EXPECT_EQ(grid->model().noteAt(0, 0), std::nullopt);
    EXPECT_EQ(context.planningRefreshes, 0);

    store.failReads = true;
    grid->reload();
    EXPECT_EQ(grid->message(), QStringLiteral("The project could not be read."));
    store.failReads = false;
    grid->reload();
    EXPECT_EQ(grid->message(), QString());
}

TEST_F(PlanningGridTest, AClickOnACellOpensItsDialog)
{
    character(QStringLiteral("Ada"));
    addNode(*book, QStringLiteral("Chapter"));
    auto grid = makeGrid(PlanningGridKind::characterArcs);
    grid->resize(900, 600);
    grid->show();
    PlanningGridView *view = grid->view();
    // The view has to be laid out before it can tell where a cell is.
    QCoreApplication::processEvents();
    // This rectangle is in the viewport's coordinates, so the click is sent to the viewport and
    // not to the view.
    const QRect cell = view->visualRect(grid->model().index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(prompts.cellQuestions.size(), 1u);
}

// Saving updates the model, and a view whose model is reset can fall back to the top; the reader
// must stay at the row just edited.
TEST_F(PlanningGridTest, ASavedCellKeepsTheGridWhereItWas)
{
    const qint64 ada = character(QStringLiteral("Ada"));
    for (int i = 0; i < 30; ++i)
        addNode(*book, QStringLiteral("Chapter %1").arg(i + 1));
    auto grid = makeGrid(PlanningGridKind::characterArcs);
    grid->resize(700, 500);
    grid->show();
    QCoreApplication::processEvents();
    QScrollBar *down = grid->view()->verticalScrollBar();
    down->setValue(down->maximum());
    const int position = down->value();
    // Without this the test would prove nothing: if the thirty rows fitted, the position would be
    // 0 before and after.
    ASSERT_GT(position, 0);
    prompts.cells.push_back(PlanningCellDraft{false, QStringLiteral("Late in the book")});
    // Rows count from 0, so this is the thirtieth chapter, the last one, which is in view at the
    // bottom.
    grid->editCell(29, 0);
    EXPECT_EQ(down->value(), position);
    EXPECT_EQ(book->listCharacterArcPoints().front().characterId, ada);
}
