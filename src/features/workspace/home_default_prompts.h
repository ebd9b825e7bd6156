#pragma once

#include "features/workspace/workspace_window_state.h"

#include <functional>
#include <memory>

class QWidget;

namespace zembra {

class AiDialogPrompts;
class DialogEditorPrompts;
class DialogWritingGoalsPrompts;

// The window's real dialogs, file panels and clipboard: made here for each
// question the environment leaves unanswered, and owned as long as the
// window lives.
class HomeDefaultPrompts
{
public:
    // Fills every empty question of the environment. message: where the
    // editor's dialogs report, looked up when they do.
    HomeDefaultPrompts(ZembraHomeEnvironment &environment, QWidget *window,
                       std::function<void(const QString &)> message);
    ~HomeDefaultPrompts();
    HomeDefaultPrompts(const HomeDefaultPrompts &) = delete;
    HomeDefaultPrompts &operator=(const HomeDefaultPrompts &) = delete;

    // The dialogs made here that need the state once it exists: the goals
    // dialogs keep their input in its save registry, the AI dialogs follow
    // its background jobs.
    void connectState(WorkspaceWindowState &state);

private:
    std::unique_ptr<WorkspacePrompts> _prompts;
    std::unique_ptr<FilePanels> _filePanels;
    std::unique_ptr<MediaPrompts> _mediaPrompts;
    std::unique_ptr<DialogEditorPrompts> _editorPrompts;
    std::unique_ptr<RichClipboard> _clipboard;
    std::unique_ptr<WorkspaceDialogs> _dialogs;
    std::unique_ptr<StructurePrompts> _structurePrompts;
    std::unique_ptr<SettingsPrompts> _settingsPrompts;
    std::unique_ptr<AiDialogPrompts> _aiPrompts;
    std::unique_ptr<DialogWritingGoalsPrompts> _goalsPrompts;
};

} // namespace zembra
