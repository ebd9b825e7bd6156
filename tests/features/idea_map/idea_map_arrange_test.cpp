// Align, distribute and stack relative to the anchor card, and what auto
// arrange places from where.
#include "features/idea_map/idea_map_arrange.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

IdeaMapCard card(qint64 id, double x, double y, double width = 232, double height = 132)
{
    IdeaMapCard c;
    c.id = id;
    c.boardId = 1;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

using P = IdeaMapLayoutPosition;
using Action = IdeaMapLayoutAction;

} // namespace

TEST(IdeaMapArrangeTest, MovesTheSelectionRelativeToTheAnchor)
{
    // The anchor is the first card of the list: 232 x 132 at (100, 100).
    const std::vector<IdeaMapCard> cards = {card(1, 100, 100), card(2, 500, 40, 260, 200), card(3, 20, 300, 100, 60)};
    struct Case
    {
        Action action;
        IdeaMapLayout expected;
    };
    const std::vector<Case> cases = {
        {Action::alignLeft, {{1, P{100, 100}}, {2, P{100, 40}}, {3, P{100, 300}}}},
        {Action::alignRight, {{1, P{100, 100}}, {2, P{72, 40}}, {3, P{232, 300}}}},
        {Action::alignTop, {{1, P{100, 100}}, {2, P{500, 100}}, {3, P{20, 100}}}},
        {Action::alignBottom, {{1, P{100, 100}}, {2, P{500, 32}}, {3, P{20, 172}}}},
        {Action::alignHorizontalCenters, {{1, P{100, 100}}, {2, P{86, 40}}, {3, P{166, 300}}}},
        {Action::alignVerticalCenters, {{1, P{100, 100}}, {2, P{500, 66}}, {3, P{20, 136}}}},
        {Action::stackVertical, {{1, P{100, 100}}, {2, P{100, 244}}, {3, P{100, 456}}}},
        {Action::stackHorizontal, {{1, P{100, 100}}, {2, P{344, 100}}, {3, P{616, 100}}}},
        // Sorted by x: 3 (centre 70), 1 (216), 2 (630); written in that order.
        {Action::distributeHorizontal, {{3, P{20, 300}}, {1, P{234, 100}}, {2, P{500, 40}}}},
        // Sorted by y: 2 (centre 140), 1 (166), 3 (330).
        {Action::distributeVertical, {{2, P{500, 40}}, {1, P{100, 169}}, {3, P{20, 300}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.action));
        EXPECT_EQ(IdeaMapArrange::arrange(c.action, cards), c.expected);
    }
}

TEST(IdeaMapArrangeTest, TakesTheSelectionInCardOrderAndNeedsEnoughCards)
{
    // A created first at x = 500, B at 100; B clicked first changes nothing.
    const std::vector<IdeaMapCard> cards = {card(1, 500, 0), card(2, 100, 50), card(3, 0, 0)};
    const auto selected = IdeaMapArrange::selectedCards(cards, {2, 1});
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].id, 1);
    EXPECT_EQ(IdeaMapArrange::arrange(Action::alignLeft, selected), (IdeaMapLayout{{1, P{500, 0}}, {2, P{500, 50}}}));

    EXPECT_TRUE(IdeaMapArrange::arrange(Action::alignLeft, {cards[0]}).empty());
    EXPECT_TRUE(IdeaMapArrange::arrange(Action::distributeHorizontal, selected).empty());
    EXPECT_TRUE(IdeaMapArrange::arrange(Action::distributeVertical, selected).empty());

    // Centres 100, 150 and 400 distribute to 100, 250 and 400; equal x keep
    // their card order.
    const std::vector<IdeaMapCard> three = {card(1, 0, 0, 200), card(2, 50, 0, 200), card(3, 300, 0, 200)};
    EXPECT_EQ(IdeaMapArrange::arrange(Action::distributeHorizontal, three),
              (IdeaMapLayout{{1, P{0, 0}}, {2, P{150, 0}}, {3, P{300, 0}}}));
    const std::vector<IdeaMapCard> level = {card(5, 0, 0), card(4, 0, 10), card(6, 0, 20)};
    EXPECT_EQ(IdeaMapArrange::arrange(Action::distributeHorizontal, level).front().first, 5);
}

