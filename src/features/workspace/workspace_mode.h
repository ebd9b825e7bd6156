#pragma once

#include "data/records/planning_records.h"
#include "data/util/enum_names.h"

#include <array>

namespace zembra {

// What the main area of the workspace window shows, in the rail's order.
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

// The rail button of a mode: its English tooltip and its icon.
struct WorkspaceModeButton
{
    const char *tooltip;
    const char *icon;
};

WorkspaceModeButton workspaceModeButton(WorkspaceMode mode);

// The planning mode that shows items of a type.
WorkspaceMode workspaceModeForPlanningItem(PlanningItemType type);

} // namespace zembra
