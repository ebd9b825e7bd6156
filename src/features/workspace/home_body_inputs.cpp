/*
 * Copies what the workspace body shows out of the window state and adds the callbacks through
 * which the body acts on that state. The values are read once, during the call, so a later change
 * reaches the body when the inputs are built again.
 */
#include "features/workspace/home_body_inputs.h"

#include "features/workspace/workspace_panes.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "session/workspace_window_context.h"

#include <QPointer>

namespace zembra {

ZembraWorkspaceBodyInputs homeBodyInputs(WorkspaceWindowState &s)
{
    // The lambdas below may be called after the state is gone. They hold this QPointer, which
    // turns null when the state is destroyed, and then do nothing.
    QPointer<WorkspaceWindowState> state(&s);
    ZembraWorkspaceBodyInputs body;
    body.focusMode = s.panes().focusMode();
    body.modes = &s.modes();
    body.mode = s.workspaceModeId();
    // A null project means that no book is open.
    body.bookOpen = s.services().projectSession().project() != nullptr;
    body.selectedNode = s.services().projectSession().selectedNode();
    body.inspectorShown = s.panes().inspectorVisible();
    body.structurePanelShown = s.panes().structurePanelVisible();
    body.libraryPaneWidth = s.panes().libraryPaneWidth();
    body.setMode = [state](const QString &modeId) {
        if (state)
            state->windowContext().switchMode(modeId, {});
    };
    body.toggleStructurePanel = [state]() {
        if (state)
            state->panes().toggleStructurePanel();
    };
    body.showTrash = s.commands().callback(QString::fromLatin1(command_ids::showTrash));
    body.dragLibraryPane = [state](double dx) {
        if (state)
            state->panes().dragLibraryPane(dx);
    };
    body.pinnedWidth = s.panes().pinnedPaneWidth();
    body.dragPinnedPane = [state](double dx) {
        if (state)
            state->panes().dragPinnedPane(dx);
    };
    return body;
}

} // namespace zembra
