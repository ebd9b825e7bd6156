// Focusing a card from elsewhere (a project item already on the map, a jump
// from another screen): it becomes the only selection, every card shows
// again and the view centres it, all in one redraw of the board.
#include "idea_map_canvas_harness.h"

#include <QSignalSpy>

using namespace zembra;
using namespace zembra::testing;

TEST_F(IdeaMapCanvasTest, FocusingACardClearsTheSearchAndFilterInOneRebuildAndCentresIt)
{
    note(QStringLiteral("Harbour"), 100, 100);
    const qint64 lighthouse = note(QStringLiteral("Lighthouse"), 1600, 900);
    show();
    board->document().setSearchQuery(QStringLiteral("harbour"));
    board->document().setFilter(IdeaMapFilter::structure);
    ASSERT_EQ(board->document().scene().visibleCount(), 0);

    QSignalSpy redraws(&board->document(), &IdeaMapBoardDocument::changed);
    QSignalSpy views(board.get(), &IdeaMapBoardController::viewChanged);
    board->focusCard(lighthouse);

    // Each rebuild of the scene is followed by one redraw of the board.
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(views.count(), 1);
    EXPECT_EQ(board->document().scene().visibleCount(), 2);
    EXPECT_EQ(board->document().searchQuery(), QString());
    EXPECT_EQ(board->document().filter(), IdeaMapFilter::all);
    EXPECT_EQ(board->selection().selectedCardIds, std::vector<qint64>{lighthouse});
    // The card's centre (1716, 966) lies in the middle of the view.
    const QPointF centre = board->view().toViewport(QPointF(1716, 966));
    EXPECT_NEAR(centre.x(), kViewport.width() / 2.0, 0.5);
    EXPECT_NEAR(centre.y(), kViewport.height() / 2.0, 0.5);
}
