/*
 * Carries out the user's actions on the book's structure tree: creating, trashing, moving,
 * flagging, exporting and importing items, and find and replace. Structure commands go to the
 * command service, and their results come back through one handler that navigates, expands and
 * shows messages. The longer actions are coroutines that ask through prompts and the window. After
 * a wait they check that the controller still exists, and import and replace also check that the
 * same book is open. The set of collapsed nodes is kept here and rebuilt when another project is
 * opened.
 */
#include "features/structure/structure_controller.h"

#include "jobs/modal_dialogs.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/store/repositories/project_search_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_trash_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"
#include "features/editor/editor_controller.h"
#include "features/structure/book_structure_commands.h"
#include "features/structure/manuscript_subtree_import_service.h"
#include "features/structure/structure_prompts.h"
#include "jobs/background_jobs.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "ui_kit/workspace_prompts.h"
#include "l10n/plural.h"
#include "l10n/app_localizations.h"
#include "platform/file_panels.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace zembra {

StructureController::StructureController(Services services, Prompts prompts, StructureWindow &window,
                                         QObject *parent)
    : QObject(parent)
    , _services(services)
    , _prompts(prompts)
    , _window(window)
{
    connect(&_services.session, &ProjectSessionController::changed, this, &StructureController::onSessionChanged);
}

void StructureController::registerCommands(CommandRegistry &commands)
{
    // Kept for updateCommands, which does nothing until this pointer is set; the call below then
    // gives the new command its first enabled state.
    _commands = &commands;
    commands.add(QString::fromLatin1(command_ids::findReplace), QString::fromUtf8(uiKey("Find and Replace…")),
                 [this]() { _window.runCommand(showFindReplace()); }, QKeySequence(Qt::CTRL | Qt::Key_F));
    updateCommands();
}

void StructureController::updateCommands()
{
    if (_commands)
        _commands->setEnabled(QString::fromLatin1(command_ids::findReplace), _services.session.hasProject());
}

void StructureController::onSessionChanged()
{
    updateCommands();
    // The session also signals changes within the same book. Stopping here for those keeps the
    // parents the user has opened from collapsing again.
    if (_services.session.project() == _observedProject)
        return;
    _observedProject = _services.session.project();
    // A newly opened book shows its tree with every parent collapsed.
    _collapsedNodeIds.clear();
    for (const BookNode &node : _services.session.nodes()) {
        // Collects the ids that some node names as its parent. If nodes 6 and 7 both have parent
        // 5, only 5 is collapsed; nodes without children do not enter the set.
        if (node.parentId)
            _collapsedNodeIds.insert(*node.parentId);
    }
    emit changed();
}

void StructureController::toggleNodeCollapsed(qint64 nodeId)
{
    // Remove reports whether the id was in the set, so one call both expands a collapsed node and
    // detects an expanded one.
    if (!_collapsedNodeIds.remove(nodeId))
        _collapsedNodeIds.insert(nodeId);
    emit changed();
}

void StructureController::collapse(qint64 nodeId)
{
    _collapsedNodeIds.insert(nodeId);
    emit changed();
}

void StructureController::expand(qint64 nodeId)
{
    _collapsedNodeIds.remove(nodeId);
    emit changed();
}

// The single place where a command's status becomes something visible. Unchanged and cancelled
// stay silent, and completed or unavailable speak only if the caller passed a text for them.
void StructureController::handleResult(const BookStructureCommandResult &result,
                                                const std::optional<QString> &successMessage,
                                                const std::optional<QString> &unavailableMessage)
{
    switch (result.status) {
    case BookStructureCommandStatus::completed:
        if (result.navigation)
            _window.applyNavigation(*result.navigation);
        // The moved item shows inside its opened target.
        if (result.targetNodeId)
            expand(*result.targetNodeId);
        if (successMessage)
            _window.showMessage(*successMessage);
        break;
    case BookStructureCommandStatus::unchanged:
    case BookStructureCommandStatus::cancelled:
        break;
    case BookStructureCommandStatus::unavailable:
        if (unavailableMessage)
            _window.showMessage(*unavailableMessage);
        break;
    case BookStructureCommandStatus::wouldCreateCycle:
        _window.showMessage(QStringLiteral("Cannot move a node into its own child"));
        break;
    case BookStructureCommandStatus::stale:
        _window.showMessage(QStringLiteral("The open project changed; repeat the structure action"));
        break;
    case BookStructureCommandStatus::failed:
        _window.showMessage(UiText("Structure could not be changed: ") + result.error.value_or(QString()));
        break;
    }
}

