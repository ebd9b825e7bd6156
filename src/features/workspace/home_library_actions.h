#pragma once

#include "features/workspace/library_pane.h"

namespace zembra {

class HomeWindowContext;
class WorkspacePrompts;
class ProjectSessionController;
class WorkspaceControllers;

// The library pane as the window draws and answers it: it shows the
// session's book and the structure controller's tree state; the tree's
// commands go to the structure's controller, the selection and the books to
// the navigation and project commands.
class HomeLibraryActions final : public LibraryPaneActions
{
public:
    HomeLibraryActions(WorkspaceControllers &controllers, ProjectSessionController &session,
                       HomeWindowContext &context);

    // Draws the pane from the session, the tree's state and the recent books
    // where they changed what it shows; answers whether it drew.
    bool refresh(LibraryPane &pane, std::vector<LibraryProject> recentProjects, WorkspacePrompts *prompts);

    void select(const BookNode &node) override;
    void toggleCollapsed(const BookNode &node) override;
    void move(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone) override;
    void changeStatus(const BookNode &node, BookNodeStatus status) override;
    void rootAction(RootNodeCreationAction action) override;
    void addChild() override;
    void exportSelected(StructureExportFormat format) override;
    void preview() override;
    void toggleIncludeInExport() override;
    void toggleTitleInExport() override;
    void toggleStartOnNewPage() override;
    void deleteSelected() override;
    void import() override;

    void setSearchText(const QString &text) override;
    void runSearch() override;
    void selectNode(qint64 nodeId) override;
    void openLibraryProject(const LibraryProject &project) override;
    QCoro::Task<std::vector<LibraryProject>> forgetLibraryProject(LibraryProject project) override;

private:
    void run(QCoro::Task<> task);

    WorkspaceControllers &_controllers;
    ProjectSessionController &_session;
    HomeWindowContext &_context;
};

} // namespace zembra
