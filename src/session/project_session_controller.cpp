/*
 * Keeps the open project's metadata, node tree, selection, versions, comments, planning links and
 * search hits in memory, and tells listeners by signals when they change. An edit goes to the
 * ProjectDatabase first; the affected lists are then read back from it and announced through
 * notify as a bit mask of parts. The selected node and version are held as ids and looked up in
 * the loaded lists on demand. Notifications pass through a counted hold, which gathers them and
 * tells them together on a later turn of the event loop. Opening and closing look at the old file
 * first, switch the state, announce it, and close the old database last.
 */
#include "session/project_session_controller.h"

#include "data/store/project_database.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "session/reading_order.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zembra {

namespace {

// Handed to toggleSelectedFlag as a plain int; exportFlag has no case of its own there and is
// served by the default branch.
enum SelectedFlag { pageBreakFlag, titleExportFlag, exportFlag };

// Decides whether a node's versions, comments and planning links are loaded at all. Only folders
// go without, so a note has versions although toggleSelectedFlag refuses it.
bool hasVersions(BookNodeType type)
{
    return type != BookNodeType::folder;
}

} // namespace

ProjectSessionController::ProjectSessionController(QObject *parent)
    : QObject(parent)
{
}

// Closes the file without looking at it first and without any signal; close() is the way out that
// does both.
ProjectSessionController::~ProjectSessionController()
{
    if (_database)
        _database->close();
}

// Gives a copy, so the caller may keep it across a reload of _nodes, which findNode's pointer
// would not survive. Empty when nothing is selected or the id is not among the loaded nodes.
std::optional<BookNode> ProjectSessionController::selectedNode() const
{
    if (!_selectedNodeId)
        return std::nullopt;
    if (const BookNode *node = findNode(*_selectedNodeId))
        return *node;
    return std::nullopt;
}

// Looks the id up in _versions, so the answer is as fresh as the last load. An id that is not in
// the list gives an empty result, not an error.
std::optional<NodeVersion> ProjectSessionController::currentVersion() const
{
    if (!_currentVersionId)
        return std::nullopt;
    for (const NodeVersion &version : _versions) {
        if (version.id == *_currentVersionId)
            return version;
    }
    return std::nullopt;
}

// False also when there is no current version, so false alone does not mean that there is a
// version to write to.
bool ProjectSessionController::currentVersionLocked() const
{
    const std::optional<NodeVersion> version = currentVersion();
    return version && version->locked;
}

// The pointer points into _nodes and dies when that vector is replaced, as reloadNodes and
// refreshProject do. Look the node up again after a reload, or keep only its id. Null for an
// unknown id.
const BookNode *ProjectSessionController::findNode(qint64 nodeId) const
{
    for (const BookNode &node : _nodes) {
        if (node.id == nodeId)
            return &node;
    }
    return nullptr;
}

std::shared_ptr<ProjectFileRepository> ProjectSessionController::project() const
{
    return _database;
}

// Holds nest: each call needs its own releaseNotifications, and nothing is told before the last
// one. With two holds, a nodes change and a versions change stay gathered through the first
// release and go out as one notify after the second.
void ProjectSessionController::holdNotifications()
{
    ++_holds;
}

void ProjectSessionController::releaseNotifications()
{
    // The order of the tests matters: a release without a hold stops at zero before the decrement,
    // so the count cannot go negative. The decrement happens even when nothing was gathered.
    if (_holds == 0 || --_holds > 0 || (_heldParts == 0 && !_heldReplaced))
        return;
    // Emptied here and not in the timer, so that a hold begun before the timer fires gathers from
    // nothing and these parts are not told twice.
    const int parts = std::exchange(_heldParts, 0);
    const bool replaced = std::exchange(_heldReplaced, false);
    // Told on a later turn: the one that released the hold may still run
    // where no widget may change (the flush as the window goes). A session
    // gone by then has no one to tell.
    QTimer::singleShot(0, this, [this, parts, replaced]() {
        // Replacement goes before the parts, the order open and close use. Both calls test the
        // hold again, so if a new hold is in force by this turn they are gathered once more
        // instead of emitted.
        if (replaced)
            announceReplaced();
        if (parts != 0)
            notify(parts);
    });
}

void ProjectSessionController::announceReplaced()
{
    if (_holds > 0)
        _heldReplaced = true;
    else
        emit projectReplaced();
}

