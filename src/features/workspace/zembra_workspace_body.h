#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/workspace/workspace_geometry.h"
#include "features/workspace/workspace_mode.h"
#include "features/workspace/zembra_home_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;

namespace zembra {

class EditorWorkspaceShell;
class FilePanels;
class MediaPrompts;
class PaneResizeHandle;
class ProjectDatabase;
class WorkspaceRail;

// What the window hands the workspace body on every redraw.
struct ZembraWorkspaceBodyInputs
{
    bool focusMode = false;
    WorkspaceMode mode = WorkspaceMode::editor;
    std::shared_ptr<ProjectDatabase> database;
    std::vector<BookNode> nodes;
    std::optional<BookNode> selectedNode;
    QWidget *editorPane = nullptr;
    QWidget *inspector = nullptr;
    QWidget *libraryPane = nullptr;
    bool inspectorShown = false;
    bool structurePanelShown = true;
    double libraryPaneWidth = workspace_geometry::libraryPaneDefaultWidth;
    WorkspaceSaveHandle *publishingKey = nullptr;
    std::function<void(WorkspaceMode)> setMode;
    std::function<void()> toggleStructurePanel;
    std::function<void()> showTrash;
    std::function<void(double dx)> dragLibraryPane;
    std::function<void()> refreshPlanning;
    std::function<void()> refreshNodes;
    std::function<void(qint64 nodeId)> openNode;
    std::function<void(const PlanningItem &)> openPlanningItem;
    std::function<void(const PlanningItem &)> showPlanningItemOnIdeaMap;
    std::optional<qint64> planningItemIdToShow;
    std::optional<IdeaMapFocusTarget> ideaMapFocusTarget;
    std::function<void()> focusHandled;
    FilePanels *filePanels = nullptr;
    MediaPrompts *mediaPrompts = nullptr;
    std::function<void(const QString &)> showMessage;
    QWidget *pinnedPane = nullptr;
    double pinnedWidth = workspace_geometry::pinnedPaneDefaultWidth;
    std::function<void(double dx)> dragPinnedPane;
};

// The window's body below the app bar: the rail, a divider and the current
// mode's content, or in focus mode the editor alone. It lays its children out
// itself from the widths of workspace_geometry whenever it is resized.
class ZembraWorkspaceBody : public QWidget
{
public:
    explicit ZembraWorkspaceBody(QWidget *parent = nullptr);

    void setInputs(ZembraWorkspaceBodyInputs inputs);
    const ZembraWorkspaceBodyInputs &inputs() const { return _inputs; }

    WorkspaceRail *rail() const { return _rail; }
    EditorWorkspaceShell *shell() const { return _shell; }
    PaneResizeHandle *libraryHandle() const { return _libraryHandle; }
    // The content of a mode other than the editor, when one is shown.
    QWidget *modeContent() const { return _modeContent; }
    // The area shown in place of the editor for a selected folder.
    QWidget *folderArea() const { return _folderArea; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void updateModeContent();
    QWidget *buildModeContent();
    void refreshModeContent();

    ZembraWorkspaceBodyInputs _inputs;
    WorkspaceRail *_rail;
    QFrame *_railDivider;
    PaneResizeHandle *_libraryHandle;
    EditorWorkspaceShell *_shell;
    QWidget *_folderArea;
    QPointer<QWidget> _modeContent;
    // What the mode content was built for; it is built again when this changes.
    std::optional<WorkspaceMode> _builtMode;
    std::shared_ptr<ProjectDatabase> _builtDatabase;
};

} // namespace zembra
