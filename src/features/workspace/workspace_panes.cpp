#include "features/workspace/workspace_panes.h"

#include "features/workspace/workspace_geometry.h"

namespace zembra {

WorkspacePanes::WorkspacePanes(QObject *parent)
    : QObject(parent)
    , _libraryPaneWidth(workspace_geometry::libraryPaneDefaultWidth)
    , _pinnedPaneWidth(workspace_geometry::pinnedPaneDefaultWidth)
{
}

void WorkspacePanes::setFocusMode(bool on)
{
    _focusMode = on;
    emit changed();
}

void WorkspacePanes::toggleStructurePanel()
{
    _structurePanelVisible = !_structurePanelVisible;
    emit changed();
}

void WorkspacePanes::setInspectorVisible(bool visible)
{
    _inspectorVisible = visible;
    emit changed();
}

void WorkspacePanes::setInspectorTab(EditorInspectorTab tab)
{
    _inspectorTab = tab;
    emit changed();
}

void WorkspacePanes::showComments()
{
    _inspectorVisible = true;
    _inspectorTab = EditorInspectorTab::comments;
    _focusMode = false;
    emit changed();
}

void WorkspacePanes::toggleComments()
{
    if (_inspectorVisible && _inspectorTab == EditorInspectorTab::comments)
        setInspectorVisible(false);
    else
        showComments();
}

void WorkspacePanes::dragLibraryPane(double dx)
{
    _libraryPaneWidth = workspace_geometry::libraryPaneWidthAfterDrag(_libraryPaneWidth, dx);
    emit changed();
}

void WorkspacePanes::dragPinnedPane(double dx)
{
    _pinnedPaneWidth = workspace_geometry::pinnedPaneWidthAfterDrag(_pinnedPaneWidth, dx);
    emit changed();
}

} // namespace zembra
