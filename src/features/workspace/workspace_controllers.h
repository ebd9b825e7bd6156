#pragma once

#include <memory>

namespace zembra {

class CompanionCommands;
class EditorDisplayPreferences;
class EditorSectionController;
class HomeAiCommands;
class SettingsController;
class StructureController;
class WorkspaceExportCommands;
class WorkspaceMenuController;
class WorkspaceNavigationController;
class WorkspaceProjectCommands;
class WorkspaceStartup;
class WritingGoalsController;
class WritingGoalsPrompts;

// The window's controllers, owned together by the home state, which makes
// them in a fixed order. They are destroyed in reverse of the order declared
// here: a later one may hold on to an earlier one.
class WorkspaceControllers
{
public:
    WorkspaceControllers();
    ~WorkspaceControllers();
    WorkspaceControllers(const WorkspaceControllers &) = delete;
    WorkspaceControllers &operator=(const WorkspaceControllers &) = delete;

    // The project commands (new, open, demo books, recent, import, backups,
    // trash) and the export, check and preview commands the menus call.
    WorkspaceProjectCommands &projectCommands() { return *_workspaceProjectCommands; }
    WorkspaceExportCommands &exportCommands() { return *_workspaceExportCommands; }
    // The selected section's versions, comments, formatting and links.
    EditorSectionController &editorSection() { return *_editorSection; }
    // Pinning a section, closing it, the continuous editor.
    CompanionCommands &companions() { return *_companions; }
    SettingsController &settings() { return *_settings; }
    // The library pane's tree: its state and commands.
    StructureController &structure() { return *_structure; }
    WorkspaceMenuController &menus() { return *_menus; }
    // The selected section, its saving and the pinned section.
    WorkspaceNavigationController &navigation() { return *_navigation; }
    // The AI commands; none without their dialogs.
    HomeAiCommands *ai() { return _ai.get(); }
    // The editors' line height, paragraph spacing and text scale.
    EditorDisplayPreferences &display() { return *_display; }
    // The library's loading, the recent books and the start's opening.
    WorkspaceStartup &startup() { return *_startup; }

    // Made and set by the window state that owns them, in the order below;
    // everyone else reaches them through the accessors above.
    std::unique_ptr<WorkspaceProjectCommands> _workspaceProjectCommands;
    std::unique_ptr<WorkspaceExportCommands> _workspaceExportCommands;
    std::unique_ptr<EditorSectionController> _editorSection;
    std::unique_ptr<CompanionCommands> _companions;
    std::unique_ptr<SettingsController> _settings;
    std::unique_ptr<WritingGoalsPrompts> _ownGoalsPrompts;
    std::unique_ptr<WritingGoalsController> _goals;
    std::unique_ptr<StructureController> _structure;
    std::unique_ptr<WorkspaceMenuController> _menus;
    std::unique_ptr<WorkspaceNavigationController> _navigation;
    std::unique_ptr<HomeAiCommands> _ai;
    std::unique_ptr<EditorDisplayPreferences> _display;
    std::unique_ptr<WorkspaceStartup> _startup;
};

} // namespace zembra
