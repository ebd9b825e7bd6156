/*
 * Turns requests to move through a book into selections on the session, and answers each with a
 * status plus the node and version that are selected afterwards. Reading order is the flattened
 * node list, rebuilt from the session on each request, so positions are worked out and not stored.
 * A step by offset finds its neighbour, saves first if needed, and then goes through the same
 * selection path as a direct choice, with the confirmation skipped. Both asynchronous paths
 * remember the project before they wait and compare it afterwards, because the session can change
 * while they are suspended.
 */
#include "session/workspace_navigation_commands.h"

#include "data/store/project_database.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/error_text.h"
#include "session/project_session_controller.h"
#include "session/reading_order.h"

namespace zembra {

namespace {

// Answers -1 both for no id and for an id that is not in the list, so callers need a single test
// for "no position".
int indexOf(const std::vector<BookNode> &ordered, std::optional<qint64> nodeId)
{
    if (!nodeId)
        return -1;
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].id == *nodeId)
            return int(i);
    }
    return -1;
}

} // namespace

WorkspaceNavigationCommands::WorkspaceNavigationCommands(ProjectSessionController &session)
    : _session(session)
{
}

std::vector<BookNode> WorkspaceNavigationCommands::orderedNodes() const
{
    // Built anew on each call: an index from one list may not fit another taken after the
    // session's nodes changed.
    return flattenBookNodes(_session.nodes());
}

std::optional<qint64> WorkspaceNavigationCommands::firstNodeId() const
{
    const auto ordered = orderedNodes();
    if (ordered.empty())
        return std::nullopt;
    return ordered.front().id;
}

std::optional<qint64> WorkspaceNavigationCommands::firstNodeWithTextId() const
{
    if (!_session.hasProject())
        return std::nullopt;
    for (const BookNode &node : orderedNodes()) {
        // A folder is passed over before its version is asked for; the other nodes cost one
        // database lookup each until the first text is found.
        if (node.nodeType == BookNodeType::folder)
            continue;
        const std::optional<NodeVersion> version = _session.database()->getCurrentVersion(node.id);
        if (version && !ecma::isBlank(version->content))
            return node.id;
    }
    return std::nullopt;
}

int WorkspaceNavigationCommands::selectedNodeIndex() const
{
    return indexOf(orderedNodes(), _session.selectedNodeId());
}

bool WorkspaceNavigationCommands::canGoPrevious() const
{
    // Above 0 rules out both the first node and the -1 of no selection.
    return selectedNodeIndex() > 0;
}

bool WorkspaceNavigationCommands::canGoNext() const
{
    const int index = selectedNodeIndex();
    // The size becomes an int before 1 is taken off, so an empty list gives -1 and not a huge
    // unsigned number. With 3 nodes, index 1 may go on (1 < 2) and index 2 may not.
    return index >= 0 && index < int(orderedNodes().size()) - 1;
}

WorkspaceNavigationResult WorkspaceNavigationCommands::currentResult() const
{
    const auto node = _session.selectedNode();
    if (!node)
        return {WorkspaceNavigationStatus::unavailable, std::nullopt, std::nullopt};
    // A folder is complete without a version; for any other node a missing version makes the whole
    // result unavailable.
    if (node->nodeType == BookNodeType::folder)
        return {WorkspaceNavigationStatus::completed, node, std::nullopt};
    auto version = _session.currentVersion();
    if (!version)
        return {WorkspaceNavigationStatus::unavailable, std::nullopt, std::nullopt};
    return {WorkspaceNavigationStatus::completed, node, std::move(version)};
}

WorkspaceNavigationResult WorkspaceNavigationCommands::openProject(std::shared_ptr<ProjectDatabase> database,
                                                                   const QString &projectPath)
{
    // The session must hold the new project first, since firstNodeId() reads the session's nodes.
    _session.open(std::move(database), projectPath);
    const auto first = firstNodeId();
    if (!first) {
        _session.clearSelection();
        return {WorkspaceNavigationStatus::completed, std::nullopt, std::nullopt};
    }
    _session.selectNode(*first);
    return currentResult();
}

