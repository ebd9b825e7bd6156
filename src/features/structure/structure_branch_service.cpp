/*
 * Reads a subtree of the book into a flat list of items linked by text keys, checks such a list,
 * and writes one back as new nodes. Capture lists parents before children, validate demands that
 * order, and create relies on it to find each parent's new id in a single pass. Duplicate chains
 * capture and create, changing the root's title in between. The functions keep no state of their
 * own; they work on the store passed in.
 */
#include "features/structure/structure_branch_service.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace zembra {

namespace {

FormatError oneRootError()
{
    return FormatError(QStringLiteral("A structure branch must contain exactly one root."));
}
// Node 42 becomes "node-42". Such keys link items within one branch; create swaps them for the ids
// of the newly written nodes.
QString keyOf(qint64 nodeId)
{
    return QStringLiteral("node-") + QString::number(nodeId);
}

} // namespace

// An argument left out keeps the old value, while a given but empty text replaces it. A summary
// can therefore be replaced here but not removed.
StructureBranchNode copyBranchNodeWith(const StructureBranchNode &node, const QString &title,
                                       std::optional<QString> content, std::optional<BookNodeStatus> status,
                                       std::optional<QString> summary)
{
    StructureBranchNode copy = node;
    copy.title = title;
    if (content)
        copy.content = *content;
    if (status)
        copy.status = *status;
    if (summary)
        copy.summary = summary;
    return copy;
}

StructureBranch StructureBranchService::capture(const StructureStore &store, qint64 nodeId)
{
    // The start pointer and the child lists below point into this vector, so it must stay
    // unchanged until the walk ends.
    const std::vector<BookNode> nodes = store.nodes.listNodes();
    const BookNode *start = nullptr;
    std::unordered_map<qint64, std::vector<const BookNode *>> children;
    for (const BookNode &node : nodes) {
        if (node.id == nodeId)
            start = &node;
        if (node.parentId)
            children[*node.parentId].push_back(&node);
    }
    if (!start)
        throw StateError(QStringLiteral("The selected structure item no longer exists."));
    for (auto &[parent, group] : children) {
        std::stable_sort(group.begin(), group.end(), [](const BookNode *a, const BookNode *b) {
            // Equal positions fall back to the id, which gives siblings one fixed order.
            return a->position != b->position ? a->position < b->position : a->id < b->id;
        });
    }

    // Depth first, a node before its children; the starting node is the root
    // even when it has a parent in the book. Visited nodes are skipped so that
    // a damaged file with a loop of parents cannot run forever.
    std::vector<StructureBranchNode> items;
    QSet<qint64> visited;
    struct Pending
    {
        const BookNode *node;
        std::optional<QString> parentKey;
    };
    std::vector<Pending> stack{{start, std::nullopt}};
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const BookNode &node = *pending.node;
        if (visited.contains(node.id))
            continue;
        visited.insert(node.id);

        StructureBranchNode item;
        item.key = keyOf(node.id);
        item.parentKey = pending.parentKey;
        item.type = node.nodeType;
        item.title = node.title;
        item.summary = node.summary;
        item.includeInExport = node.includeInExport;
        item.includeTitleInExport = node.includeTitleInExport;
        item.startOnNewPage = node.startOnNewPage;
        item.status = node.status;
        // Folders carry no text, so their version is not looked up; another item without a current
        // version keeps the default content.
        if (node.nodeType != BookNodeType::folder) {
            if (const auto version = store.versions.getCurrentVersion(node.id))
                item.content = version->content;
        }
        items.push_back(std::move(item));

        const auto found = children.find(node.id);
        if (found == children.end())
            continue;
        // Pushed in reverse because the stack hands back the last entry first. Children A, B, C go
        // on as C, B, A, so A and its whole subtree come out before B.
        for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
            stack.push_back({*child, keyOf(node.id)});
    }
    return StructureBranch(std::move(items));
}

