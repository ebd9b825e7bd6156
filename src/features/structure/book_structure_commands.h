#pragma once

#include "data/records/records.h"
#include "session/structure_drop.h"
#include "session/workspace_navigation_commands.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class ProjectSessionController;

enum class BookStructureCommandStatus { completed, unchanged, unavailable, cancelled, wouldCreateCycle, stale, failed };

struct BookStructureCommandResult
{
    BookStructureCommandStatus status = BookStructureCommandStatus::unavailable;
    // The selection made by createNode or trashSelectedNode (completed only).
    std::optional<WorkspaceNavigationResult> navigation;
    // The target of a completed drop inside it, which the tree expands.
    std::optional<qint64> targetNodeId;
    std::optional<QString> error; // only with failed
};

enum class BookStructureFlag { includeInExport, includeTitleInExport, startOnNewPage };

// The answer of the new-item dialog.
struct NodeDraft
{
    QString title;
    BookNodeType type = BookNodeType::chapter;
};

// The title the new-item dialog proposes for a node type.
QString defaultNodeTitle(BookNodeType type);

// The commands behind the structure tree. Every command catches the errors of
// the session and the store and reports them as failed; after a dialog it
// checks that the project (and the selected item it depends on) is still the
// one it started with, and answers stale otherwise.
class BookStructureCommands
{
public:
    using ConfirmStep = std::function<QCoro::Task<bool>()>;
    using DraftStep = std::function<QCoro::Task<std::optional<NodeDraft>>(QString initialTitle, BookNodeType initialType)>;
    using TrashConfirmStep = std::function<QCoro::Task<bool>(BookNode node)>;

    BookStructureCommands(ProjectSessionController &session, WorkspaceNavigationCommands &navigation);

    // A new item at the top level, or as the last child of the selected item.
    QCoro::Task<BookStructureCommandResult> createNode(bool asChild, ConfirmStep confirmLeave, DraftStep askDraft);
    // The selected item and its subtree go to the trash; no leave check runs.
    QCoro::Task<BookStructureCommandResult> trashSelectedNode(TrashConfirmStep confirm);
    BookStructureCommandResult toggleFlag(BookStructureFlag flag);
    BookStructureCommandResult updateNodeStatus(qint64 nodeId, BookNodeStatus status);
    BookStructureCommandResult moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone);

private:
    ProjectSessionController &_session;
    WorkspaceNavigationCommands &_navigation;
};

} // namespace zembra
