#pragma once

#include "data/records/records.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace zembra {

// The book's items as a tree for the structure pane. Children are ordered by
// position, then id; an item whose parent is not among the nodes is left
// out. setNodes() compares the new list with the one shown: when only
// titles, statuses or flags changed the rows report dataChanged, otherwise
// the model is reset (the view restores expansion and selection from the
// window's state, which survives a reset).
class StructureTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int nodeIdRole = Qt::UserRole + 1;
    static constexpr int depthRole = Qt::UserRole + 2;
    static constexpr int hasChildrenRole = Qt::UserRole + 3;
    // The MIME type of a dragged item: its id as decimal text.
    static const QString &nodeIdMimeType();

    explicit StructureTreeModel(QObject *parent = nullptr);

    void setNodes(const std::vector<BookNode> &nodes);
    const BookNode *node(const QModelIndex &index) const;
    const BookNode *nodeById(qint64 id) const;
    QModelIndex indexOfNode(qint64 id) const;
    // Ids of the items that have children shown in the tree.
    std::vector<qint64> parentNodeIds() const;
    int nodeCount() const { return int(_entries.size()); }
    // Depth of an item: 0 at the top level.
    int depth(qint64 id) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    struct Entry
    {
        BookNode node;
        int parentEntry = -1; // -1 at the top level
        int row = 0;
        std::vector<int> children;
    };
    // The tree built from a node list, in the order shown.
    static void build(const std::vector<BookNode> &nodes, std::vector<Entry> &entries, std::vector<int> &roots);
    static bool sameShape(const std::vector<Entry> &a, const std::vector<int> &rootsA, const std::vector<Entry> &b,
                          const std::vector<int> &rootsB);

    std::vector<Entry> _entries;
    std::vector<int> _roots;
    QHash<qint64, int> _entryById;
};

} // namespace zembra
