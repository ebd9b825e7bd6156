/*
 * Computes new card positions for the align, distribute and stack commands, picks what the
 * automatic layout is to work on, and merges finished positions back into a card list. The
 * functions hold no state: cards go in by value or const reference and a new list comes out. For
 * an arrange command, selectedCards filters the list, arrange turns the result into id and
 * position pairs, and withPositions applies those pairs. The order of the filtered list matters,
 * since its first card is the fixed point that the align and stack commands measure from.
 */
#include "features/idea_map/idea_map_arrange.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace zembra {

// Walks the card list rather than the id set, so the result keeps list order and ids without a
// card drop out silently.
std::vector<IdeaMapCard> IdeaMapArrange::selectedCards(const std::vector<IdeaMapCard> &cards,
                                                       const std::set<qint64> &selectedIds)
{
    std::vector<IdeaMapCard> selected;
    for (const IdeaMapCard &card : cards) {
        if (selectedIds.contains(card.id))
            selected.push_back(card);
    }
    return selected;
}

IdeaMapLayout IdeaMapArrange::arrange(IdeaMapLayoutAction action, const std::vector<IdeaMapCard> &selected)
{
    using Action = IdeaMapLayoutAction;
    // Two cards are enough to align or stack, but distributing moves what lies between two ends
    // and so needs a third. The check also guarantees that front() below has a card and that the
    // division by steps is by at least 2.
    const bool distribute = action == Action::distributeHorizontal || action == Action::distributeVertical;
    if (selected.size() < 2 || (distribute && selected.size() < 3))
        return {};

    const IdeaMapCard &anchor = selected.front();
    IdeaMapLayout layout;
    layout.reserve(selected.size());
    const auto place = [&](const IdeaMapCard &card, double x, double y) {
        layout.emplace_back(card.id, IdeaMapLayoutPosition{x, y});
    };

    switch (action) {
    case Action::alignLeft:
        for (const IdeaMapCard &card : selected)
            place(card, anchor.x, card.y);
        break;
    // Right edges meet: with an anchor at x 100 and width 200, a card of width 50 goes to 100 +
    // 200 - 50 = 250.
    case Action::alignRight:
        for (const IdeaMapCard &card : selected)
            place(card, anchor.x + anchor.width - card.width, card.y);
        break;
    case Action::alignTop:
        for (const IdeaMapCard &card : selected)
            place(card, card.x, anchor.y);
        break;
    case Action::alignBottom:
        for (const IdeaMapCard &card : selected)
            place(card, card.x, anchor.y + anchor.height - card.height);
        break;
    // Centres share one x, so cards of different widths end up with different left edges.
    case Action::alignHorizontalCenters:
        for (const IdeaMapCard &card : selected)
            place(card, anchor.x + anchor.width / 2 - card.width / 2, card.y);
        break;
    case Action::alignVerticalCenters:
        for (const IdeaMapCard &card : selected)
            place(card, card.x, anchor.y + anchor.height / 2 - card.height / 2);
        break;
    case Action::distributeHorizontal:
    case Action::distributeVertical: {
        const bool horizontal = action == Action::distributeHorizontal;
        // Sorted by left or top edge, while the spacing below is measured between centres. A copy
        // is sorted because the input is const.
        std::vector<IdeaMapCard> sorted = selected;
        // Cards at the same coordinate keep their card-list order.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const IdeaMapCard &a, const IdeaMapCard &b) {
            return horizontal ? a.x < b.x : a.y < b.y;
        });
        const auto centre = [&](const IdeaMapCard &card) {
            return horizontal ? card.x + card.width / 2 : card.y + card.height / 2;
        };
        // The first and last card in sorted order fix the range, and the centres between them are
        // spaced evenly. Three centres at 0, 30 and 100 become 0, 50 and 100. Gaps between cards
        // of unequal size therefore differ.
        const double first = centre(sorted.front());
        const double last = centre(sorted.back());
        const double steps = double(sorted.size() - 1);
        for (size_t i = 0; i < sorted.size(); ++i) {
            const IdeaMapCard &card = sorted[i];
            const double at = first + (last - first) * double(i) / steps;
            if (horizontal)
                place(card, at - card.width / 2, card.y);
            else
                place(card, card.x, at - card.height / 2);
        }
        break;
    }
    case Action::stackVertical: {
        // The running edge advances by each card's own size: heights 100 and 50 from y 0 give tops
        // 0 and 112, and a third card would start at 174. All left edges move to the anchor's.
        double y = anchor.y;
        for (const IdeaMapCard &card : selected) {
            place(card, anchor.x, y);
            y += card.height + kStackGap;
        }
        break;
    }
    case Action::stackHorizontal: {
        double x = anchor.x;
        for (const IdeaMapCard &card : selected) {
            place(card, x, anchor.y);
            x += card.width + kStackGap;
        }
        break;
    }
    }
    return layout;
}