// Turns the bit mask into signals in a fixed order, with changed() once at the end whatever the
// parts were. Change the state before calling this, since slots connected directly run inside it.
// The hold is tested only on entry: one begun by a slot does not stop the remaining signals of
// this call.
void ProjectSessionController::notify(int parts)
{
    if (_holds > 0) {
        _heldParts |= parts;
        return;
    }
    if (parts & metadataPart)
        emit metadataChanged();
    if (parts & nodesPart)
        emit nodesChanged();
    if (parts & selectionPart)
        emit selectionChanged();
    if (parts & versionsPart)
        emit versionsChanged();
    if (parts & commentsPart)
        emit commentsChanged();
    if (parts & planningLinksPart)
        emit planningLinksChanged();
    if (parts & searchHitsPart)
        emit searchHitsChanged();
    emit changed();
}

// For operations that cannot do anything sensible without a project: they throw here before
// touching any state. Those that may be called idly test _database themselves and return quietly.
ProjectDatabase &ProjectSessionController::requireDatabase() const
{
    if (!_database)
        throw StateError(QStringLiteral("No project is open."));
    return *_database;
}

// ---- project ----

void ProjectSessionController::open(std::shared_ptr<ProjectDatabase> database, const QString &projectPath)
{
    if (!database)
        throw ArgumentError(QStringLiteral("No project is open."));
    // Read first: a file that cannot be read leaves the session as it was.
    auto metadata = database->getMetadata();
    auto nodes = database->listNodes();

    // Opening the database that is already held does not count as closing it, so its file is not
    // looked at here and it is not closed at the end.
    if (_database != database)
        lookAtFileBeforeClosing();
    // Keeps the old database alive, and still open, while the signals below run.
    std::shared_ptr<ProjectDatabase> previous = std::move(_database);
    _database = std::move(database);
    _projectPath = projectPath;
    followFileOf(_database);
    _metadata = std::move(metadata);
    _nodes = std::move(nodes);
    // Node and version ids belong to one file; carried over, they could match unrelated rows of
    // the new one.
    clearSelectionState();
    _searchHits.clear();
    announceReplaced();
    notify(everything);
    // Close the old file only after every screen has switched to the new one.
    if (previous && previous != _database) {
        // The listener goes first, so that closing the old file cannot report a change to this
        // session any more.
        previous->setFileChangeListener({});
        previous->close();
    }
}

// Makes the session hear when the project's file changes. The database keeps the callback, so it
// captures the database weakly; a shared pointer there would make the database own itself and
// never be freed. The QPointer turns null once the session is destroyed.
void ProjectSessionController::followFileOf(const std::shared_ptr<ProjectDatabase> &database)
{
    const QPointer<ProjectSessionController> self(this);
    const std::weak_ptr<ProjectDatabase> followed = database;
    database->setFileChangeListener([self, followed](const ProjectFileChange &change) {
        // Only the database now held may change the session's path; a late report from one already
        // replaced is dropped.
        if (self && !followed.expired() && self->_database == followed.lock())
            self->takeFileChange(change);
    });
}

void ProjectSessionController::takeFileChange(const ProjectFileChange &change)
{
    // Heard in the middle of a store operation: the path changes now, the
    // screens hear of it on a later turn.
    _projectPath = change.path;
    emit projectFileChanged(change);
    // Taking and releasing a hold around a single notify is how the signal is put off to a later
    // turn. Under an outer hold the release does not reach zero, and the part waits for that one
    // instead.
    holdNotifications();
    notify(metadataPart);
    releaseNotifications();
}

void ProjectSessionController::lookAtFileBeforeClosing()
{
    // As a save would: a book deleted or sent to the Trash while nothing
    // used it is written back before its connection, the last that reads
    // it, goes.
    try {
        // Runs while _database is still set, so a file change reported during the check passes the
        // test in followFileOf's listener and updates the path. A failure is only logged, because
        // it must not keep the project from being closed or replaced.
        checkProjectFile();
    } catch (const std::exception &error) {
        qWarning("The book's file could not be looked at before it closed: %s", error.what());
    }
}

