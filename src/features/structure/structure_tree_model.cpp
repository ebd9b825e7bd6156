/*
 * Presents a flat list of nodes, each naming its parent, as a tree with one column whose items can
 * be dragged. setNodes() lays the nodes out depth first in _entries, where parents and children
 * refer to each other by position, and then either updates the old entries in place or resets the
 * model. A model index carries the position of its entry as internal id, from which node(),
 * parent() and rowCount() work. Positions change with a reset, so lookups by node id go through
 * _entryById, which is rebuilt with them.
 */
#include "features/structure/structure_tree_model.h"

#include <QMimeData>

#include <algorithm>

namespace zembra {

namespace {

// Equal positions are ordered by id. std::sort isn't stable, so without this rule siblings could
// change places between two calls, and setNodes() would see a new shape and reset the view.
bool shownBefore(const BookNode *a, const BookNode *b)
{
    if (a->position != b->position)
        return a->position < b->position;
    return a->id < b->id;
}

} // namespace

const QString &StructureTreeModel::nodeIdMimeType()
{
    static const QString type = QStringLiteral("application/x-zembra-node-id");
    return type;
}

StructureTreeModel::StructureTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// Only nodes that can be reached from a node without a parent get an entry; one whose parent isn't
// in the list gets none. The lists hold pointers into nodes, and the entries take copies, so
// nothing refers to the argument afterwards.
void StructureTreeModel::build(const std::vector<BookNode> &nodes, std::vector<Entry> &entries,
                               std::vector<int> &roots)
{
    QHash<qint64, std::vector<const BookNode *>> byParent;
    std::vector<const BookNode *> top;
    byParent.reserve(qsizetype(nodes.size()));
    for (const BookNode &node : nodes) {
        if (node.parentId)
            byParent[*node.parentId].push_back(&node);
        else
            top.push_back(&node);
    }
    for (auto &list : byParent)
        std::sort(list.begin(), list.end(), shownBefore);
    std::sort(top.begin(), top.end(), shownBefore);

    entries.clear();
    roots.clear();
    entries.reserve(nodes.size());
    // Depth first with an explicit stack: a deep book cannot overflow it.
    struct Frame
    {
        const BookNode *node;
        int parentEntry;
        int row;
    };
    std::vector<Frame> stack;
    // Pushed in reverse, so that the first sibling is popped first and the entries come out in
    // display order. For roots A and B, with C inside A, the stack holds B and A; A is taken, C is
    // pushed on top of B, and the entries become A, C, B with C's parentEntry 0.
    for (int i = int(top.size()) - 1; i >= 0; --i)
        stack.push_back({top[std::size_t(i)], -1, i});
    QSet<qint64> visited;
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        // A corrupt parent chain that loops is shown once at most.
        if (visited.contains(frame.node->id))
            continue;
        visited.insert(frame.node->id);
        const int index = int(entries.size());
        entries.push_back({*frame.node, frame.parentEntry, frame.row, {}});
        // A parent is appended before its children, so parentEntry already names an existing
        // entry. Siblings arrive in the order of their rows, which lets index() use the row as the
        // place in this list.
        if (frame.parentEntry < 0)
            roots.push_back(index);
        else
            entries[std::size_t(frame.parentEntry)].children.push_back(index);
        const auto children = byParent.constFind(frame.node->id);
        if (children == byParent.constEnd())
            continue;
        for (int i = int(children->size()) - 1; i >= 0; --i)
            stack.push_back({(*children)[std::size_t(i)], index, i});
    }
}

// Both sides come from build(), so equal ids and links at every position mean that an existing
// model index still names the same node in the same row. Titles, flags and other contents are left
// out on purpose.
bool StructureTreeModel::sameShape(const std::vector<Entry> &a, const std::vector<int> &rootsA,
                                   const std::vector<Entry> &b, const std::vector<int> &rootsB)
{
    if (a.size() != b.size() || rootsA != rootsB)
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].node.id != b[i].node.id || a[i].parentEntry != b[i].parentEntry || a[i].children != b[i].children)
            return false;
    }
    return true;
}

