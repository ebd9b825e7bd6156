/*
 * Carries out edits of the structure tree through the session and turns each outcome into a
 * status, with exceptions thrown inside the try blocks becoming failed results. Creating and
 * trashing are coroutines that take their dialogs as callbacks: they note the project store and
 * selection, wait for the answers, compare both again, and only then write and move the selection.
 * Flag, status and drop changes wait for nothing, so they go straight to the session after a check
 * that a project is open.
 */
#include "features/structure/book_structure_commands.h"

#include "data/store/repositories/project_structure_repository.h"
#include "data/util/ecma_whitespace.h"
#include "l10n/error_words.h"
#include "session/project_session_controller.h"

namespace zembra {

namespace {

// Builds a result that carries no navigation, target or error, for outcomes where the status alone
// says enough.
BookStructureCommandResult status(BookStructureCommandStatus value)
{
    return {value, std::nullopt, std::nullopt, std::nullopt};
}

// Called only from the catch (...) handlers below, while the exception is still being handled, so
// the words can describe that error.
BookStructureCommandResult failure()
{
    return {BookStructureCommandStatus::failed, std::nullopt, std::nullopt, currentErrorWords().translated()};
}

// A selection after the change that failed with an error fails the command.
BookStructureCommandResult afterSelection(WorkspaceNavigationResult navigation)
{
    // By now the session has already created or trashed the item, so failed here means that the
    // selection did not follow, not that the tree is unchanged.
    if (navigation.error)
        return {BookStructureCommandStatus::failed, std::nullopt, std::nullopt, navigation.error};
    return {BookStructureCommandStatus::completed, std::move(navigation), std::nullopt, std::nullopt};
}

} // namespace

QString defaultNodeTitle(BookNodeType type)
{
    // There is no default case, so a compiler that checks switches over enums can point out a type
    // added without a title. The empty string after the switch covers values outside the listed
    // ones.
    switch (type) {
    case BookNodeType::book: return QStringLiteral("New book");
    case BookNodeType::folder: return QStringLiteral("New folder");
    case BookNodeType::part: return QStringLiteral("New part");
    case BookNodeType::introduction: return QStringLiteral("Introduction");
    case BookNodeType::authorNote: return QStringLiteral("Author's note");
    case BookNodeType::section: return QStringLiteral("New section");
    case BookNodeType::chapter: return QStringLiteral("New chapter");
    case BookNodeType::subchapter: return QStringLiteral("New subchapter");
    case BookNodeType::scene: return QStringLiteral("New scene");
    case BookNodeType::note: return QStringLiteral("New note");
    case BookNodeType::appendix: return QStringLiteral("Appendix");
    }
    return QString();
}

BookStructureCommands::BookStructureCommands(ProjectSessionController &session, WorkspaceNavigationCommands &navigation)
    : _session(session)
    , _navigation(navigation)
{
}

QCoro::Task<BookStructureCommandResult> BookStructureCommands::createNode(bool asChild, ConfirmStep confirmLeave,
                                                                          DraftStep askDraft)
{
    const auto database = _session.repository<ProjectStructureRepository>();
    // Read before the first co_await, because this is the value the stale check compares with
    // later. A top-level item keeps it empty and does not depend on the selection.
    const std::optional<qint64> parentId = asChild ? _session.selectedNodeId() : std::nullopt;
    if (!database || (asChild && !parentId))
        co_return status(BookStructureCommandStatus::unavailable);
    try {
        bool mayLeave = false;
        // A missing callback leaves mayLeave false, so the command ends as cancelled rather than
        // skipping the question.
        if (confirmLeave)
            mayLeave = co_await confirmLeave();
        if (!mayLeave)
            co_return status(BookStructureCommandStatus::cancelled);
        const BookNodeType initialType = asChild ? BookNodeType::subchapter : BookNodeType::chapter;
        std::optional<NodeDraft> draft;
        if (askDraft) {
            const QString suggested = defaultNodeTitle(initialType);
            draft = co_await askDraft(suggested, initialType);
        }
        // A title of nothing but spaces trims to empty and counts as cancelled, the same as a
        // dialog closed without a draft.
        const QString title = draft ? ecma::trim(draft->title) : QString();
        if (!draft || title.isEmpty())
            co_return status(BookStructureCommandStatus::cancelled);
        // The user can switch project or selection while the coroutine is suspended. Without this
        // check the new item could land in another book or under a parent that is no longer
        // selected.
        if (!_session.isCurrentProject(database) || (asChild && _session.selectedNodeId() != parentId))
            co_return status(BookStructureCommandStatus::stale);

        // The type comes from the draft and not from initialType, which was just the dialog's
        // starting proposal.
        const qint64 id = _session.createNodeWithDraft(parentId, title, draft->type);
        // The leave check already ran before the dialog.
        const AsyncDecision noQuestion;
        const WorkspaceNavigationResult selected = co_await _navigation.selectNode(id, noQuestion, true);
        co_return afterSelection(selected);
    } catch (...) {
        co_return failure();
    }
}

QCoro::Task<BookStructureCommandResult> BookStructureCommands::trashSelectedNode(TrashConfirmStep confirm)
{
    const auto database = _session.repository<ProjectStructureRepository>();
    // Taken before the question, so the dialog, the stale check and the trashing all refer to the
    // same item.
    const auto node = _session.selectedNode();
    if (!database || !node)
        co_return status(BookStructureCommandStatus::unavailable);
    try {
        bool confirmed = false;
        // As with createNode, a missing callback means no confirmation and therefore no change.
        if (confirm)
            confirmed = co_await confirm(*node);
        if (!confirmed)
            co_return status(BookStructureCommandStatus::cancelled);
        if (!_session.isCurrentProject(database) || _session.selectedNodeId() != node->id)
            co_return status(BookStructureCommandStatus::stale);
        // The session answers with the item to select next. It can be empty, and it is handed on
        // to selectNode as it is.
        const std::optional<qint64> next = _session.trashNode(node->id);
        const AsyncDecision noQuestion;
        const WorkspaceNavigationResult selected = co_await _navigation.selectNode(next, noQuestion, true);
        co_return afterSelection(selected);
    } catch (...) {
        co_return failure();
    }
}

BookStructureCommandResult BookStructureCommands::toggleFlag(BookStructureFlag flag)
{
    if (!_session.hasProject() || !_session.selectedNodeId())
        return status(BookStructureCommandStatus::unavailable);
    try {
        // Stays false if no case matches, which reports unchanged.
        bool changed = false;
        switch (flag) {
        case BookStructureFlag::includeInExport:
            changed = _session.toggleSelectedNodeExport();
            break;
        case BookStructureFlag::includeTitleInExport:
            changed = _session.toggleSelectedNodeTitleExport();
            break;
        case BookStructureFlag::startOnNewPage:
            changed = _session.toggleSelectedNodePageBreak();
            break;
        }
        return status(changed ? BookStructureCommandStatus::completed : BookStructureCommandStatus::unchanged);
    } catch (...) {
        return failure();
    }
}

BookStructureCommandResult BookStructureCommands::updateNodeStatus(qint64 nodeId, BookNodeStatus nodeStatus)
{
    if (!_session.hasProject())
        return status(BookStructureCommandStatus::unavailable);
    try {
        return status(_session.updateNodeStatus(nodeId, nodeStatus) ? BookStructureCommandStatus::completed
                                                                    : BookStructureCommandStatus::unchanged);
    } catch (...) {
        return failure();
    }
}

BookStructureCommandResult BookStructureCommands::moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId,
                                                                 StructureDropZone zone)
{
    if (!_session.hasProject())
        return status(BookStructureCommandStatus::unavailable);
    try {
        // A refused or pointless move returns from inside the switch; just the moved outcome
        // reaches the completed result below.
        switch (_session.moveNodeByDrop(draggedNodeId, targetNodeId, zone)) {
        case StructureMoveOutcome::wouldCreateCycle:
            return status(BookStructureCommandStatus::wouldCreateCycle);
        case StructureMoveOutcome::unchanged:
            return status(BookStructureCommandStatus::unchanged);
        case StructureMoveOutcome::moved:
            break;
        }
        // Dropping item 7 inside item 3 returns 3 as the target to expand. With another zone the
        // item does not go into the target, so the field stays empty.
        return {BookStructureCommandStatus::completed, std::nullopt,
                zone == StructureDropZone::inside ? std::optional<qint64>(targetNodeId) : std::nullopt, std::nullopt};
    } catch (...) {
        return failure();
    }
}

} // namespace zembra