void ProjectSessionController::close()
{
    // Has to come before _database is moved away: checkProjectFile does nothing without one.
    lookAtFileBeforeClosing();
    // Held here so that the database is closed only after the listeners have been told that there
    // is no project.
    std::shared_ptr<ProjectDatabase> previous = std::move(_database);
    _database.reset();
    _projectPath.reset();
    _metadata.reset();
    _nodes.clear();
    _searchHits.clear();
    clearSelectionState();
    announceReplaced();
    notify(everything);
    if (previous) {
        previous->setFileChangeListener({});
        previous->close();
    }
}

void ProjectSessionController::continueInCopy(const QString &copyPath)
{
    // Throws without a project. The path is taken over only once the database has made the switch,
    // so a failure leaves the old path standing.
    requireDatabase().continueInCopy(copyPath);
    _projectPath = copyPath;
    holdNotifications();
    notify(metadataPart);
    releaseNotifications();
}

void ProjectSessionController::setWriteBusyWait(std::chrono::milliseconds wait)
{
    if (_database)
        _database->setWriteBusyWait(wait);
}

// False without a project as well, since then there is no book to be locked.
bool ProjectSessionController::bookLockedByAnotherConnection() const
{
    return _database && _database->lockedByAnotherConnection();
}

void ProjectSessionController::checkProjectFile()
{
    if (_database)
        _database->checkFile();
}

std::optional<OpenedFileIdentity> ProjectSessionController::projectFileIdentity() const
{
    if (!_database)
        return std::nullopt;
    return _database->openedFileIdentity();
}

// ---- selection ----

void ProjectSessionController::clearSelectionState()
{
    // Resets the selection fields together, as versions, comments and links mean nothing without
    // their node. It emits nothing: the caller must notify the selection, versions, comments and
    // planning links parts.
    _selectedNodeId.reset();
    _currentVersionId.reset();
    _versions.clear();
    _comments.clear();
    _linkedPlanningItems.clear();
}

void ProjectSessionController::clearSelection()
{
    // Clearing an empty selection stays silent, so repeated calls do not make the listeners
    // refresh for nothing.
    if (!_selectedNodeId && !_currentVersionId && _versions.empty() && _comments.empty()
        && _linkedPlanningItems.empty())
        return;
    clearSelectionState();
    notify(selectionPart | versionsPart | commentsPart | planningLinksPart);
}

// Selecting can write: a node with versions that has no current one is given an empty first draft,
// unless the book is read-only. An unknown id throws and leaves the selection as it was; without a
// project the selection is cleared instead.
void ProjectSessionController::selectNode(qint64 nodeId)
{
    if (!_database) {
        clearSelection();
        return;
    }
    const BookNode *node = findNode(nodeId);
    if (!node)
        throw StateError(QStringLiteral("Node %1 was not found.").arg(nodeId));

    // A folder is selected with no version, comments or planning links. The old ones are cleared
    // first, or they would appear to belong to the folder.
    if (!hasVersions(node->nodeType)) {
        clearSelectionState();
        _selectedNodeId = nodeId;
        notify(selectionPart | versionsPart | commentsPart | planningLinksPart);
        return;
    }

    ProjectDatabase &db = *_database;
    auto current = db.getCurrentVersion(nodeId);
    if (!current && db.isReadOnly()) {
        // A section never written in a book this user may only read: no
        // first version can be made, and it is shown with none.
        auto linked = db.listPlanningItemsForNode(nodeId);
        clearSelectionState();
        _selectedNodeId = nodeId;
        _linkedPlanningItems = std::move(linked);
        notify(selectionPart | versionsPart | commentsPart | planningLinksPart);
        return;
    }
    if (!current) {
        db.createVersion(QString(), QStringLiteral("Draft 1"), nodeId);
        // Read back from the store, since the code below needs the version's record and not only
        // the fact that it was created.
        current = db.getCurrentVersion(nodeId);
    }
    if (!current)
        throw StateError(QStringLiteral("A current version could not be created for %1.").arg(nodeId));
    // Everything is read before anything is replaced, so a failure keeps the
    // previous selection.
    auto versions = db.listVersions(nodeId);
    auto comments = db.listVersionComments(current->id);
    auto linked = db.listPlanningItemsForNode(nodeId);

    // From here on there are only assignments and moves of what was read above, so the id and the
    // lists change together before anyone is told.
    _selectedNodeId = nodeId;
    _currentVersionId = current->id;
    _versions = std::move(versions);
    _comments = std::move(comments);
    _linkedPlanningItems = std::move(linked);
    notify(selectionPart | versionsPart | commentsPart | planningLinksPart);
}

