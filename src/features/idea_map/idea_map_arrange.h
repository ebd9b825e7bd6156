#pragma once

#include "data/records/idea_map_records.h"
#include "features/idea_map/idea_map_auto_layout.h"

#include <optional>
#include <set>
#include <vector>

namespace zembra {

// The entries of the arrange menu, in menu order.
enum class IdeaMapLayoutAction {
    alignLeft,
    alignRight,
    alignTop,
    alignBottom,
    alignHorizontalCenters,
    alignVerticalCenters,
    distributeHorizontal,
    distributeVertical,
    stackVertical,
    stackHorizontal,
};

// What "Auto arrange map" places, and from where.
struct IdeaMapAutoLayoutPlan
{
    std::vector<IdeaMapCard> cards;
    double originX = 0;
    double originY = 0;
};

// The geometry of the arrange commands as pure functions over cards: which
// cards an action moves and where to. Sizes never change; only x and y do.
class IdeaMapArrange
{
public:
    static constexpr double kStackGap = 12;
    static constexpr double kDefaultOrigin = 100;

    // The cards whose id is selected, in card-list order (not click order).
    static std::vector<IdeaMapCard> selectedCards(const std::vector<IdeaMapCard> &cards,
                                                  const std::set<qint64> &selectedIds);

    // New positions of the selected cards (card-list order, the first is the
    // anchor), in the order they are to be written: the selection's order, or
    // the sorted order for distribute. Empty when the action does not apply:
    // fewer than two cards, or fewer than three to distribute.
    static IdeaMapLayout arrange(IdeaMapLayoutAction action, const std::vector<IdeaMapCard> &selected);

    // Ids of the cards whose centre lies in the group's frame (edges
    // included, collapsed or not), in card order.
    static std::vector<qint64> cardsInGroup(const IdeaMapGroup &group, const std::vector<IdeaMapCard> &cards);

    // The selected cards from their own top-left extent; else the cards of
    // the selected group; else the visible cards from (100, 100).
    static IdeaMapAutoLayoutPlan autoLayoutPlan(const std::vector<IdeaMapCard> &cards,
                                                const std::vector<IdeaMapCard> &visibleCards,
                                                const std::set<qint64> &selectedIds,
                                                const std::vector<IdeaMapGroup> &groups,
                                                std::optional<qint64> selectedGroupId);

    // The card list with the placed cards moved; the others stay as they are.
    static std::vector<IdeaMapCard> withPositions(const std::vector<IdeaMapCard> &cards, const IdeaMapLayout &layout);
};

} // namespace zembra
