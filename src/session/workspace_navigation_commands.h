#pragma once

#include "data/records/records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <exception>
#include <optional>
#include <vector>

namespace zembra {

class ProjectDatabase;
class ProjectSessionController;

enum class WorkspaceNavigationStatus {
    completed,   // the requested node (or none) is now selected; the editor shows it
    unchanged,   // the node was already selected
    cancelled,   // the user declined to leave unsaved changes, or the project changed meanwhile
    unavailable, // no such step, or the node or its version could not be loaded
    saveFailed,  // the current section could not be saved before stepping
};

// The outcome of a selection change: the selected node after it and that
// node's current version (none for a folder).
struct WorkspaceNavigationResult
{
    WorkspaceNavigationStatus status = WorkspaceNavigationStatus::unavailable;
    std::optional<BookNode> node;
    std::optional<NodeVersion> version;
    // Why a selection could not be made (unavailable only), for the log.
    std::optional<QString> error;
    // The same error as caught, for the window to word it.
    std::exception_ptr failure;
};

// An asynchronous yes/no step the caller supplies: the leave-unsaved
// confirmation, or the save before a step (yes when the editor is saved).
using AsyncDecision = std::function<QCoro::Task<bool>()>;

// Moves the session's selection in reading order. Holds nothing but the
// session; everything it answers is derived from the session when asked.
// Selecting and stepping never raise: an id that is not in the node list or
// a database error answers unavailable with the error, which the window shows
// as a version that could not be loaded. Opening a project raises the
// session's errors, so that the library coordinator can report them.
class WorkspaceNavigationCommands
{
public:
    explicit WorkspaceNavigationCommands(ProjectSessionController &session);

    std::vector<BookNode> orderedNodes() const;
    std::optional<qint64> firstNodeId() const;
    // The first node in reading order whose current version holds text.
    std::optional<qint64> firstNodeWithTextId() const;
    // The selected node's index in reading order, or -1.
    int selectedNodeIndex() const;
    bool canGoPrevious() const;
    bool canGoNext() const;

    // Hands the project to the session and selects its first node.
    WorkspaceNavigationResult openProject(std::shared_ptr<ProjectDatabase> database, const QString &projectPath);

    // Selects a node (none clears the selection). Unless skipConfirmation is
    // set, the leave-unsaved confirmation is awaited first; a project that
    // was replaced while it was asked answers cancelled.
    QCoro::Task<WorkspaceNavigationResult> selectNode(std::optional<qint64> nodeId, AsyncDecision confirmLeave,
                                                      bool skipConfirmation = false);

    // Steps by offset in reading order, saving first when the editor holds
    // unsaved changes. The target is worked out again after the save: a
    // selection or project that changed meanwhile answers cancelled, a
    // neighbour that is gone answers unavailable.
    QCoro::Task<WorkspaceNavigationResult> selectAdjacent(int offset, bool editorSaved, AsyncDecision save);

private:
    WorkspaceNavigationResult currentResult() const;

    ProjectSessionController &_session;
};

} // namespace zembra