// ---- reloads ----

void ProjectSessionController::loadCurrentVersion(qint64 nodeId, bool withPlanningLinks)
{
    // Each field is replaced as soon as its read completes.
    ProjectDatabase &db = *_database;
    // The current version is one of the node's versions: one read of the
    // texts serves both (a long section's text is the bulk of a reload).
    _versions = db.listVersions(nodeId);
    // The current version is the first one marked so in the store. Needs an open project, and
    // emits nothing; the callers notify.
    const auto current = std::find_if(_versions.begin(), _versions.end(),
                                      [](const NodeVersion &version) { return version.isCurrent; });
    // With no version marked current, as in an unwritten section of a read-only book, the id
    // becomes empty and the comments are emptied with it.
    _currentVersionId = current != _versions.end() ? std::optional<qint64>(current->id) : std::nullopt;
    _comments = _currentVersionId ? db.listVersionComments(*_currentVersionId) : std::vector<VersionComment>{};
    if (withPlanningLinks)
        _linkedPlanningItems = db.listPlanningItemsForNode(nodeId);
}

// The common last step of structural edits; the caller must have made sure that a project is open.
// If the selected node is no longer listed, for instance after it was trashed, the selection is
// cleared and announced in the same notify as the nodes. Pointers from findNode taken before this
// call are invalid after it.
void ProjectSessionController::reloadNodes()
{
    _nodes = _database->listNodes();
    int parts = nodesPart;
    if (_selectedNodeId && !findNode(*_selectedNodeId)) {
        clearSelectionState();
        parts |= selectionPart | versionsPart | commentsPart | planningLinksPart;
    }
    notify(parts);
}

void ProjectSessionController::reloadSelectedVersionData()
{
    if (!_selectedNodeId || !_database)
        return;
    const BookNode *node = findNode(*_selectedNodeId);
    // Only a node known to be a folder stops here; a selected id missing from _nodes still has its
    // versions read.
    if (node && !hasVersions(node->nodeType))
        return;
    loadCurrentVersion(*_selectedNodeId);
    notify(versionsPart | commentsPart | planningLinksPart);
}

void ProjectSessionController::reloadComments(qint64 versionId)
{
    // Reads for the version it was asked about and stores the result only if that version is still
    // the current one. The caller must have checked that a project is open.
    auto comments = _database->listVersionComments(versionId);
    // The selection moved on meanwhile: these comments are stale.
    if (_currentVersionId != versionId)
        return;
    _comments = std::move(comments);
    notify(commentsPart);
}

// Reads the whole project again. With clearSelection set, the contents count as a different
// project: the selection is dropped even if its node still exists, and projectReplaced is
// announced. Without it, the selection is kept as long as its node is listed.
void ProjectSessionController::refreshProject(bool clearSelection)
{
    if (!_database)
        return;
    ProjectDatabase &db = *_database;
    _metadata = db.getMetadata();
    _nodes = db.listNodes();
    // Looked up only after _nodes was replaced, so the pointer is into the new list.
    const BookNode *selected = _selectedNodeId ? findNode(*_selectedNodeId) : nullptr;
    int parts = metadataPart | nodesPart;
    if (clearSelection || (_selectedNodeId && !selected)) {
        clearSelectionState();
        parts |= selectionPart | versionsPart | commentsPart | planningLinksPart;
    } else if (selected) {
        // A selected folder has no version data to read again, so only metadata and nodes are
        // announced for it.
        if (hasVersions(selected->nodeType)) {
            loadCurrentVersion(selected->id);
            parts |= versionsPart | commentsPart | planningLinksPart;
        }
    }
    if (clearSelection)
        announceReplaced();
    notify(parts);
}

void ProjectSessionController::refreshNodes()
{
    if (!_database)
        return;
    reloadNodes();
}

