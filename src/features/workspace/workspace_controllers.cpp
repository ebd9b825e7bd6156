/*
 * Holds the constructor and destructor of the controllers' owner, here where the headers of the
 * controllers are included.
 */
#include "features/workspace/workspace_controllers.h"

#include "features/editor/companion_commands.h"
#include "features/editor/editor_display_preferences.h"
#include "features/editor/editor_section_controller.h"
#include "features/goals/writing_goals_controller.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/settings/settings_controller.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/home_ai_commands.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_startup.h"

namespace zembra {

// Also needs the full types: if construction throws, the members already made are destroyed.
WorkspaceControllers::WorkspaceControllers() = default;

// A std::unique_ptr can delete only a complete type, and the header just forward declares these.
WorkspaceControllers::~WorkspaceControllers() = default;

} // namespace zembra
