#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "data/records/search_records.h"
#include "data/store/project_context.h"
#include "session/project_repositories.h"
#include "session/structure_drop.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

// How long a write of the window's book waits for another program reading
// it (see ProjectContext::setWriteBusyWait): about a frame while the window
// lives, so that the interface never sleeps on the book's lock, and in the
// flush of a program that ends, a bounded while before the words go into a
// recovery copy.
inline constexpr std::chrono::milliseconds kWindowWriteBusyWait{15};
inline constexpr std::chrono::milliseconds kEndWriteBusyWait{5000};

class ProjectDatabase;

// Owns everything the screens know about the open project: the database and
// its path, metadata, nodes, the selection with its versions, comments and
// linked planning items, and the last quick-search hits. Screens read it again
// on `changed()`; the lists hold immutable records and are swapped as a whole
// on reload.
//
// The database is shared so that a caller that remembers it across a wait can
// compare instances safely: the remembered pointer keeps its instance alive,
// so a newly opened project can never be mistaken for it. A project opened
// again is another instance and counts as another project.
//
// The data layer is synchronous, so every operation here is a plain call.
// "Guarded" operations raise StateError("No project is open.") without a
// project; errors of the database reach the caller unchanged.
class ProjectSessionController : public QObject
{
    Q_OBJECT

public:
    explicit ProjectSessionController(QObject *parent = nullptr);
    // Closes the open project without notifying anyone.
    ~ProjectSessionController() override;

    // ---- state ----
    const std::shared_ptr<ProjectDatabase> &database() const { return _database; }
    bool hasProject() const { return _database != nullptr; }
    // The open project as its file, and under the interface of one area;
    // none without one.
    std::shared_ptr<ProjectFileRepository> project() const;
    template<typename Repository>
    std::shared_ptr<Repository> repository() const
    {
        return projectRepository<Repository>(project());
    }
    // True when the given handle (under any interface) is of the instance
    // open now.
    template<typename Project>
    bool isCurrentProject(const std::shared_ptr<Project> &project) const
    {
        return sameProject(project, _database);
    }
    const std::optional<QString> &projectPath() const { return _projectPath; }
    const std::optional<ProjectMetadata> &metadata() const { return _metadata; }
    // Every node outside the trash, as listNodes gives them.
    const std::vector<BookNode> &nodes() const { return _nodes; }
    std::optional<qint64> selectedNodeId() const { return _selectedNodeId; }
    std::optional<qint64> currentVersionId() const { return _currentVersionId; }
    // The selected node's versions, current first.
    const std::vector<NodeVersion> &versions() const { return _versions; }
    // The comments of the current version.
    const std::vector<VersionComment> &comments() const { return _comments; }
    const std::vector<PlanningItem> &linkedPlanningItems() const { return _linkedPlanningItems; }
    const std::vector<SearchHit> &searchHits() const { return _searchHits; }

    std::optional<BookNode> selectedNode() const;
    std::optional<NodeVersion> currentVersion() const;
    bool currentVersionLocked() const;
    const BookNode *findNode(qint64 nodeId) const;

    // ---- project ----
    // Puts the project into the session: reads its metadata and nodes (a
    // failure leaves the session as it was), clears the selection and the
    // search, notifies, and only then closes the previous instance (never the
    // same instance handed in again). The book that closes, here or in
    // close(), has its file looked at first, as a save would look at it.
    void open(std::shared_ptr<ProjectDatabase> database, const QString &projectPath);
    void close();
    // The last resort of an ending program whose book can no longer be
    // written: the open book, as its connection reads it, is written to a
    // new file at copyPath, which every later write of the same instance
    // goes to. Throws when the copy cannot be written.
    void continueInCopy(const QString &copyPath);
    // How long a write of the open book waits for another program reading
    // it (ProjectContext::setWriteBusyWait): a frame while the window lives,
    // longer in the flush of a program that ends. Nothing without a book.
    void setWriteBusyWait(std::chrono::milliseconds wait);
    // Another connection (another program's, a job's) holds the open book's
    // file locked now, so a write waits for it. False without a book.
    bool bookLockedByAnotherConnection() const;
    // Looks at the open book's file as a save does, without saving: a file
    // renamed or moved is followed, one deleted or sent to the Trash is
    // written back where it was (projectFileChanged tells either). Throws
    // ProjectFileLostException where it cannot be written back. Nothing
    // without a book.
    void checkProjectFile();
    // The file the open book follows, to look at from any thread whether
    // it is still at its path; none without a book or a followed file.
    std::optional<OpenedFileIdentity> projectFileIdentity() const;

    // ---- selection ----
    // Selects a node; a node other than a folder is given an empty "Draft 1"
    // when it has no version. StateError for an id not in the node list.
    void selectNode(qint64 nodeId);
    void clearSelection();

    // ---- reloads ----
    void refreshProject(bool clearSelection = false);
    void refreshNodes();
    void refreshAfterSave();
    void refreshPlanningItems();
    void search(const QString &query);

