#pragma once

#include "data/records/records.h"

#include <QString>

namespace zembra {

// The English labels of a node type ("Author's note") and of a writing
// status ("Needs revision"), which the screens translate where they show them.
QString nodeTypeLabel(BookNodeType type);
QString bookNodeStatusLabel(BookNodeStatus status);

} // namespace zembra
