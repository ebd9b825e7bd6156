#pragma once

#include "features/editor/editor_details_tab.h"
#include "session/command_registry.h"

#include <QObject>

namespace zembra {

class ProjectSessionController;

// Which panes of the workspace window show and how wide they are: focus
// mode, the structure panel, the library pane, the pinned section's pane and
// the inspector with its tab. It changes nothing but what the window shows.
class WorkspacePanes : public QObject
{
    Q_OBJECT

public:
    explicit WorkspacePanes(QObject *parent = nullptr);

    // Registers hiding and showing the structure panel and entering and
    // leaving focus mode, each labelled for the state now. The focus command
    // runs `toggleFocusMode` (the window saves the pinned section first) and
    // is enabled while the session has a project.
    void registerCommands(CommandRegistry &commands, const ProjectSessionController &session,
                          CommandRegistry::Handler toggleFocusMode);

    bool focusMode() const { return _focusMode; }
    bool structurePanelVisible() const { return _structurePanelVisible; }
    bool inspectorVisible() const { return _inspectorVisible; }
    EditorInspectorTab inspectorTab() const { return _inspectorTab; }
    double libraryPaneWidth() const { return _libraryPaneWidth; }
    double pinnedPaneWidth() const { return _pinnedPaneWidth; }

    void setFocusMode(bool on);
    void toggleStructurePanel();
    void setInspectorVisible(bool visible);
    void setInspectorTab(EditorInspectorTab tab);
    // Shows the comments tab of the inspector, out of focus mode.
    void showComments();
    // Hides the comments when the inspector shows them, else shows them.
    void toggleComments();
    // A drag of a pane's edge by dx pixels, within the pane's limits.
    void dragLibraryPane(double dx);
    void dragPinnedPane(double dx);

signals:
    void changed();

private:
    void updateCommands();

    CommandRegistry *_commands = nullptr;
    const ProjectSessionController *_session = nullptr;
    bool _focusMode = false;
    bool _structurePanelVisible = true;
    bool _inspectorVisible = false;
    EditorInspectorTab _inspectorTab = EditorInspectorTab::versions;
    double _libraryPaneWidth;
    double _pinnedPaneWidth;
};

} // namespace zembra