QCoro::Task<> StructureController::createNode(bool asChild)
{
    // A guarded pointer, because the controller may be destroyed while the coroutine waits; it
    // turns null then and is tested after the wait.
    QPointer<StructureController> self(this);
    BookStructureCommands::ConfirmStep confirm = [self]() {
        // The inner lambda captures nothing and takes its data as parameters, since a coroutine
        // copies parameters into its frame. Captures would live in the lambda object, which may be
        // gone when the coroutine resumes.
        return [](QPointer<StructureController> controller) -> QCoro::Task<bool> {
            if (!controller)
                co_return false;
            const bool confirmed = co_await controller->_window.confirmLeaveUnsaved();
            co_return confirmed;
        }(self);
    };
    BookStructureCommands::DraftStep draft = [self](QString title, BookNodeType type) {
        return [](QPointer<StructureController> controller, QString draftTitle,
                  BookNodeType nodeType) -> QCoro::Task<std::optional<NodeDraft>> {
            // Without a controller or prompts no draft can be asked for, and an empty answer is
            // returned in its place.
            if (!controller || !controller->_prompts.structure)
                co_return std::nullopt;
            StructurePrompts *prompts = controller->_prompts.structure;
            std::optional<NodeDraft> answer = co_await prompts->askNodeDraft(draftTitle, nodeType);
            co_return answer;
        }(self, std::move(title), type);
    };
    const BookStructureCommandResult result =
        co_await _services.commands.createNode(asChild, std::move(confirm), std::move(draft));
    if (!self)
        co_return;
    handleResult(result, std::nullopt, QStringLiteral("Create or open a project first"));
    // The dialog gave the keyboard back to whatever had it before (the
    // tree, the button's row): the new section's text takes it instead.
    if (result.status == BookStructureCommandStatus::completed)
        _window.focusSectionText();
}

bool StructureController::rootActionAvailable(RootNodeCreationAction action) const
{
    // An empty item needs nothing further; the other actions exist only once setBranchActions has
    // supplied a handler.
    return action == RootNodeCreationAction::empty || bool(_branchActions);
}

void StructureController::setBranchActions(std::function<QCoro::Task<>(RootNodeCreationAction)> actions)
{
    _branchActions = std::move(actions);
}

QCoro::Task<> StructureController::createRootNode(RootNodeCreationAction action)
{
    if (action == RootNodeCreationAction::empty) {
        co_await createNode(false);
    } else if (_branchActions) {
        // The copy keeps the handler and its captures alive for the whole wait, even if
        // setBranchActions replaces the member meanwhile.
        const std::function<QCoro::Task<>(RootNodeCreationAction)> actions = _branchActions;
        co_await actions(action);
    }
}

QCoro::Task<> StructureController::deleteSelectedNode()
{
    QPointer<StructureController> self(this);
    BookStructureCommands::TrashConfirmStep confirm = [self](BookNode node) {
        return [](QPointer<StructureController> controller, BookNode trashed) -> QCoro::Task<bool> {
            if (!controller || !controller->_prompts.choices)
                co_return false;
            WorkspacePrompts *prompts = controller->_prompts.choices;
            std::vector<PromptAction> actions;
            // The order matters: the answer is an index into this list, so Cancel is 0 and Move to
            // trash is 1, the value tested below.
            actions.push_back(PromptAction{QStringLiteral("Cancel")});
            actions.push_back(PromptAction{QStringLiteral("Move to trash"), PromptActionKind::filled,
                                           QStringLiteral("delete"), true});
            // Only an item with children is asked about them.
            const std::vector<BookNode> &nodes = controller->_services.session.nodes();
            const bool hasChildren = std::any_of(nodes.cbegin(), nodes.cend(), [&trashed](const BookNode &other) {
                // Direct children are enough to decide the wording. A top-level item has no parent
                // id and so compares unequal.
                return other.parentId == trashed.id;
            });
            const UiText question = UiText("Move \"") + trashed.title
                                    + (hasChildren ? UiText("\" and its children to trash?") : UiText("\" to trash?"));
            const UiText title = QStringLiteral("Move to trash");
            const std::optional<int> answer = co_await prompts->choose(title, question, std::move(actions));
            // A prompt closed without an answer gives an empty optional, which is not equal to 1
            // and so counts as a refusal.
            co_return answer == 1;
        }(self, std::move(node));
    };
    const BookStructureCommandResult result = co_await _services.commands.trashSelectedNode(std::move(confirm));
    if (self)
        handleResult(result, QStringLiteral("Moved to trash"));
}

