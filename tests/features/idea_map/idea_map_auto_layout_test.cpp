// The layered auto layout: roots, levels, columns of at most twelve, bands of
// at most eight columns, and the gaps between them.
#include "features/idea_map/idea_map_auto_layout.h"

#include <gtest/gtest.h>
#include <map>

using namespace zembra;

namespace {

// The x of 1000 plus the id matches none of the expected column positions, so a card that kept its
// old x would fail its test. The y is the value that decides the order within a column.
IdeaMapCard card(qint64 id, double y = 0, double width = 232, double height = 132)
{
    IdeaMapCard c;
    c.id = id;
    c.boardId = 1;
    c.x = 1000 + double(id);
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

IdeaMapConnection link(qint64 from, qint64 to, bool directed = true)
{
    IdeaMapConnection c;
    c.boardId = 1;
    c.fromCardId = from;
    c.toCardId = to;
    c.directed = directed;
    return c;
}

// Keyed by card id, so a comparison does not depend on the order of the layout. An id placed twice
// would collapse into one entry here.
std::map<qint64, IdeaMapLayoutPosition> positions(const IdeaMapLayout &layout)
{
    return {layout.begin(), layout.end()};
}

using P = IdeaMapLayoutPosition;

} // namespace

TEST(IdeaMapAutoLayoutTest, PlacesTheExamplesOfTheLayout)
{
    struct Case
    {
        const char *name;
        std::vector<IdeaMapCard> cards;
        std::vector<IdeaMapConnection> connections;
        std::map<qint64, P> expected;
    };
    // The first case shows both gaps: a column starts 100 to the right of the widest card in the
    // one before it (100 + 232 + 100 = 432), and a card lies 36 below the one above it (100 + 132
    // + 36 = 268). A third level starts at 432 + 332 = 764.
    const std::vector<Case> cases = {
        {"a root and two followers, the upper first",
         {card(1, 500), card(2, 50), card(3, 90)},
         {link(1, 2), link(1, 3)},
         {{1, P{100, 100}}, {2, P{432, 100}}, {3, P{432, 268}}}},
        {"followers sorted by their current y",
         {card(1, 500), card(2, 90), card(3, 50)},
         {link(1, 2), link(1, 3)},
         {{1, P{100, 100}}, {3, P{432, 100}}, {2, P{432, 268}}}},
        {"undirected: the smaller id (its from end) is the root",
         {card(9, 0), card(5, 500)},
         {link(5, 9, false)},
         {{5, P{100, 100}}, {9, P{432, 100}}}},
        {"a cycle of two: the first input card is the root",
         {card(4), card(2)},
         {link(4, 2), link(2, 4)},
         {{4, P{100, 100}}, {2, P{432, 100}}}},
        {"unreached cycle: one new level per card in input order",
         {card(1), card(2), card(3)},
         {link(2, 3), link(3, 2)},
         {{1, P{100, 100}}, {2, P{432, 100}}, {3, P{764, 100}}}},
        {"a connection to a card outside the set changes nothing",
         {card(1, 10), card(2, 20)},
         {link(7, 2), link(2, 7)},
         {{1, P{100, 100}}, {2, P{100, 268}}}},
        {"one level keeps the input order of cards at equal y",
         {card(3, 0), card(1, 0)},
         {},
         {{3, P{100, 100}}, {1, P{100, 268}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IdeaMapLayout layout = IdeaMapAutoLayout::arrange(c.cards, c.connections, 100, 100);
        // Catches a card placed twice, which the map compared next would hide.
        EXPECT_EQ(layout.size(), c.cards.size());
        EXPECT_EQ(positions(layout), c.expected);
    }
}

TEST(IdeaMapAutoLayoutTest, CutsLongColumnsAtTwelveCards)
{
    // The y falls from 990 for card 1 to 870 for card 13, so sorting has to turn the input order
    // round. A height of 100 gives a step of 100 + 36 = 136.
    std::vector<IdeaMapCard> cards;
    // Thirteen unconnected cards, given in reverse y order.
    for (int i = 1; i <= 13; ++i)
        cards.push_back(card(i, 1000 - i * 10, 200, 100));
    const IdeaMapLayout layout = IdeaMapAutoLayout::arrange(cards, {}, 0, 0);
    ASSERT_EQ(layout.size(), 13u);
    // Sorted by y: card 13 is the highest and comes first.
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(layout[k].first, static_cast<qint64>(13 - k));
        EXPECT_EQ(layout[k].second, (P{0, static_cast<double>(k) * 136.0}));
    }
    // The lowest card is the thirteenth and overflows into a new column, which starts at the top
    // again, 200 + 100 = 300 to the right.
    EXPECT_EQ(layout[12].first, 1);
    EXPECT_EQ(layout[12].second, (P{300, 0}));
}

TEST(IdeaMapAutoLayoutTest, FoldsTheNinthColumnIntoASecondBand)
{
    // A chain of nine levels; the sixth card is the tallest.
    std::vector<IdeaMapCard> cards;
    std::vector<IdeaMapConnection> connections;
    for (int i = 1; i <= 9; ++i) {
        // The tall card stands inside the first band and not at its end, so the band's height has
        // to be the maximum over its columns, not the height of the last one.
        cards.push_back(card(i, 0, 232, i == 6 ? 300 : 132));
        if (i > 1)
            connections.push_back(link(i - 1, i));
    }
    const auto placed = positions(IdeaMapAutoLayout::arrange(cards, connections, 50, 70));
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(placed.at(i), (P{50 + (i - 1) * 332.0, 70})) << i;
    // Below the tallest first-band column and its 36-pixel gap, then 100.
    EXPECT_EQ(placed.at(9), (P{50, 70 + 300 + 36 + 100}));
}

TEST(IdeaMapAutoLayoutTest, UsesTheWidestCardOfAColumnAndKeepsSizes)
{
    // A diamond: card 4 follows both 2 and 3 but gets one place, in the third column. That column
    // has to clear card 2, the wider one: 332 + 400 + 100 = 832. Card 3 lies below the low card 2,
    // at 50 + 36 = 86.
    std::vector<IdeaMapCard> cards = {card(1, 0), card(2, 0, 400, 50), card(3, 10, 100, 80), card(4, 0)};
    const auto placed = positions(
        IdeaMapAutoLayout::arrange(cards, {link(1, 2), link(1, 3), link(2, 4), link(3, 4)}, 0, 0));
    EXPECT_EQ(placed.at(2), (P{332, 0}));
    EXPECT_EQ(placed.at(3), (P{332, 86}));
    EXPECT_EQ(placed.at(4), (P{832, 0}));
    EXPECT_TRUE(IdeaMapAutoLayout::arrange({}, {}, 0, 0).empty());
}
