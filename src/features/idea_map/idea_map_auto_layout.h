#pragma once

#include "data/records/idea_map_records.h"

#include <utility>
#include <vector>

namespace zembra {

// A card's new top-left corner in canvas coordinates.
struct IdeaMapLayoutPosition
{
    double x = 0;
    double y = 0;

    bool operator==(const IdeaMapLayoutPosition &) const = default;
};

// Card id and its position, in the order the cards were placed.
using IdeaMapLayout = std::vector<std::pair<qint64, IdeaMapLayoutPosition>>;

// Layered layout of cards from their connections: cards nothing points to
// form the first column, the cards they lead to the next, and so on, left to
// right; long columns are cut and wide maps folded into bands one below the
// other. Pure: sizes are never changed and nothing is written.
class IdeaMapAutoLayout
{
public:
    static constexpr int kCardsPerColumn = 12;
    static constexpr int kColumnsPerBand = 8;
    static constexpr double kColumnGap = 100;
    static constexpr double kCardGap = 36;
    static constexpr double kBandGap = 100;

    // One position per given card. Connections with an end outside the given
    // cards are ignored.
    static IdeaMapLayout arrange(const std::vector<IdeaMapCard> &cards,
                                 const std::vector<IdeaMapConnection> &connections, double originX, double originY);
};

} // namespace zembra
