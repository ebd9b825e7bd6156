#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/workspace/workspace_geometry.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_rail.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QStackedWidget;

namespace zembra {

class EditorWorkspaceShell;
class PaneResizeHandle;

// What the window hands the workspace body on every redraw.
struct ZembraWorkspaceBodyInputs
{
    bool focusMode = false;
    // The modes in rail order and the id of the current one; without a
    // registry only the editor shows.
    WorkspaceModeRegistry *modes = nullptr;
    QString mode = QStringLiteral("editor");
    bool bookOpen = false;
    std::optional<BookNode> selectedNode;
    QWidget *editorPane = nullptr;
    QWidget *inspector = nullptr;
    QWidget *libraryPane = nullptr;
    bool inspectorShown = false;
    bool structurePanelShown = true;
    double libraryPaneWidth = workspace_geometry::libraryPaneDefaultWidth;
    std::function<void(const QString &modeId)> setMode;
    std::function<void()> toggleStructurePanel;
    std::function<void()> showTrash;
    std::function<void(double dx)> dragLibraryPane;
    // Guarded: the window deletes a pinned pane it replaces, and a resize may
    // lay the body out before the window hands it the new one.
    QPointer<QWidget> pinnedPane;
    double pinnedWidth = workspace_geometry::pinnedPaneDefaultWidth;
    std::function<void(double dx)> dragPinnedPane;
};

// The window's body below the app bar: the rail, a divider and the current
// mode's content, or in focus mode the editor alone. The editor mode's panes
// are laid out here from the widths of workspace_geometry whenever the body
// is resized; every other mode's widget is made by its controller the first
// time it shows and kept in a stack.
class ZembraWorkspaceBody : public QWidget
{
public:
    explicit ZembraWorkspaceBody(QWidget *parent = nullptr);

    void setInputs(ZembraWorkspaceBodyInputs inputs);
    const ZembraWorkspaceBodyInputs &inputs() const { return _inputs; }

    WorkspaceRail *rail() const { return _rail; }
    EditorWorkspaceShell *shell() const { return _shell; }
    PaneResizeHandle *libraryHandle() const { return _libraryHandle; }
    // The widget of the mode shown now, when it is not the editor.
    QWidget *modeContent() const;
    QStackedWidget *modeStack() const { return _modeStack; }
    // The area shown in place of the editor for a selected folder.
    QWidget *folderArea() const { return _folderArea; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void updateModeContent();
    std::vector<WorkspaceRailMode> railModes() const;

    ZembraWorkspaceBodyInputs _inputs;
    WorkspaceRail *_rail;
    QFrame *_railDivider;
    PaneResizeHandle *_libraryHandle;
    EditorWorkspaceShell *_shell;
    QWidget *_folderArea;
    QStackedWidget *_modeStack;
    // The widgets the modes made so far, by mode id.
    std::map<QString, QPointer<QWidget>> _modeWidgets;
};

} // namespace zembra