QCoro::Task<WorkspaceNavigationResult> WorkspaceNavigationCommands::selectNode(std::optional<qint64> nodeId,
                                                                                AsyncDecision confirmLeave,
                                                                                bool skipConfirmation)
{
    // Clearing the selection returns here, before confirmLeave is ever asked.
    if (!_session.hasProject() || !nodeId) {
        _session.clearSelection();
        co_return WorkspaceNavigationResult{WorkspaceNavigationStatus::completed, std::nullopt, std::nullopt};
    }
    // Tested before the confirmation, so choosing the selected node again asks the user nothing.
    if (_session.selectedNodeId() == nodeId) {
        auto result = currentResult();
        result.status = WorkspaceNavigationStatus::unchanged;
        co_return result;
    }
    if (!skipConfirmation) {
        const auto project = _session.database();
        // Starts as a refusal: a missing confirmLeave, or one that throws, ends as cancelled and
        // the selection stays.
        bool mayLeave = false;
        try {
            if (confirmLeave)
                mayLeave = co_await confirmLeave();
        } catch (...) {
            mayLeave = false;
        }
        if (!mayLeave)
            co_return WorkspaceNavigationResult{WorkspaceNavigationStatus::cancelled, std::nullopt, std::nullopt};
        // The id belongs to the project that was open when it was asked for.
        if (!_session.isCurrentProject(project))
            co_return WorkspaceNavigationResult{WorkspaceNavigationStatus::cancelled, std::nullopt, std::nullopt};
    }
    // The error is turned into a result inside the handler, the only place where the exception in
    // flight can still be read.
    try {
        _session.selectNode(*nodeId);
    } catch (...) {
        co_return WorkspaceNavigationResult{WorkspaceNavigationStatus::unavailable, std::nullopt, std::nullopt,
                                            currentErrorText(), std::current_exception()};
    }
    co_return currentResult();
}

QCoro::Task<WorkspaceNavigationResult> WorkspaceNavigationCommands::selectAdjacent(int offset, bool editorSaved,
                                                                                    AsyncDecision save)
{
    const WorkspaceNavigationResult unavailable{WorkspaceNavigationStatus::unavailable, std::nullopt, std::nullopt};
    const auto ordered = orderedNodes();
    const int index = indexOf(ordered, _session.selectedNodeId());
    // An impossible step is turned down before anything is saved. With 5 nodes and index 4, an
    // offset of 1 gives 5, which is past the end.
    if (offset == 0 || index < 0 || index + offset < 0 || index + offset >= int(ordered.size()))
        co_return unavailable;

    if (!editorSaved) {
        // Both are noted before the save suspends this coroutine, to be compared with the session
        // once it resumes.
        const auto project = _session.database();
        const auto startNode = _session.selectedNodeId();
        // As with the confirmation, a missing or throwing save counts as a no, and the step ends
        // as saveFailed.
        bool saved = false;
        try {
            if (save)
                saved = co_await save();
        } catch (...) {
            saved = false;
        }
        if (!saved)
            co_return WorkspaceNavigationResult{WorkspaceNavigationStatus::saveFailed, std::nullopt, std::nullopt};
        // Another project or another section was chosen while saving: this
        // step no longer applies.
        if (!_session.isCurrentProject(project) || _session.selectedNodeId() != startNode)
            co_return WorkspaceNavigationResult{WorkspaceNavigationStatus::cancelled, std::nullopt, std::nullopt};
    }

    // The save reloads the node list; the neighbour is taken from the list
    // as it is now, and one that vanished is simply not there.
    const auto now = orderedNodes();
    const int from = indexOf(now, _session.selectedNodeId());
    const int to = from + offset;
    // The test of from is needed by itself: a selected node that is gone gives -1, and an offset
    // of 1 would turn that into 0, a valid index.
    if (from < 0 || to < 0 || to >= int(now.size()))
        co_return unavailable;
    const std::optional<qint64> target = now[size_t(to)].id;
    // An empty decision would count as a refusal in selectNode(), but skipConfirmation keeps it
    // from being consulted.
    const AsyncDecision noQuestion;
    const WorkspaceNavigationResult selected = co_await selectNode(target, noQuestion, true);
    co_return selected;
}

} // namespace zembra
