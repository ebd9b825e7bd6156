/*
 * Feeds the library pane and carries out what the user does in it. refresh gathers the session's
 * book, the tree's state and the recent books into one input and names this object as the pane's
 * receiver of actions. Those actions then come back through the methods below: short changes to
 * the tree are direct calls on the structure controller, while work that returns a task goes
 * through run to the window context.
 */
#include "features/workspace/home_library_actions.h"

#include "features/structure/structure_controller.h"
#include "features/workspace/home_window_context.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "session/project_session_controller.h"

#include <QPointer>

namespace zembra {

HomeLibraryActions::HomeLibraryActions(WorkspaceControllers &controllers, ProjectSessionController &session,
                                       HomeWindowContext &context)
    : _controllers(controllers)
    , _session(session)
    , _context(context)
{
}

// Returns the pane's own answer. Both the inputs and the list of recent projects are moved along,
// so the caller's vector is used up by the call.
bool HomeLibraryActions::refresh(LibraryPane &pane, std::vector<LibraryProject> recentProjects,
                                 WorkspacePrompts *prompts)
{
    const StructureController &tree = _controllers.structure();
    LibraryPaneInputs library;
    library.recentProjects = std::move(recentProjects);
    library.projectPath = _session.projectPath();
    library.nodes = _session.nodes();
    library.selectedNodeId = _session.selectedNodeId();
    library.selectedNode = _session.selectedNode();
    library.collapsedNodeIds = tree.collapsedNodeIds();
    library.searchText = tree.searchText();
    library.searchHits = _session.searchHits();
    library.prompts = prompts;
    // The pane receives a plain pointer to this object, so this object must stay alive as long as
    // the pane may call it.
    library.actions = this;
    for (const RootNodeCreationAction rootAction :
         {RootNodeCreationAction::empty, RootNodeCreationAction::duplicateSelected,
          RootNodeCreationAction::translateSelected, RootNodeCreationAction::generateArticle}) {
        // The pane is told what to withhold, not what to offer. If the tree refuses just
        // generateArticle, the set holds that one action; if it refuses none, the set stays empty.
        if (!tree.rootActionAvailable(rootAction))
            library.unavailableRootActions.insert(rootAction);
    }
    return pane.refresh(std::move(library));
}

void HomeLibraryActions::run(QCoro::Task<> task)
{
    // The context takes the task over, so the actions that end here return to the pane without
    // waiting for the work to finish.
    _context.runCommand(std::move(task));
}

void HomeLibraryActions::select(const BookNode &node)
{
    // A click in the tree takes the same path as a search hit, so it also moves the keys into the
    // section's text.
    selectNode(node.id);
}

void HomeLibraryActions::toggleCollapsed(const BookNode &node)
{
    _controllers.structure().toggleNodeCollapsed(node.id);
}

void HomeLibraryActions::move(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone)
{
    _controllers.structure().moveNodeByDrop(draggedNodeId, targetNodeId, zone);
}

void HomeLibraryActions::changeStatus(const BookNode &node, BookNodeStatus status)
{
    _controllers.structure().changeNodeStatus(node.id, status);
}

void HomeLibraryActions::rootAction(RootNodeCreationAction action)
{
    run(_controllers.structure().createRootNode(action));
}

void HomeLibraryActions::addChild()
{
    run(_controllers.structure().createNode(true));
}

void HomeLibraryActions::exportSelected(StructureExportFormat format)
{
    run(_controllers.structure().exportSelectedNode(format));
}

void HomeLibraryActions::preview()
{
    // The selected id is read now, at the click, and a later change of selection does not alter
    // which section this preview was asked for.
    run(_controllers.exportCommands().showPreview(_session.selectedNodeId()));
}

void HomeLibraryActions::toggleIncludeInExport()
{
    _controllers.structure().toggleSelectedNodeExport();
}

void HomeLibraryActions::toggleTitleInExport()
{
    _controllers.structure().toggleSelectedNodeTitleExport();
}

void HomeLibraryActions::toggleStartOnNewPage()
{
    _controllers.structure().toggleSelectedNodePageBreak();
}

void HomeLibraryActions::deleteSelected()
{
    run(_controllers.structure().deleteSelectedNode());
}

void HomeLibraryActions::import()
{
    run(_controllers.structure().importManuscriptSubtree());
}

void HomeLibraryActions::setSearchText(const QString &text)
{
    _controllers.structure().setSearchText(text);
}

void HomeLibraryActions::runSearch()
{
    _controllers.structure().runSearch();
}

void HomeLibraryActions::selectNode(qint64 nodeId)
{
    // A hit of the search opens its section to write in: once it is
    // selected, the keys go into its text.
    run([](QPointer<WorkspaceNavigationController> navigation, ProjectSessionController *session,
           HomeWindowContext *context, qint64 id) -> QCoro::Task<> {
        // The selection can be refused or overtaken while this waits, so the id is compared
        // afterwards. If 7 was asked for and 9 is selected on return, the focus stays where it is.
        // The navigation pointer is tested first, because the session and the context must not be
        // touched once the window has gone.
        co_await navigation->selectNode(id);
        if (navigation && session->selectedNodeId() == id)
            context->focusSectionText();
    }(&_controllers.navigation(), &_session, &_context, nodeId));
}

void HomeLibraryActions::openLibraryProject(const LibraryProject &project)
{
    // The program follows an open book to whatever name it is given, and
    // lists it under that name: its own list opens it under any name.
    run(_controllers.navigation().openExternalProjectPath(project.filePath, {}, ProjectFileName::anyName));
}

QCoro::Task<std::vector<LibraryProject>> HomeLibraryActions::forgetLibraryProject(LibraryProject project)
{
    // The task is returned, not run here: the pane awaits it to get the resulting list of
    // projects.
    return _controllers.projectCommands().forgetLibraryProject(std::move(project));
}

} // namespace zembra