    // ---- notifications ----
    // While a hold lasts, the session changes what it holds as usual but
    // tells no one; when the last hold ends, the signals of every part that
    // changed meanwhile (projectReplaced() first, when the project was
    // replaced) follow on a later turn of the event loop. The flush of the
    // window's unsaved text and the window's end run under a hold, so that no
    // screen is rebuilt under them (the window may be being destroyed).
    // Holds nest.
    void holdNotifications();
    void releaseNotifications();
    bool notificationsHeld() const { return _holds > 0; }

    // ---- structure ----
    qint64 createNodeWithDraft(std::optional<qint64> parentId, const QString &title, BookNodeType type); // guarded
    bool updateNodeStatus(qint64 nodeId, BookNodeStatus status);
    // Answers the node that now comes first in reading order, if any is left.
    std::optional<qint64> trashNode(qint64 nodeId); // guarded
    bool toggleSelectedNodePageBreak();
    bool toggleSelectedNodeTitleExport();
    bool toggleSelectedNodeExport();
    StructureMoveOutcome moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone);

    // ---- versions ----
    // Labels the new version "<prefix> <count + 1>" and makes it current.
    qint64 createVersionFromContent(const QString &changeNote, const QString &content, const QString &labelPrefix,
                                    VersionSource source = VersionSource::manual); // guarded
    // False (and nothing done) while the node has one version or none.
    bool deleteVersion(qint64 versionId);
    qint64 duplicateVersion(qint64 versionId);                 // guarded
    void renameVersion(const QString &label, qint64 versionId); // guarded
    void selectVersion(qint64 versionId);
    void setVersionLocked(bool locked, qint64 versionId); // guarded

    // ---- comments of the current version ----
    qint64 addVersionComment(const QString &body, const std::optional<QString> &anchorText = std::nullopt,
                             std::optional<qint64> anchorStart = std::nullopt,
                             std::optional<qint64> anchorEnd = std::nullopt); // guarded
    void updateVersionCommentBody(const QString &body, qint64 commentId);   // guarded
    void setVersionCommentResolved(qint64 commentId, bool resolved);        // guarded
    void deleteVersionComment(qint64 commentId);                            // guarded

signals:
    // After every change of what the session holds, following the specific
    // signals below that name what changed.
    void changed();
    // The book's title, mood or language.
    void metadataChanged();
    // The node list.
    void nodesChanged();
    // Which node is selected (a node that stays selected after a reload does
    // not count).
    void selectionChanged();
    // The selected node's versions or which of them is current.
    void versionsChanged();
    // The comments of the current version.
    void commentsChanged();
    // The planning items linked to the selected node.
    void planningLinksChanged();
    void searchHitsChanged();
    // The open project was swapped (open, close) or reloaded from scratch
    // (a refresh that clears the selection, as after a restore). Emitted in
    // the same step, before `changed()`, so that the editing session can drop
    // a draft that belongs to the project that was there before.
    void projectReplaced();
    // The open book's file was renamed or moved (the project path follows
    // it), or deleted or sent to the Trash and written back at its path.
    // Emitted at once, in the middle of the store operation that found it:
    // a listener changes no screen from it directly.
    void projectFileChanged(const zembra::ProjectFileChange &change);

private:
    enum Part {
        metadataPart = 1,
        nodesPart = 2,
        selectionPart = 4,
        versionsPart = 8,
        commentsPart = 16,
        planningLinksPart = 32,
        searchHitsPart = 64,
        everything = 127,
    };
    // Emits the specific signal of every part named, then changed().
    void notify(int parts);
    // Emits projectReplaced(), or keeps it for the end of a hold.
    void announceReplaced();
    ProjectDatabase &requireDatabase() const;
    void followFileOf(const std::shared_ptr<ProjectDatabase> &database);
    void takeFileChange(const ProjectFileChange &change);
    void lookAtFileBeforeClosing();
    void clearSelectionState();
    // The versions, the current one and its comments, and (unless a save
    // that cannot change them is reloading) the planning links.
    void loadCurrentVersion(qint64 nodeId, bool withPlanningLinks = true);
    void reloadNodes();
    void reloadComments(qint64 versionId);
    void reloadSelectedVersionData();
    bool toggleSelectedFlag(int flag);

    std::shared_ptr<ProjectDatabase> _database;
    std::optional<QString> _projectPath;
    std::optional<ProjectMetadata> _metadata;
    std::vector<BookNode> _nodes;
    std::optional<qint64> _selectedNodeId;
    std::optional<qint64> _currentVersionId;
    std::vector<NodeVersion> _versions;
    std::vector<VersionComment> _comments;
    std::vector<PlanningItem> _linkedPlanningItems;
    std::vector<SearchHit> _searchHits;
    int _holds = 0;
    // The parts changed under the hold, and whether the project was
    // replaced, told once it ends.
    int _heldParts = 0;
    bool _heldReplaced = false;
};

} // namespace zembra