void StructureController::toggleSelectedNodeExport()
{
    // Called without texts, so success shows no message and an unavailable command passes
    // silently; a failed or stale one is still reported. The other toggles, the status change and
    // the drop work the same way.
    handleResult(_services.commands.toggleFlag(BookStructureFlag::includeInExport));
}

void StructureController::toggleSelectedNodeTitleExport()
{
    handleResult(_services.commands.toggleFlag(BookStructureFlag::includeTitleInExport));
}

void StructureController::toggleSelectedNodePageBreak()
{
    handleResult(_services.commands.toggleFlag(BookStructureFlag::startOnNewPage));
}

void StructureController::changeNodeStatus(qint64 nodeId, BookNodeStatus status)
{
    handleResult(_services.commands.updateNodeStatus(nodeId, status));
}

void StructureController::moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone)
{
    handleResult(_services.commands.moveNodeByDrop(draggedNodeId, targetNodeId, zone));
}

QCoro::Task<> StructureController::exportSelectedNode(StructureExportFormat format)
{
    const std::optional<BookNode> node = _services.session.selectedNode();
    if (!node)
        co_return;
    // Folders and notes are turned away here with a reason, before the window is asked to export.
    if (node->nodeType == BookNodeType::folder) {
        _window.showMessage(QStringLiteral("Folders are for organization and cannot be exported"));
        co_return;
    }
    if (node->nodeType == BookNodeType::note) {
        _window.showMessage(QStringLiteral("Notes are for work and cannot be exported"));
        co_return;
    }
    co_await _window.exportNode(format, *node);
}

// Runs in stages: settle unsaved text, choose a file, read it in the background, ask where it
// goes, write it, then show it. Ending early in any stage before the write leaves the book's
// structure as it was.
QCoro::Task<> StructureController::importManuscriptSubtree()
{
    QPointer<StructureController> self(this);
    if (!_services.session.hasProject())
        co_return;
    // Asked before the file is chosen, because a successful import ends by selecting another item
    // in the editor.
    const bool confirmed = co_await _window.confirmLeaveUnsaved();
    if (!confirmed || !self)
        co_return;
    FilePanels *panels = _prompts.filePanels;
    StructurePrompts *prompts = _prompts.structure;
    if (!panels || !prompts)
        co_return;
    const std::optional<QString> path = panels->chooseFileToOpen(
        uiText(QStringLiteral("Import chapter with subsections")),
        {FileType{QStringLiteral("Manuscript"),
                  {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("docx")}}});
    if (!path || !self)
        co_return;
    // Held from before the read as the mark of the book the import belongs to; each later check
    // compares the open project with it.
    const std::shared_ptr<ProjectStructureRepository> project = _services.session.repository<ProjectStructureRepository>();
    // Reading a long document takes seconds: it is read on a pool thread, and
    // what it gives is dropped when another book is open by then. The branch
    // is written here, on the interface thread's connection.
    auto read = [file = *path]() {
        // The lambda holds its own copy of the path and touches no member of the controller, as it
        // runs on another thread.
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            throw StateError(input.errorString());
        return ManuscriptExchange::importBytes(input.readAll(), QFileInfo(file).fileName());
    };
    ProjectSessionController &session = _services.session;
    // Captures the session and the project but not the controller, so the check does not depend on
    // the controller still existing.
    std::function<bool()> current = [&session, project] { return session.isCurrentProject(project); };
    BackgroundJobResult<ManuscriptDocument> readDocument =
        co_await _services.jobs.compute(std::move(read), std::move(current));
    // This comes before any member is used, because the read may outlast the controller.
    if (!self)
        co_return;
    if (readDocument.status == BackgroundJobStatus::failed) {
        _window.showMessage(UiText("Chapter could not be read: ") + readDocument.error);
        co_return;
    }
    // Tested again although the job had its own check: any status other than finished, or another
    // open book, drops the document without a message.
    if (readDocument.status != BackgroundJobStatus::finished || !_services.session.isCurrentProject(project))
        co_return;
    const ManuscriptDocument document = std::move(*readDocument.value);
    // The read ends whenever it ends: its question waits until no dialog the
    // user opened meanwhile runs, and is asked only for the same book.
    const bool alive = co_await noModalLoop(this);
    if (!alive || !_services.session.isCurrentProject(project))
        co_return;
    // Read after the waits, since the user may have selected another item during them. The same
    // copy serves the question and the placement, so the answer applies to the item that was
    // shown.
    const std::optional<BookNode> selected = _services.session.selectedNode();
    const std::optional<StructureImportPlacement> placement =
        co_await prompts->askImportPlacement(int(document.sections.size()), selected, document.title);
    if (!placement || !self || !_services.session.isCurrentProject(project))
        co_return;

    // Take a selected item 12 whose parent is 4. Inside gives parent 12 and no sibling, so the
    // branch goes last among its children; after gives parent 4 and sibling 12. Root, or no
    // selection at all, leaves both empty, which means the end of the top level.
    std::optional<qint64> parentId;
    std::optional<qint64> afterNodeId;
    if (selected) {
        if (*placement == StructureImportPlacement::insideSelected) {
            parentId = selected->id;
        } else if (*placement == StructureImportPlacement::afterSelected) {
            parentId = selected->parentId;
            afterNodeId = selected->id;
        }
    }
    // The handler covers the steps after the write as well, so its message can also come from
    // refreshing or selecting when the items are already stored.
    try {
        const ManuscriptSubtreeImportResult result =
            ManuscriptSubtreeImportService::importDocument(
            {*project, *_services.session.repository<ProjectVersionRepository>()},
            document, parentId, afterNodeId);
        // The session's node list predates the import, so it is reloaded before the new items are
        // expanded and selected.
        _services.session.refreshNodes();
        // An opened parent makes the imported items visible in the tree.
        if (parentId)
            expand(*parentId);
        co_await _window.selectNode(result.primaryNodeId(), true);
        if (!self)
            co_return;
        // The selection is compared first, so the keyboard moves to the text only if the new item
        // really became the selected one.
        if (_services.session.selectedNodeId() == result.primaryNodeId())
            _window.focusSectionText();
        _window.createAutomaticBackup();
        // Counts every created item and not just the top-level ones: a chapter with two scenes is
        // reported as 3.
        _window.showMessage(UiText::verbatim(countedText(qint64(result.allNodeIds.size()),
                                                         QStringLiteral("Imported {count} structure item"),
                                                         QStringLiteral("Imported {count} structure items"))));
    } catch (...) {
        if (self)
            _window.showMessage(UiText("Chapter could not be imported: ") + currentErrorText());
    }
}