void StructureTreeModel::setNodes(const std::vector<BookNode> &nodes)
{
    std::vector<Entry> entries;
    std::vector<int> roots;
    build(nodes, entries, roots);
    // With the same shape only the rows whose node differs are announced, and the view keeps what
    // a reset would drop, such as its expanded rows and selection. _entryById stays valid because
    // no position moved.
    if (sameShape(_entries, _roots, entries, roots)) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (_entries[i].node == entries[i].node)
                continue;
            _entries[i].node = entries[i].node;
            const QModelIndex changed = createIndex(_entries[i].row, 0, quintptr(i));
            emit dataChanged(changed, changed);
        }
        return;
    }
    // Everything changes between begin and end, the id lookup included, because views query the
    // model again as soon as endResetModel() signals.
    beginResetModel();
    _entries = std::move(entries);
    _roots = std::move(roots);
    _entryById.clear();
    _entryById.reserve(qsizetype(_entries.size()));
    for (std::size_t i = 0; i < _entries.size(); ++i)
        _entryById.insert(_entries[i].node.id, int(i));
    endResetModel();
}

// The pointer leads into _entries, so it must not be kept across setNodes(). An index of another
// model is refused because its internal id means something else there.
const BookNode *StructureTreeModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() >= _entries.size())
        return nullptr;
    return &_entries[index.internalId()].node;
}

const BookNode *StructureTreeModel::nodeById(qint64 id) const
{
    const auto found = _entryById.constFind(id);
    return found == _entryById.constEnd() ? nullptr : &_entries[std::size_t(*found)].node;
}

QModelIndex StructureTreeModel::indexOfNode(qint64 id) const
{
    const auto found = _entryById.constFind(id);
    if (found == _entryById.constEnd())
        return {};
    return createIndex(_entries[std::size_t(*found)].row, 0, quintptr(*found));
}

// The ids come in display order, each parent before the parents inside it.
std::vector<qint64> StructureTreeModel::parentNodeIds() const
{
    std::vector<qint64> ids;
    for (const Entry &entry : _entries) {
        if (!entry.children.empty())
            ids.push_back(entry.node.id);
    }
    return ids;
}

// Counts the steps up to the root: 0 for a root, 2 for a grandchild. An unknown id also gives 0.
// The climb ends because a parent's position is always lower than its child's.
int StructureTreeModel::depth(qint64 id) const
{
    const auto found = _entryById.constFind(id);
    if (found == _entryById.constEnd())
        return 0;
    int depth = 0;
    for (int parent = _entries[std::size_t(*found)].parentEntry; parent >= 0;
         parent = _entries[std::size_t(parent)].parentEntry)
        ++depth;
    return depth;
}

QModelIndex StructureTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const std::vector<int> *children = &_roots;
    if (parent.isValid()) {
        if (parent.model() != this || parent.internalId() >= _entries.size())
            return {};
        children = &_entries[parent.internalId()].children;
    }
    // Negative rows were turned away above, so the cast can't make a huge number of one.
    if (std::size_t(row) >= children->size())
        return {};
    return createIndex(row, 0, quintptr((*children)[std::size_t(row)]));
}

QModelIndex StructureTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() >= _entries.size())
        return {};
    const int parentEntry = _entries[child.internalId()].parentEntry;
    if (parentEntry < 0)
        return {};
    // The index carries the parent's row among its own siblings. Qt compares indexes by row,
    // column and internal id, so it has to equal what index() makes for that entry.
    return createIndex(_entries[std::size_t(parentEntry)].row, 0, quintptr(parentEntry));
}

int StructureTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(_roots.size());
    // By Qt's convention only the first column of an item has children.
    if (parent.column() != 0 || parent.internalId() >= _entries.size())
        return 0;
    return int(_entries[parent.internalId()].children.size());
}

int StructureTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant StructureTreeModel::data(const QModelIndex &index, int role) const
{
    const BookNode *shown = node(index);
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return shown->title;
    case nodeIdRole:
        return shown->id;
    case depthRole:
        return depth(shown->id);
    case hasChildrenRole:
        // node() has already checked the range of the internal id, so the entry can be read
        // directly.
        return !_entries[index.internalId()].children.empty();
    default:
        return {};
    }
}

Qt::ItemFlags StructureTreeModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the empty area around the rows, which can thus take drops too.
    if (!node(index))
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList StructureTreeModel::mimeTypes() const
{
    return {nodeIdMimeType()};
}

QMimeData *StructureTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // A drag carries one node: the first index with a node is written as decimal text and the rest
    // are ignored. The caller owns the returned object; null means there is nothing to drag.
    for (const QModelIndex &index : indexes) {
        if (const BookNode *dragged = node(index)) {
            auto *mime = new QMimeData();
            mime->setData(nodeIdMimeType(), QByteArray::number(dragged->id));
            return mime;
        }
    }
    return nullptr;
}

Qt::DropActions StructureTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions StructureTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

} // namespace zembra
