#pragma once

#include "features/editor/editor_mode_controller.h"

namespace zembra {

class CommandRegistry;
class HomeWindowContext;
class WorkspaceControllers;
class WorkspacePanes;

// The workspace window as the editor mode sees it: its panes, the pinned
// section, and the collections, check and AI commands on the section.
class HomeEditorModeWindow final : public EditorModeWindow
{
public:
    HomeEditorModeWindow(WorkspacePanes &panes, WorkspaceControllers &controllers, HomeWindowContext &context);

    bool focusMode() const override;
    bool inspectorVisible() const override;
    void setInspectorVisible(bool visible) override;
    EditorInspectorTab inspectorTab() const override;
    void setInspectorTab(EditorInspectorTab tab) override;
    void toggleComments() override;
    std::optional<qint64> pinnedNodeId() const override;
    WorkspaceSaveHandle &pinnedPaneKey() override;
    CompanionCommands &companions() override;
    bool canAddToCollection(const std::optional<BookNode> &node) const override;
    void addToCollection(QWidget *parent) override;
    void checkSection(qint64 nodeId) override;
    void run(QCoro::Task<> task) override;

private:
    WorkspacePanes &_panes;
    WorkspaceControllers &_controllers;
    HomeWindowContext &_context;
};

} // namespace zembra