void StructureController::runSearch()
{
    if (!_services.session.hasProject())
        return;
    // Errors from the search end here as a message, so callers need not handle them.
    try {
        _services.session.search(_searchText);
    } catch (...) {
        _window.showMessage(UiText("Search failed: ") + currentErrorText());
    }
}

QCoro::Task<> StructureController::showFindReplace()
{
    QPointer<StructureController> self(this);
    // Also serves as the mark of the open book: after the dialog it is compared with the session's
    // project, and a result for a book no longer open is ignored.
    const std::shared_ptr<ProjectSearchRepository> project = _services.session.repository<ProjectSearchRepository>();
    if (!project || !_prompts.structure)
        co_return;
    // The dialog works on stored text: the section is saved first, and
    // while it stays unsaved the dialog does not open.
    if (!_services.editor.isSaved()) {
        co_await _window.saveSection(false);
        // The save may fail or be declined, so the saved state is read again and not assumed from
        // the call having returned.
        if (!self || !_services.editor.isSaved())
            co_return;
    }
    StructurePrompts *prompts = _prompts.structure;
    const FindReplaceResult result = co_await prompts->findAndReplace(project);
    if (!self || !_services.session.isCurrentProject(project))
        co_return;
    if (result.changed) {
        // The editor shows the replaced text of the open item.
        _services.session.refreshProject();
        const std::optional<BookNode> node = _services.session.selectedNode();
        const std::optional<NodeVersion> version = _services.session.currentVersion();
        // An item without a current version loads as empty text; with nothing selected the editor
        // is left alone.
        if (node)
            _services.editor.load(node->title, version ? version->content : QString());
    }
    // Goes to the item the dialog named, if there is one, and skips the navigation when that item
    // is already selected. This happens even when no text was replaced.
    if (result.nodeId && result.nodeId != _services.session.selectedNodeId())
        co_await _window.selectNode(*result.nodeId, true);
}

} // namespace zembra