TEST(IdeaMapArrangeTest, StacksCardsOfDifferentHeights)
{
    const std::vector<IdeaMapCard> cards = {card(1, 40, 100, 232, 132), card(2, 300, 0, 232, 132),
                                            card(3, 600, 900, 232, 220)};
    EXPECT_EQ(IdeaMapArrange::arrange(Action::stackVertical, cards),
              (IdeaMapLayout{{1, P{40, 100}}, {2, P{40, 244}}, {3, P{40, 388}}}));
}

TEST(IdeaMapArrangeTest, AutoLayoutPlacesTheSelectionTheGroupOrTheVisibleCards)
{
    const std::vector<IdeaMapCard> cards = {card(1, 300, 500), card(2, 250, 700), card(3, 2000, 2000),
                                            card(4, 40, 40)};
    // Card 4 is hidden (not visible).
    const std::vector<IdeaMapCard> visible = {cards[0], cards[1], cards[2]};
    IdeaMapGroup group;
    group.id = 8;
    group.x = 200;
    group.y = 400;
    group.width = 400;
    group.height = 500;
    IdeaMapGroup empty = group;
    empty.id = 9;
    empty.x = 5000;
    const std::vector<IdeaMapGroup> groups = {group, empty};

    // Nothing selected: the visible cards from (100, 100).
    auto plan = IdeaMapArrange::autoLayoutPlan(cards, visible, {}, groups, std::nullopt);
    EXPECT_EQ(plan.cards, visible);
    EXPECT_EQ(plan.originX, 100);
    EXPECT_EQ(plan.originY, 100);

    // Selected cards: from their own top-left extent, each minimum by itself.
    plan = IdeaMapArrange::autoLayoutPlan(cards, visible, {2, 1}, groups, 8);
    ASSERT_EQ(plan.cards.size(), 2u);
    EXPECT_EQ(plan.cards[0].id, 1);
    EXPECT_EQ(plan.originX, 250);
    EXPECT_EQ(plan.originY, 500);

    // The selected group's cards (by their centres), hidden ones included.
    EXPECT_EQ(IdeaMapArrange::cardsInGroup(group, cards), (std::vector<qint64>{1, 2}));
    plan = IdeaMapArrange::autoLayoutPlan(cards, visible, {}, groups, 8);
    EXPECT_EQ(plan.cards.size(), 2u);
    EXPECT_EQ(plan.originX, 250);

    // A group without cards, or one that is gone: the visible cards.
    EXPECT_EQ(IdeaMapArrange::autoLayoutPlan(cards, visible, {}, groups, 9).cards, visible);
    EXPECT_EQ(IdeaMapArrange::autoLayoutPlan(cards, visible, {}, groups, 77).originX, 100);

    // A stale selection places nothing.
    EXPECT_TRUE(IdeaMapArrange::autoLayoutPlan(cards, visible, {99}, groups, std::nullopt).cards.empty());
}

TEST(IdeaMapArrangeTest, CardsInAGroupCountTheirCentreOnTheFrameEdge)
{
    IdeaMapGroup group;
    group.x = 0;
    group.y = 0;
    group.width = 100;
    group.height = 100;
    const std::vector<IdeaMapCard> cards = {card(1, -50, -50, 100, 100), card(2, 50.5, 0, 100, 100),
                                            card(3, 50, 50, 100, 100)};
    EXPECT_EQ(IdeaMapArrange::cardsInGroup(group, cards), (std::vector<qint64>{1, 3}));

    const auto moved = IdeaMapArrange::withPositions(cards, {{3, P{7, 8}}});
    EXPECT_EQ(moved[0], cards[0]);
    EXPECT_EQ(moved[2].x, 7);
    EXPECT_EQ(moved[2].y, 8);
    EXPECT_EQ(moved[2].width, 100);
}