// Walks the list once, collecting the keys seen so far, and throws at the first broken rule. An
// item's own key is added after its parent check, so an item naming itself as parent is refused
// too.
void StructureBranchService::validate(const StructureBranch &branch)
{
    const auto &nodes = branch.nodes();
    if (nodes.empty())
        throw FormatError(QStringLiteral("A structure branch cannot be empty."));
    // A branch of 100 items passes and one of 101 is refused.
    if (nodes.size() > kMaxItems)
        throw FormatError(QStringLiteral("A structure branch cannot exceed 100 items."));
    QSet<QString> keys;
    int roots = 0;
    for (const StructureBranchNode &node : nodes) {
        // Keys are compared exactly as stored: " a" and "a" differ.
        if (ecma::isBlank(node.key) || keys.contains(node.key))
            throw FormatError(QStringLiteral("Structure item keys must be unique."));
        if (ecma::isBlank(node.title))
            throw FormatError(QStringLiteral("Every structure item needs a title."));
        if (node.parentKey) {
            if (!keys.contains(*node.parentKey))
                throw FormatError(QStringLiteral("Every parent must appear before its children."));
        } else {
            ++roots;
        }
        keys.insert(node.key);
    }
    // The first item cannot name an earlier parent, so a list that gets this far has at least one
    // root; this refuses a second one.
    if (roots != 1)
        throw oneRootError();
}

CreatedStructureBranch StructureBranchService::create(const StructureStore &store, const StructureBranch &branch,
                                                      const QString &changeNote, VersionSource source)
{
    // The code below depends on this check: it guarantees that there is a first item and that each
    // parent is written before its children.
    validate(branch);
    const QString label = source == VersionSource::ai ? QStringLiteral("AI draft") : QStringLiteral("Draft 1");
    std::optional<qint64> rootId;
    QHash<QString, qint64> created;
    // One transaction: a failure part-way leaves no half-written branch.
    store.nodes.inStructureTransaction([&] {
        for (const StructureBranchNode &item : branch.nodes()) {
            CreateNodeOptions options;
            // A lookup of an unknown key would yield 0 instead of an error; the parent-first order
            // is what keeps that from happening.
            options.parentId = item.parentKey ? std::optional<qint64>(created.value(*item.parentKey)) : std::nullopt;
            options.summary = item.summary ? std::optional<QString>(ecma::trim(*item.summary)) : std::nullopt;
            options.status = item.status;
            options.includeInExport = item.includeInExport;
            options.includeTitleInExport = item.includeTitleInExport;
            options.startOnNewPage = item.startOnNewPage;
            const qint64 id = store.nodes.createNode(ecma::trim(item.title), item.type, options);
            // The first item written is the branch's root, since validate let no other item stand
            // without a parent.
            if (!rootId)
                rootId = id;
            created.insert(item.key, id);
            // A folder gets no version, so any content its item carries is not written.
            if (item.type != BookNodeType::folder) {
                CreateVersionOptions version;
                version.changeNote = changeNote;
                version.source = source;
                store.versions.createVersion(item.content, label, id, version);
            }
        }
    });
    return {*rootId};
}

CreatedStructureBranch StructureBranchService::duplicate(const StructureStore &store, qint64 nodeId,
                                                         const QString &title)
{
    const StructureBranch captured = capture(store, nodeId);
    std::vector<StructureBranchNode> nodes = captured.nodes();
    // Capture puts the starting node first, so the front item is the one to rename. Its
    // descendants keep their titles.
    if (!nodes.empty())
        nodes.front() = copyBranchNodeWith(nodes.front(), ecma::trim(title));
    // Create validates the copy like any other branch, so a blank title or a subtree of more than
    // 100 items ends in a FormatError before anything is written.
    return create(store, StructureBranch(std::move(nodes)),
                  QStringLiteral("Copied from structure item ") + QString::number(nodeId), VersionSource::manual);
}

} // namespace zembra
