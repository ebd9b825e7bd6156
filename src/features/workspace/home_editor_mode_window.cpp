/*
 * Answers the editor mode's questions about the window by passing them on, and holds no state
 * beyond three references. Panes, inspector and comments go to the panes object, the pinned
 * section and the companions to the controllers, and commands that take time to the window
 * context. All three must outlive this object.
 */
#include "features/workspace/home_editor_mode_window.h"

#include "features/collections/add_to_collection_command.h"
#include "features/editor/companion_commands.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/home_window_context.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"

namespace zembra {

HomeEditorModeWindow::HomeEditorModeWindow(WorkspacePanes &panes, WorkspaceControllers &controllers,
                                           HomeWindowContext &context)
    : _panes(panes)
    , _controllers(controllers)
    , _context(context)
{
}

bool HomeEditorModeWindow::focusMode() const
{
    return _panes.focusMode();
}

bool HomeEditorModeWindow::inspectorVisible() const
{
    return _panes.inspectorVisible();
}

void HomeEditorModeWindow::setInspectorVisible(bool visible)
{
    _panes.setInspectorVisible(visible);
}

EditorInspectorTab HomeEditorModeWindow::inspectorTab() const
{
    return _panes.inspectorTab();
}

void HomeEditorModeWindow::setInspectorTab(EditorInspectorTab tab)
{
    _panes.setInspectorTab(tab);
}

void HomeEditorModeWindow::toggleComments()
{
    _panes.toggleComments();
}

std::optional<qint64> HomeEditorModeWindow::pinnedNodeId() const
{
    return _controllers.navigation().pinnedNodeId();
}

WorkspaceSaveHandle &HomeEditorModeWindow::pinnedPaneKey()
{
    return _controllers.navigation().pinnedPaneKey();
}

CompanionCommands &HomeEditorModeWindow::companions()
{
    return _controllers.companions();
}

bool HomeEditorModeWindow::canAddToCollection(const std::optional<BookNode> &node) const
{
    // A static check on the node alone, so no command has to be built to find out whether the
    // action is offered.
    return AddToCollectionCommand::availableFor(node);
}

void HomeEditorModeWindow::addToCollection(QWidget *parent)
{
    // The command object is a temporary that lives until the end of this statement.
    AddToCollectionCommand(_context, nullptr, &_context.saves()).run(parent);
}

void HomeEditorModeWindow::checkSection(qint64 nodeId)
{
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would sit in the closure, which is destroyed at the
    // end of this statement even if the check is still suspended.
    _context.runCommand([](WorkspaceExportCommands *exports, qint64 id) -> QCoro::Task<> {
        co_await exports->showManuscriptCheck(false, id);
    }(&_controllers.exportCommands(), nodeId));
}

void HomeEditorModeWindow::run(QCoro::Task<> task)
{
    _context.runCommand(std::move(task));
}

} // namespace zembra
