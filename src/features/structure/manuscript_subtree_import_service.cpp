/*
 * Turns the sections of an imported manuscript into a branch of structure items, each with a first
 * version holding its text. Section levels become depths relative to the first section, and a
 * stack of the latest open ancestors gives each section its parent. Sections without an imported
 * ancestor become roots under the chosen destination and, if a position was given, are moved
 * directly behind that sibling. Checks, creation and placing share one transaction, so an
 * exception from any of them must pass through it.
 */
#include "features/structure/manuscript_subtree_import_service.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <algorithm>

namespace zembra {

namespace {

// An entry of the ancestor stack: a created item and its depth, where 1 is the top level of the
// import.
struct ImportedParent
{
    int depth = 1;
    qint64 nodeId = 0;
};

// Depths from 3 downwards all become scenes, so a section at depth 5 is still nested by its parent
// but gets no type of its own.
BookNodeType typeForDepth(int depth)
{
    if (depth <= 1)
        return BookNodeType::chapter;
    if (depth == 2)
        return BookNodeType::subchapter;
    return BookNodeType::scene;
}

const char *const kPositionGone = "The selected import position no longer exists.";

} // namespace

// The first root in document order. It throws on an empty result, as front() on an empty vector is
// undefined.
qint64 ManuscriptSubtreeImportResult::primaryNodeId() const
{
    if (rootNodeIds.empty())
        throw StateError(QStringLiteral("The import created no structure items."));
    return rootNodeIds.front();
}

ManuscriptSubtreeImportResult ManuscriptSubtreeImportService::importDocument(const StructureStore &store,
                                                                             const ManuscriptDocument &document,
                                                                             std::optional<qint64> parentId,
                                                                             std::optional<qint64> afterNodeId)
{
    // Rejected before the transaction starts; the front() call that finds the base level relies on
    // it.
    if (document.sections.empty())
        throw FormatError(QStringLiteral("The imported document has no sections."));
    ManuscriptSubtreeImportResult result;
    // One transaction holds the checks and every write: a failure anywhere
    // leaves the tree, the trash and the versions as they were, where moving
    // the created items to the trash could itself fail half-way.
    store.nodes.inStructureTransaction([&] {
        // Read inside the transaction, so the checks see the same tree that the writes change. The
        // pointers returned by find point into this vector, which must not be modified while they
        // are used.
        const std::vector<BookNode> nodes = store.nodes.listNodes();
        auto find = [&nodes](qint64 id) {
            const auto found = std::find_if(nodes.begin(), nodes.end(), [id](const BookNode &n) { return n.id == id; });
            return found == nodes.end() ? nullptr : &*found;
        };
        if (parentId && !find(*parentId))
            throw StateError(QStringLiteral("The import destination no longer exists."));
        if (afterNodeId) {
            const BookNode *after = find(*afterNodeId);
            // Both sides are optional, so two empty values match: a top-level sibling fits an
            // import to the top level.
            if (!after || after->parentId != parentId)
                throw StateError(QString::fromLatin1(kPositionGone));
        }

        // The first section sets the base. If it has level 2, a following level 3 gets depth 3 - 2
        // + 1 = 2, and a later level 1 would give 0 and is raised to 1.
        const int base = std::clamp(document.sections.front().level, 1, 6);
        std::vector<ImportedParent> stack;
        for (const ManuscriptSection &section : document.sections) {
            const int depth = std::clamp(std::clamp(section.level, 1, 6) - base + 1, 1, 6);
            // Drops entries that are not shallower than this section, leaving its nearest ancestor
            // on top. For depths 1, 3, 3, 2 the second 3 removes the first, the 2 removes the
            // second, and all three end up under the 1.
            while (!stack.empty() && stack.back().depth >= depth)
                stack.pop_back();
            const std::optional<qint64> parent = stack.empty() ? parentId : std::optional<qint64>(stack.back().nodeId);
            QString title = ecma::trim(section.title);
            if (title.isEmpty())
                title = QStringLiteral("Untitled section");
            CreateNodeOptions options;
            options.parentId = parent;
            options.status = BookNodeStatus::drafting;
            options.includeTitleInExport = section.includeTitle;
            options.startOnNewPage = section.startsOnNewPage;
            const qint64 id = store.nodes.createNode(title, typeForDepth(depth), options);
            result.allNodeIds.push_back(id);
            // Equal only when the stack was empty, since an item created here has a new id that
            // differs from the destination's.
            if (parent == parentId)
                result.rootNodeIds.push_back(id);
            CreateVersionOptions version;
            version.source = VersionSource::import;
            store.versions.createVersion(section.text, QStringLiteral("Imported draft"), id, version);
            stack.push_back({depth, id});
        }
        if (afterNodeId && !result.rootNodeIds.empty())
            placeRootsAfter(*afterNodeId, parentId, store, result.rootNodeIds);
    });
    return result;
}

// Expects rootIds not to be empty, which the caller checks, because it uses the first one.
void ManuscriptSubtreeImportService::placeRootsAfter(qint64 afterNodeId, std::optional<qint64> parentId,
                                                     const StructureStore &store, const std::vector<qint64> &rootIds)
{
    std::vector<BookNode> siblings;
    // Lists the nodes again, because the earlier list was read before the new roots existed.
    for (const BookNode &node : store.nodes.listNodes()) {
        if (node.parentId == parentId)
            siblings.push_back(node);
    }
    std::sort(siblings.begin(), siblings.end(), [](const BookNode &a, const BookNode &b) {
        // The id decides between equal positions, so the order is the same on each run.
        return a.position != b.position ? a.position < b.position : a.id < b.id;
    });
    // The old siblings without the new roots, so that each root appears once after the insert.
    // With siblings 10, 11, 12 and roots 20, 21 placed after 10, the result is 10, 20, 21, 11, 12.
    std::vector<qint64> order;
    for (const BookNode &node : siblings) {
        if (std::find(rootIds.begin(), rootIds.end(), node.id) == rootIds.end())
            order.push_back(node.id);
    }
    const auto after = std::find(order.begin(), order.end(), afterNodeId);
    if (after == order.end())
        throw StateError(QString::fromLatin1(kPositionGone));
    order.insert(after + 1, rootIds.begin(), rootIds.end());
    store.nodes.reorderNodes(rootIds.front(), order, parentId);
}

} // namespace zembra
