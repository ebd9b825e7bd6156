/*
 * Gives pictured panes something to call that changes nothing. The command registry holds commands
 * with empty handlers, while the inspector and library classes implement their interfaces with
 * empty bodies. Both kinds are reached through functions that build their object on the first call
 * and return the same one afterwards. None of the classes here adds data of its own, so sharing an
 * object carries nothing from one screen to the next.
 */
#pragma once

#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_pane_inputs.h"
#include "features/workspace/library_pane.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"

#include <QAction>

namespace zembra::screens {

// The panes' actions for a picture: every control offered, none doing
// anything. They live as long as the program.

class InertPaneActions final : public EditorPaneActions
{
};

// The commands of the editor pane's buttons, each offered and enabled, none
// doing anything; pinning is a toggle, as the editor mode registers it. They
// live as long as the program.
inline const CommandRegistry &inertPaneCommands()
{
    // The lambda runs once, on the first call, and the inline function shares its registry among
    // all source files that include it. The registry is never deleted, so its actions are not torn
    // down during static destruction, after the application object is gone.
    static CommandRegistry *commands = [] {
        namespace pane = editor_pane_commands;
        auto *made = new CommandRegistry;
        // Each with its English text, which the navigation buttons show as
        // their tooltips.
        const std::pair<const char *, const char *> registered[] = {
            {command_ids::previousNode, "Previous structure item"},
            {command_ids::nextNode, "Next structure item"},
            {pane::enterFocusMode, "Focus mode"},
            {command_ids::compareVersions, "Compare versions"},
            {command_ids::checkSection, "Check current section"},
            {command_ids::reviseSectionWithAi, "Revise with AI"},
            {command_ids::exportSectionForAi, "Export for AI"},
            {command_ids::importSectionFromAi, "Import from AI"},
            {command_ids::createVersion, "New version"},
            {command_ids::toggleVersionLock, "Lock current version"},
            {pane::togglePinned, "Pin current section"},
            {pane::showOnIdeaMap, "Show in idea map"},
            {pane::openContinuousEditor, "Edit selected item with children"},
            {pane::addToCollection, "Add to collection"},
            {pane::toggleInspector, "Details panel"},
            {command_ids::insertProjectImage, "Insert image"},
            {command_ids::copySectionAsText, "Copy current section as text"},
            {command_ids::addVersionComment, "Comment on selection"},
            {pane::toggleComments, "Comments"},
        };
        // Ids and texts are read as Latin-1, so the table must keep to that character set.
        for (const auto &[id, text] : registered)
            made->add(QString::fromLatin1(id), QString::fromLatin1(text), [] {});
        // The result of find() is used at once, so the pin command has to stay in the table above.
        made->find(QString::fromLatin1(pane::togglePinned))->setCheckable(true);
        return made;
    }();
    return *commands;
}

// The empty bodies ignore their arguments, which is why the parameters have no names. A pure
// virtual method added to the interface needs an override here as well, or inertActions() no
// longer compiles for this class.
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
        // co_return is what makes this a coroutine, so a caller can await it like a real one. It
        // waits for nothing and yields an empty list.
        co_return std::vector<LibraryProject>{};
    }
};

// Each type passed in gets its own static object, which needs a default constructor. The reference
// stays valid until static destruction at exit, so panes may keep it.
template<typename Actions>
Actions &inertActions()
{
    static Actions actions;
    return actions;
}

} // namespace zembra::screens