void ProjectSessionController::refreshAfterSave()
{
    if (!_database || !_selectedNodeId)
        return;
    ProjectDatabase &db = *_database;
    // A save changes only the saved node (its title and time) and its
    // versions and comments, so only those are read again (the whole tree
    // when the node is not where it was); the metadata and the node's
    // planning links stay as they are.
    const std::optional<BookNode> saved = db.getNode(*_selectedNodeId);
    const auto held = std::find_if(_nodes.begin(), _nodes.end(),
                                   [&](const BookNode &node) { return node.id == *_selectedNodeId; });
    // Overwritten in place, which keeps the list's order and spares reading the tree. The whole
    // list is read when the store no longer gives the node or the session did not hold it.
    if (saved && held != _nodes.end())
        *held = *saved;
    else
        _nodes = db.listNodes();
    // Searched again, because the branch above may have replaced _nodes and left the earlier
    // iterator invalid.
    const BookNode *selected = findNode(*_selectedNodeId);
    if (!selected || hasVersions(selected->nodeType))
        loadCurrentVersion(*_selectedNodeId, false);
    notify(nodesPart | versionsPart | commentsPart);
}

// Links are read only for a selected node that has versions, the same rule selectNode follows for
// folders. Otherwise the list is emptied, and the part is announced even when no project is open.
void ProjectSessionController::refreshPlanningItems()
{
    const BookNode *selected = _database && _selectedNodeId ? findNode(*_selectedNodeId) : nullptr;
    if (selected && hasVersions(selected->nodeType))
        _linkedPlanningItems = _database->listPlanningItemsForNode(selected->id);
    else
        _linkedPlanningItems.clear();
    notify(planningLinksPart);
}

// The hits are a snapshot: later edits do not update them. They stay until the next search, or
// until a project is opened or closed.
void ProjectSessionController::search(const QString &query)
{
    if (_database)
        _searchHits = _database->searchCurrentVersions(query);
    else
        _searchHits.clear();
    notify(searchHitsPart);
}

// ---- structure ----

qint64 ProjectSessionController::createNodeWithDraft(std::optional<qint64> parentId, const QString &title,
                                                     BookNodeType type)
{
    ProjectDatabase &db = requireDatabase();
    // A new node starts as drafting, and one that can hold text gets an empty first draft at once,
    // so that a later selectNode finds a current version and need not create it. The new node is
    // not selected here; its id is returned for the caller to do so.
    CreateNodeOptions options;
    options.parentId = parentId;
    options.status = BookNodeStatus::drafting;
    const qint64 id = db.createNode(title, type, options);
    if (hasVersions(type))
        db.createVersion(QString(), QStringLiteral("Draft 1"), id);
    reloadNodes();
    return id;
}

bool ProjectSessionController::updateNodeStatus(qint64 nodeId, BookNodeStatus status)
{
    if (!_database)
        return false;
    const BookNode *node = findNode(nodeId);
    // An unknown node and a status already set both answer false, without a write or a signal.
    if (!node || node->status == status)
        return false;
    NodeChanges changes;
    changes.status = status;
    _database->updateNode(nodeId, changes);
    reloadNodes();
    return true;
}

std::optional<qint64> ProjectSessionController::trashNode(qint64 nodeId)
{
    ProjectDatabase &db = requireDatabase();
    db.trashNode(nodeId);
    reloadNodes();
    // The answer is a node the caller can turn to next: the first of the flattened tree that
    // remains, or nothing when the book has no nodes left. It is only returned; reloadNodes clears
    // the selection if the selected node went, and no new one is made.
    const auto ordered = flattenBookNodes(_nodes);
    if (ordered.empty())
        return std::nullopt;
    return ordered.front().id;
}

// Flips one flag of the selected node and tells whether anything was written. Folders and notes
// are refused, as is a call without a selection. The new value is the opposite of the session's
// copy, so _nodes has to be current for the toggle to go the right way.
bool ProjectSessionController::toggleSelectedFlag(int flag)
{
    if (!_database || !_selectedNodeId)
        return false;
    const BookNode *node = findNode(*_selectedNodeId);
    if (!node || node->nodeType == BookNodeType::folder || node->nodeType == BookNodeType::note)
        return false;
    const qint64 id = node->id;
    switch (flag) {
    case pageBreakFlag: {
        NodeChanges changes;
        changes.startOnNewPage = !node->startOnNewPage;
        _database->updateNode(id, changes);
        break;
    }
    case titleExportFlag: {
        NodeChanges changes;
        changes.includeTitleInExport = !node->includeTitleInExport;
        _database->updateNode(id, changes);
        break;
    }
    default:
        _database->setNodeIncludeInExport(!node->includeInExport, id);
        break;
    }
    reloadNodes();
    return true;
}

