#pragma once

#include "features/editor/editor_mode_controller.h"
#include "session/workspace_mode_controller.h"

#include <memory>
#include <vector>

namespace zembra {

class AiSettingsStore;
class BackgroundJobs;
class WorkspaceSaveRegistry;
class FilePanels;
class MediaPrompts;
class RichClipboard;
class WorkspaceWindowContext;

// The workspace modes in rail order. A new mode is one controller and one
// line in registerBuiltInModes.
class WorkspaceModeRegistry
{
public:
    // Appends a mode below the others; its id must be new.
    WorkspaceModeController &add(std::unique_ptr<WorkspaceModeController> mode);
    const std::vector<std::unique_ptr<WorkspaceModeController>> &modes() const { return _modes; }
    WorkspaceModeController *find(const QString &id) const;
    template<typename T>
    T *find(const QString &id) const
    {
        return dynamic_cast<T *>(find(id));
    }

private:
    std::vector<std::unique_ptr<WorkspaceModeController>> _modes;
};

// The services the built-in modes take besides the window context.
struct BuiltInModeServices
{
    FilePanels *filePanels = nullptr;
    MediaPrompts *mediaPrompts = nullptr;
    RichClipboard *clipboard = nullptr;
    AiSettingsStore *aiSettings = nullptr;
    // Where the screens that keep typed input register their saves.
    WorkspaceSaveRegistry *saves = nullptr;
    // The window's long work, whose progress the window shows.
    BackgroundJobs *jobs = nullptr;
    // The editor mode's controllers and what it needs of the window.
    const EditorModeController::Services *editor = nullptr;
    EditorModeWindow *editorWindow = nullptr;
};

void registerBuiltInModes(WorkspaceModeRegistry &registry, WorkspaceWindowContext &context,
                          const BuiltInModeServices &services);

} // namespace zembra
