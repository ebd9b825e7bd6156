/*
 * Keeps the window's mode controllers in the order they were added and fills that list with the
 * built-in ones. Each controller is built from the window's context or services and handed to the
 * registry, which owns it from then on. Lookups go by the controller's own id, so ids must differ.
 */
#include "features/workspace/workspace_mode_registry.h"

#include "features/analytics/analytics_mode_controller.h"
#include "features/board/board_mode_controller.h"
#include "features/collections/collections_mode_controller.h"
#include "features/editor/editor_mode_controller.h"
#include "features/idea_map/idea_map_mode_controller.h"
#include "features/media/media_mode_controller.h"
#include "features/planning/planning_mode_controller.h"
#include "features/publishing/publishing_mode_controller.h"

namespace zembra {

// The reference is to the controller, not to its slot in the vector, so it stays valid when later
// additions make the vector grow.
WorkspaceModeController &WorkspaceModeRegistry::add(std::unique_ptr<WorkspaceModeController> mode)
{
    // Must come before the move, which empties the pointer.
    Q_ASSERT(mode && !find(mode->id()));
    _modes.push_back(std::move(mode));
    return *_modes.back();
}

// The first match wins; null if no mode has the id. The typed overload casts this result, so it
// also gives null for a controller of another type.
WorkspaceModeController *WorkspaceModeRegistry::find(const QString &id) const
{
    for (const auto &mode : _modes) {
        if (mode->id() == id)
            return mode.get();
    }
    return nullptr;
}

void registerBuiltInModes(WorkspaceModeRegistry &registry, WorkspaceWindowContext &context,
                          const BuiltInModeServices &services)
{
    // Both pointers are dereferenced here, so they must be set before the call.
    registry.add(std::make_unique<EditorModeController>(*services.editor, *services.editorWindow));
    registry.add(std::make_unique<CollectionsModeController>(context, nullptr, services.saves));
    registry.add(std::make_unique<BoardModeController>(context, nullptr, services.saves));
    registry.add(std::make_unique<IdeaMapModeController>(context, services.filePanels, services.mediaPrompts,
                                                          nullptr, services.clipboard, services.jobs, services.saves));
    // One class serves four modes, told apart by the item type; the order follows WorkspaceMode:
    // characters, plot, locations, notes.
    registry.add(std::make_unique<PlanningModeController>(context, PlanningItemType::character, nullptr, services.saves));
    registry.add(std::make_unique<PlanningModeController>(context, PlanningItemType::plotThread, nullptr, services.saves));
    registry.add(std::make_unique<PlanningModeController>(context, PlanningItemType::location, nullptr, services.saves));
    registry.add(std::make_unique<PlanningModeController>(context, PlanningItemType::note, nullptr, services.saves));
    registry.add(std::make_unique<MediaModeController>(context, services.filePanels, services.mediaPrompts));
    registry.add(std::make_unique<AnalyticsModeController>(context, services.aiSettings, services.filePanels));
    registry.add(std::make_unique<PublishingModeController>(context, services.saves));
}

} // namespace zembra