bool ProjectSessionController::toggleSelectedNodePageBreak()
{
    return toggleSelectedFlag(pageBreakFlag);
}

bool ProjectSessionController::toggleSelectedNodeTitleExport()
{
    return toggleSelectedFlag(titleExportFlag);
}

bool ProjectSessionController::toggleSelectedNodeExport()
{
    return toggleSelectedFlag(exportFlag);
}

// Works out the new parent and the complete order of its children from the session's copy of the
// tree, then writes both in one reorderNodes call. Dropping a node on itself, or an id that is not
// loaded, changes nothing; dropping it anywhere beside or into its own descendants is refused as a
// cycle.
StructureMoveOutcome ProjectSessionController::moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId,
                                                              StructureDropZone zone)
{
    if (!_database || draggedNodeId == targetNodeId)
        return StructureMoveOutcome::unchanged;

    // Walk up from the target's parent; meeting the dragged node means the
    // target lies inside the dragged subtree. The walk is bounded so that a
    // damaged file with a loop of parents cannot hang it.
    if (const BookNode *target = findNode(targetNodeId)) {
        std::optional<qint64> parent = target->parentId;
        // The bound cannot cut a sound tree short: among 5 nodes a target has at most 4 ancestors,
        // while the loop allows 6 steps.
        for (size_t steps = 0; parent && steps <= _nodes.size(); ++steps) {
            if (*parent == draggedNodeId)
                return StructureMoveOutcome::wouldCreateCycle;
            const BookNode *up = findNode(*parent);
            parent = up ? up->parentId : std::nullopt;
        }
    }

    const BookNode *dragged = findNode(draggedNodeId);
    const BookNode *target = findNode(targetNodeId);
    if (!dragged || !target)
        return StructureMoveOutcome::unchanged;

    // Inside makes the target the parent; before and after place the node beside it, under the
    // target's own parent, which is empty at the top level.
    const std::optional<qint64> newParent =
        zone == StructureDropZone::inside ? std::optional<qint64>(target->id) : target->parentId;
    std::vector<const BookNode *> siblings;
    for (const BookNode &node : _nodes) {
        // The dragged node is left out even when it stays under the same parent. The index below
        // therefore counts positions without it and needs no correction for the gap it leaves.
        if (node.id != draggedNodeId && node.parentId == newParent)
            siblings.push_back(&node);
    }
    std::stable_sort(siblings.begin(), siblings.end(), [](const BookNode *a, const BookNode *b) {
        // Equal positions fall back to the id, so the order is the same each time.
        return a->position != b->position ? a->position < b->position : a->id < b->id;
    });

    // The default serves a drop inside: the node goes after the existing children, or becomes the
    // first child at index 0.
    size_t index = siblings.size();
    if (zone != StructureDropZone::inside) {
        const auto found = std::find_if(siblings.begin(), siblings.end(),
                                        [&](const BookNode *node) { return node->id == targetNodeId; });
        if (found == siblings.end())
            return StructureMoveOutcome::unchanged;
        // With siblings 1, 2, 3 and node 1 dropped after 3, the list is 2, 3; node 3 is at 0-based
        // place 1, so the index is 2 and the order becomes 2, 3, 1. Dropped before 3, the index is
        // 1 and the order 2, 1, 3.
        index = size_t(found - siblings.begin()) + (zone == StructureDropZone::after ? 1 : 0);
    }

    std::vector<qint64> order;
    order.reserve(siblings.size() + 1);
    for (const BookNode *node : siblings)
        order.push_back(node->id);
    order.insert(order.begin() + qsizetype(index), draggedNodeId);
    _database->reorderNodes(draggedNodeId, order, newParent);
    reloadNodes();
    return StructureMoveOutcome::moved;
}

// ---- versions ----

