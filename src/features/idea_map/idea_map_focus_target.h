#pragma once

#include "data/records/idea_map_records.h"

namespace zembra {

// A request to reveal one item on the idea map.
struct IdeaMapFocusTarget
{
    IdeaMapCardKind kind = IdeaMapCardKind::bookNode;
    qint64 id = 0;

    bool operator==(const IdeaMapFocusTarget &) const = default;
};

} // namespace zembra
