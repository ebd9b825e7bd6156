#pragma once

#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_pane_inputs.h"
#include "features/workspace/library_pane.h"

namespace zembra::screens {

// The panes' actions for a picture: every control offered, none doing
// anything. They live as long as the program.

class InertPaneActions final : public EditorPaneActions
{
public:
    bool offers(const QString &) const override { return true; }
};

class InertInspectorActions final : public EditorInspectorActions
{
public:
    void setTab(EditorInspectorTab) override {}
    void close() override {}
    void selectVersion(const NodeVersion &) override {}
    void renameVersion(const NodeVersion &) override {}
    void duplicateVersion(const NodeVersion &) override {}
    void deleteVersion(const NodeVersion &) override {}
    void toggleVersionLock(const NodeVersion &) override {}
    void addVersionComment() override {}
    void selectCommentAnchor(const VersionComment &) override {}
    void editComment(const VersionComment &) override {}
    void toggleCommentResolved(const VersionComment &) override {}
    void deleteComment(const VersionComment &) override {}
    void openPlanningItem(const PlanningItem &) override {}
    void managePlanningLinks(PlanningItemType) override {}
    void removePlanningLink(const PlanningItem &) override {}
};

class InertLibraryActions final : public LibraryPaneActions
{
public:
    void select(const BookNode &) override {}
    void toggleCollapsed(const BookNode &) override {}
    void move(qint64, qint64, StructureDropZone) override {}
    void changeStatus(const BookNode &, BookNodeStatus) override {}
    void rootAction(RootNodeCreationAction) override {}
    void addChild() override {}
    void exportSelected(StructureExportFormat) override {}
    void preview() override {}
    void toggleIncludeInExport() override {}
    void toggleTitleInExport() override {}
    void toggleStartOnNewPage() override {}
    void deleteSelected() override {}
    void import() override {}
    void setSearchText(const QString &) override {}
    void runSearch() override {}
    void selectNode(qint64) override {}
    void openLibraryProject(const LibraryProject &) override {}
    QCoro::Task<std::vector<LibraryProject>> forgetLibraryProject(LibraryProject) override
    {
        co_return std::vector<LibraryProject>{};
    }
};

template<typename Actions>
Actions &inertActions()
{
    static Actions actions;
    return actions;
}

} // namespace zembra::screens
