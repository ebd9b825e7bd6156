#pragma once

#include "data/records/records.h"
#include "features/structure/structure_actions.h"
#include "session/structure_drop.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class CommandRegistry;

class BackgroundJobs;
class BookStructureCommands;
class EditorController;
class FilePanels;
class ProjectFileRepository;
class ProjectSessionController;
class StructurePrompts;
class WorkspacePrompts;
struct BookStructureCommandResult;
struct WorkspaceNavigationResult;

// What the structure's commands need of the window around them.
class StructureWindow
{
public:
    virtual ~StructureWindow() = default;

    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    virtual QCoro::Task<bool> confirmLeaveUnsaved() = 0;
    // Selects a node as the tree does (markSaved: its text is stored).
    virtual QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) = 0;
    // Loads the text a structure command selected into the editor.
    virtual void applyNavigation(const WorkspaceNavigationResult &result) = 0;
    // Puts the keyboard in the selected section's text once the editor
    // shows it: the author of a section just made writes in it next.
    virtual void focusSectionText() = 0;
    virtual void createAutomaticBackup() = 0;
    // Exports one item of the tree through the export road of the book.
    virtual QCoro::Task<> exportNode(StructureExportFormat format, BookNode node) = 0;
    virtual void showMessage(const UiText &text) = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// The structure tree's commands and state: creating, trashing, moving and
// flagging items, importing a branch, exporting one item, the manuscript
// search and find and replace, and which items the tree shows collapsed.
class StructureController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        BookStructureCommands &commands;
        EditorController &editor;
        // Where the import reads its document.
        BackgroundJobs &jobs;
    };
    struct Prompts
    {
        StructurePrompts *structure = nullptr;
        WorkspacePrompts *choices = nullptr;
        FilePanels *filePanels = nullptr;
    };

    StructureController(Services services, Prompts prompts, StructureWindow &window, QObject *parent = nullptr);

    // Registers find and replace, enabled while a project is open.
    void registerCommands(CommandRegistry &commands);

    // ---- the tree's state ----
    const QSet<qint64> &collapsedNodeIds() const { return _collapsedNodeIds; }
    void toggleNodeCollapsed(qint64 nodeId);
    // Hides the item's children (a new branch shows collapsed).
    void collapse(qint64 nodeId);
    const QString &searchText() const { return _searchText; }
    void setSearchText(const QString &text) { _searchText = text; }
    // The library pane's manuscript search with the field's text.
    void runSearch();

    // ---- commands ----
    QCoro::Task<> createNode(bool asChild);
    QCoro::Task<> createRootNode(RootNodeCreationAction action);
    // The root actions that can run now: the empty item, and the branch
    // actions once their commands are given.
    bool rootActionAvailable(RootNodeCreationAction action) const;
    // Copying, translating and generating a branch come with the AI commands.
    void setBranchActions(std::function<QCoro::Task<>(RootNodeCreationAction)> actions);
    QCoro::Task<> deleteSelectedNode();
    void toggleSelectedNodeExport();
    void toggleSelectedNodeTitleExport();
    void toggleSelectedNodePageBreak();
    void changeNodeStatus(qint64 nodeId, BookNodeStatus status);
    void moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone);
    QCoro::Task<> exportSelectedNode(StructureExportFormat format);
    // Adds a TXT, Markdown or DOCX file to the book as a branch.
    QCoro::Task<> importManuscriptSubtree();
    // Saves the section, then opens find and replace over the project.
    QCoro::Task<> showFindReplace();

signals:
    // The tree's own state (collapsed items) changed.
    void changed();

private:
    void onSessionChanged();
    void updateCommands();
    void handleResult(const BookStructureCommandResult &result,
                      const std::optional<QString> &successMessage = std::nullopt,
                      const std::optional<QString> &unavailableMessage = std::nullopt);
    void expand(qint64 nodeId);

    Services _services;
    Prompts _prompts;
    StructureWindow &_window;
    CommandRegistry *_commands = nullptr;
    QSet<qint64> _collapsedNodeIds;
    QString _searchText;
    std::function<QCoro::Task<>(RootNodeCreationAction)> _branchActions;
    // The session's book when the tree last looked.
    std::shared_ptr<ProjectFileRepository> _observedProject;
};

} // namespace zembra
