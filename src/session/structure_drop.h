#pragma once

#include "data/util/enum_names.h"

namespace zembra {

// Where a dragged item lands relative to the target item of the structure tree.
enum class StructureDropZone { before, inside, after };

// The project session's answer to a move by drag and drop.
enum class StructureMoveOutcome { moved, unchanged, wouldCreateCycle };

template<> struct EnumNames<StructureDropZone> {
    static constexpr const char *typeName = "StructureDropZone";
    static constexpr std::array<const char *, 3> names{"before", "inside", "after"};
};
template<> struct EnumNames<StructureMoveOutcome> {
    static constexpr const char *typeName = "StructureMoveOutcome";
    static constexpr std::array<const char *, 3> names{"moved", "unchanged", "wouldCreateCycle"};
};

} // namespace zembra
