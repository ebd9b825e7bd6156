/*
 * Keeps the window's pane state in plain fields and announces each change through one
 * argument-free signal, so listeners read the new values back through the getters. The setters
 * emit even when the value stays the same. Once registerCommands has run, that signal and the
 * session's own both lead to updateCommands, which derives the menu labels and the focus command's
 * enabled state afresh.
 */
#include "features/workspace/workspace_panes.h"

#include "features/workspace/workspace_geometry.h"
#include "features/workspace/workspace_menus.h"
#include "l10n/app_localizations.h"
#include "session/project_session_controller.h"

namespace zembra {

WorkspacePanes::WorkspacePanes(QObject *parent)
    : QObject(parent)
    , _libraryPaneWidth(workspace_geometry::libraryPaneDefaultWidth)
    , _pinnedPaneWidth(workspace_geometry::pinnedPaneDefaultWidth)
{
}

void WorkspacePanes::registerCommands(CommandRegistry &commands, const ProjectSessionController &session,
                                      CommandRegistry::Handler toggleFocusMode)
{
    // Both are kept as bare pointers and used again at every later change, so they must outlive
    // this object's last signal.
    _commands = &commands;
    _session = &session;
    workspace_menus::add(commands, WorkspaceMenuAction::toggleStructure, [this] { toggleStructurePanel(); });
    workspace_menus::add(commands, WorkspaceMenuAction::toggleFocusMode, std::move(toggleFocusMode));
    // Connected only after the pointers are set, because updateCommands uses them unchecked;
    // changes made before registration never reach it.
    connect(this, &WorkspacePanes::changed, this, &WorkspacePanes::updateCommands);
    connect(&session, &ProjectSessionController::changed, this, &WorkspacePanes::updateCommands);
    // Neither signal need have fired yet, so the first labels are set here.
    updateCommands();
}

void WorkspacePanes::updateCommands()
{
    const QString structure = QString::fromLatin1(command_ids::toggleStructure);
    const QString focus = QString::fromLatin1(command_ids::toggleFocusMode);
    _commands->setText(structure,
                       QString::fromUtf8(_structurePanelVisible ? uiKey("Hide Structure") : uiKey("Show Structure")));
    _commands->setText(focus, QString::fromUtf8(_focusMode ? uiKey("Exit Focus Mode") : uiKey("Focus mode")));
    _commands->setEnabled(focus, _session->hasProject());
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
    // Sets all three fields before the single signal, so no listener sees a half-made change.
    _inspectorVisible = true;
    _inspectorTab = EditorInspectorTab::comments;
    _focusMode = false;
    emit changed();
}

void WorkspacePanes::toggleComments()
{
    // With another tab showing, this switches to the comments instead of hiding the inspector.
    if (_inspectorVisible && _inspectorTab == EditorInspectorTab::comments)
        setInspectorVisible(false);
    else
        showComments();
}

void WorkspacePanes::dragLibraryPane(double dx)
{
    // The result is the start of the next call, so dx is the movement since the last call, not
    // since the drag began.
    _libraryPaneWidth = workspace_geometry::libraryPaneWidthAfterDrag(_libraryPaneWidth, dx);
    emit changed();
}

void WorkspacePanes::dragPinnedPane(double dx)
{
    _pinnedPaneWidth = workspace_geometry::pinnedPaneWidthAfterDrag(_pinnedPaneWidth, dx);
    emit changed();
}

} // namespace zembra
