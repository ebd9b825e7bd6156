/*
 * Maps a workspace mode to the label and icon name of its button, and a kind of planning item to
 * the mode that shows it. Both are plain switches without state, so they can be called at any time
 * and in any order.
 */
#include "features/workspace/workspace_mode.h"

#include "l10n/app_localizations.h"

namespace zembra {

WorkspaceModeButton workspaceModeButton(WorkspaceMode mode)
{
    switch (mode) {
    case WorkspaceMode::editor: return {uiKey("Editor"), "edit_note"};
    case WorkspaceMode::collections: return {uiKey("Collections"), "bookmarks"};
    case WorkspaceMode::board: return {uiKey("Manuscript board"), "view_kanban"};
    case WorkspaceMode::ideaMap: return {uiKey("Idea map"), "hub"};
    case WorkspaceMode::characters: return {uiKey("Characters"), "person"};
    case WorkspaceMode::plot: return {uiKey("Plot"), "timeline"};
    case WorkspaceMode::locations: return {uiKey("Locations"), "place"};
    case WorkspaceMode::notes: return {uiKey("Notes"), "sticky_note_2"};
    case WorkspaceMode::media: return {uiKey("Cover and images"), "photo_library"};
    case WorkspaceMode::analytics: return {uiKey("Book analysis"), "analytics"};
    case WorkspaceMode::publishing: return {uiKey("Publishing package"), "outbox"};
    }
    // Reached only by a value that is no listed mode, such as 11 cast to the enum: label and icon
    // are then empty.
    return {"", ""};
}

WorkspaceMode workspaceModeForPlanningItem(PlanningItemType type)
{
    switch (type) {
    case PlanningItemType::character: return WorkspaceMode::characters;
    case PlanningItemType::location: return WorkspaceMode::locations;
    case PlanningItemType::plotThread: return WorkspaceMode::plot;
    case PlanningItemType::note: return WorkspaceMode::notes;
    }
    // The return type has no empty value, so a type without a case above falls back to the
    // characters mode.
    return WorkspaceMode::characters;
}

} // namespace zembra