std::vector<qint64> IdeaMapArrange::cardsInGroup(const IdeaMapGroup &group, const std::vector<IdeaMapCard> &cards)
{
    std::vector<qint64> ids;
    for (const IdeaMapCard &card : cards) {
        const double cx = card.x + card.width / 2;
        const double cy = card.y + card.height / 2;
        // Only the centre counts, so a card may stick out of the frame. In a group from x 0 to
        // 100, a card at x 80 with width 40 has its centre at 100 and still belongs horizontally.
        if (cx >= group.x && cx <= group.x + group.width && cy >= group.y && cy <= group.y + group.height)
            ids.push_back(card.id);
    }
    return ids;
}

IdeaMapAutoLayoutPlan IdeaMapArrange::autoLayoutPlan(const std::vector<IdeaMapCard> &cards,
                                                     const std::vector<IdeaMapCard> &visibleCards,
                                                     const std::set<qint64> &selectedIds,
                                                     const std::vector<IdeaMapGroup> &groups,
                                                     std::optional<qint64> selectedGroupId)
{
    std::set<qint64> targets = selectedIds;
    // Selected cards take precedence over a selected group. A group that is gone or holds no card
    // leaves the targets empty, which leads to the visible cards below.
    if (targets.empty() && selectedGroupId) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const IdeaMapGroup &candidate) { return candidate.id == *selectedGroupId; });
        if (group != groups.end()) {
            const auto inGroup = cardsInGroup(*group, cards);
            targets.insert(inGroup.begin(), inGroup.end());
        }
    }
    IdeaMapAutoLayoutPlan plan;
    if (targets.empty()) {
        plan.cards = visibleCards;
        plan.originX = kDefaultOrigin;
        plan.originY = kDefaultOrigin;
        return plan;
    }
    plan.cards = selectedCards(cards, targets);
    // Ids were given but none matches a card: the empty plan tells the caller to do nothing. It
    // also keeps min_element below from returning an end iterator that would then be dereferenced.
    if (plan.cards.empty())
        return plan;
    // Each minimum is taken by itself: the extent's top-left corner.
    plan.originX = std::min_element(plan.cards.begin(), plan.cards.end(), [](const auto &a, const auto &b) {
                       return a.x < b.x;
                   })->x;
    // Cards at (50, 300) and (200, 80) give the origin (50, 80), a corner where no card need
    // stand.
    plan.originY = std::min_element(plan.cards.begin(), plan.cards.end(), [](const auto &a, const auto &b) {
                       return a.y < b.y;
                   })->y;
    return plan;
}

std::vector<IdeaMapCard> IdeaMapArrange::withPositions(const std::vector<IdeaMapCard> &cards,
                                                       const IdeaMapLayout &layout)
{
    // If an id occurs twice in the layout, the map keeps the first position.
    std::unordered_map<qint64, IdeaMapLayoutPosition> positions(layout.begin(), layout.end());
    std::vector<IdeaMapCard> moved;
    moved.reserve(cards.size());
    // The result has the same length and order as the input, so an index into the card list still
    // means the same card.
    for (const IdeaMapCard &card : cards) {
        const auto found = positions.find(card.id);
        moved.push_back(found == positions.end() ? card : card.copyWith(found->second.x, found->second.y));
    }
    return moved;
}

} // namespace zembra
