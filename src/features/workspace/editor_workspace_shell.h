#pragma once

#include "features/workspace/workspace_geometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;

namespace zembra {

class PaneResizeHandle;

// The panes are guarded: the window replaces the pinned pane (another node,
// a restored or replaced book) before it hands the shell its new inputs, and
// a resize in between must not reach the one it deleted.
struct EditorWorkspaceShellInputs
{
    QPointer<QWidget> editorPane;
    QPointer<QWidget> inspector;
    bool inspectorShown = false;
    QPointer<QWidget> pinnedPane; // none without a pinned section
    double pinnedWidth = workspace_geometry::pinnedPaneDefaultWidth;
    std::function<void(double dx)> dragPinnedPane;
};

// The editor with the pinned section and the inspector beside it or floating
// over its right edge, by the width it has (see workspace_geometry).
class EditorWorkspaceShell : public QWidget
{
    Q_OBJECT
public:
    // A pane that starts to float rises to its elevation in this time.
    static constexpr int raiseDurationMs = 200;

    explicit EditorWorkspaceShell(QWidget *parent = nullptr);

    void setInputs(EditorWorkspaceShellInputs inputs);
    const workspace_geometry::ShellGeometry &geometry() const { return _geometry; }
    PaneResizeHandle *pinnedHandle() const { return _pinnedHandle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void adopt(QWidget *widget);
    bool holds(const QWidget *widget) const;

    EditorWorkspaceShellInputs _inputs;
    workspace_geometry::ShellGeometry _geometry;
    PaneResizeHandle *_pinnedHandle;
    QFrame *_inspectorDivider;
};

} // namespace zembra