qint64 ProjectSessionController::createVersionFromContent(const QString &changeNote, const QString &content,
                                                          const QString &labelPrefix, VersionSource source)
{
    // The new version always goes to the selected node; without a project or a selection this
    // throws before anything is written.
    ProjectDatabase &db = requireDatabase();
    if (!_selectedNodeId)
        throw StateError(QStringLiteral("No structure item is selected."));
    const qint64 nodeId = *_selectedNodeId;
    // Counted afresh from the store, not from the session's copy.
    const qint64 count = qint64(db.listVersions(nodeId).size());
    CreateVersionOptions options;
    options.changeNote = changeNote;
    options.source = source;
    // The number is one more than the versions the node has: with three versions and the prefix
    // "Draft" the label is "Draft 4".
    const qint64 id =
        db.createVersion(content, labelPrefix + QLatin1Char(' ') + QString::number(count + 1), nodeId, options);
    reloadSelectedVersionData();
    return id;
}

// The count is that of the loaded versions of the selected node, so with nothing selected the list
// is empty and the answer is false, without the exception for a missing project. After a deletion
// the reload takes the current version from the store's mark, not from a choice made here.
bool ProjectSessionController::deleteVersion(qint64 versionId)
{
    // A node keeps at least one version.
    if (_versions.size() <= 1)
        return false;
    ProjectDatabase &db = requireDatabase();
    db.deleteVersion(versionId);
    reloadSelectedVersionData();
    return true;
}

// Which version is current afterwards is read from the store by the reload; the returned id does
// not by itself select the copy.
qint64 ProjectSessionController::duplicateVersion(qint64 versionId)
{
    ProjectDatabase &db = requireDatabase();
    const qint64 id = db.duplicateVersion(versionId);
    reloadSelectedVersionData();
    return id;
}

void ProjectSessionController::renameVersion(const QString &label, qint64 versionId)
{
    ProjectDatabase &db = requireDatabase();
    // Surrounding white space is cut off before storing, so a label made only of spaces reaches
    // the store empty.
    db.updateVersionLabel(ecma::trim(label), versionId);
    reloadSelectedVersionData();
}

// Choosing a version is a write: the store's current mark moves to it, and the session then
// follows that mark when it loads. The choice therefore outlasts the session. Does nothing without
// a project or a selected node.
void ProjectSessionController::selectVersion(qint64 versionId)
{
    if (!_database || !_selectedNodeId)
        return;
    _database->makeVersionCurrent(versionId);
    loadCurrentVersion(*_selectedNodeId);
    notify(versionsPart | commentsPart | planningLinksPart);
}

void ProjectSessionController::setVersionLocked(bool locked, qint64 versionId)
{
    ProjectDatabase &db = requireDatabase();
    db.setVersionLocked(locked, versionId);
    // Read back so that currentVersionLocked, which looks at the loaded versions, answers with the
    // new state.
    reloadSelectedVersionData();
}

// ---- comments ----

qint64 ProjectSessionController::addVersionComment(const QString &body, const std::optional<QString> &anchorText,
                                                   std::optional<qint64> anchorStart, std::optional<qint64> anchorEnd)
{
    ProjectDatabase &db = requireDatabase();
    if (!_currentVersionId)
        throw StateError(QStringLiteral("No version is selected."));
    // Copied before the write, so that the comment and the reload concern the same version.
    const qint64 versionId = *_currentVersionId;
    const qint64 id = db.createVersionComment(versionId, body, anchorText, anchorStart, anchorEnd);
    reloadComments(versionId);
    return id;
}

void ProjectSessionController::updateVersionCommentBody(const QString &body, qint64 commentId)
{
    ProjectDatabase &db = requireDatabase();
    CommentChanges changes;
    changes.body = body;
    db.updateVersionComment(commentId, changes);
    // The edit goes by the comment's id and needs no selection; only the reload does, as the
    // session holds the comments of the current version alone.
    if (_currentVersionId)
        reloadComments(*_currentVersionId);
}

void ProjectSessionController::setVersionCommentResolved(qint64 commentId, bool resolved)
{
    ProjectDatabase &db = requireDatabase();
    CommentChanges changes;
    // Only the resolved field is set in the changes, so the comment's text is not part of this
    // update.
    changes.resolved = resolved;
    db.updateVersionComment(commentId, changes);
    if (_currentVersionId)
        reloadComments(*_currentVersionId);
}

void ProjectSessionController::deleteVersionComment(qint64 commentId)
{
    ProjectDatabase &db = requireDatabase();
    db.deleteVersionComment(commentId);
    // The list is read again and not shortened by hand, so it shows what the store holds after the
    // deletion.
    if (_currentVersionId)
        reloadComments(*_currentVersionId);
}

} // namespace zembra
