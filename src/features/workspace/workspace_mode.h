#pragma once

#include "data/util/enum_names.h"

#include <array>

namespace zembra {

// The built-in modes of the workspace window, in the rail's order; each is
// registered under its name (enumName) as the id of its mode controller.
enum class WorkspaceMode {
    editor,
    collections,
    board,
    ideaMap,
    characters,
    plot,
    locations,
    notes,
    media,
    analytics,
    publishing,
};

template<>
struct EnumNames<WorkspaceMode>
{
    static constexpr const char *typeName = "WorkspaceMode";
    static constexpr std::array<const char *, 11> names{"editor", "collections", "board", "ideaMap",
                                                        "characters", "plot", "locations", "notes",
                                                        "media", "analytics", "publishing"};
};

// Every mode in rail order.
inline constexpr std::array<WorkspaceMode, 11> allWorkspaceModes{
    WorkspaceMode::editor,     WorkspaceMode::collections, WorkspaceMode::board,
    WorkspaceMode::ideaMap,    WorkspaceMode::characters,  WorkspaceMode::plot,
    WorkspaceMode::locations,  WorkspaceMode::notes,       WorkspaceMode::media,
    WorkspaceMode::analytics,  WorkspaceMode::publishing,
};

} // namespace zembra
