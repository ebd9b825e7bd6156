/*
 * Checks how the structure model turns a flat list of nodes into a tree, and how it gets from one
 * list to the next. Each step hands setNodes() a complete new list, and shape() then writes the
 * resulting tree as text, so one string shows both nesting and order. Qt's model tester and signal
 * spies watch the changes the model announces on the way.
 */
#include "features/structure/structure_tree_model.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The title comes from the id, "N7" for 7, so nodes differ without the caller naming them.
BookNode node(qint64 id, std::optional<qint64> parent, qint64 position, BookNodeType type = BookNodeType::chapter)
{
    BookNode made;
    made.id = id;
    made.parentId = parent;
    made.position = position;
    made.nodeType = type;
    made.title = QStringLiteral("N%1").arg(id);
    return made;
}

// The tree as text: "1(3 2) 4", children in the order shown.
QString shape(const StructureTreeModel &model, const QModelIndex &parent = {})
{
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Reads the id through the model's role, and recurses only into rows with children, so a
        // leaf gets no brackets.
        QString part = QString::number(model.data(index, StructureTreeModel::nodeIdRole).toLongLong());
        if (model.rowCount(index) > 0)
            part += QLatin1Char('(') + shape(model, index) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(StructureTreeModel, OrdersChildrenByPositionThenIdAndLeavesOutOrphans)
{
    StructureTreeModel model;
    // Nodes 2 and 3 share position 5, so the lower id goes first; 5 precedes both with position 0.
    // Node 6 names a parent, 99, that is not in the list, so it is left out and 6 of the 7 nodes
    // count.
    model.setNodes({node(4, std::nullopt, 1), node(1, std::nullopt, 0), node(2, 1, 5), node(3, 1, 5),
                    node(5, 1, 0), node(6, 99, 0), node(7, 5, 0)});
    EXPECT_EQ(shape(model), QStringLiteral("1(5(7) 2 3) 4"));
    EXPECT_EQ(model.nodeCount(), 6);
    EXPECT_FALSE(model.indexOfNode(6).isValid());
    // Depth counts the ancestors: 7 lies under 5, which lies under 1, while the root 4 has none.
    EXPECT_EQ(model.depth(7), 2);
    EXPECT_EQ(model.depth(4), 0);
    const std::vector<qint64> parents = model.parentNodeIds();
    EXPECT_EQ(parents, (std::vector<qint64>{1, 5}));
}

TEST(StructureTreeModel, PassesTheModelTesterThroughInsertsMovesTrashAndRestore)
{
    StructureTreeModel model;
    // In Fatal mode the tester aborts the run at the first signal or index that breaks the rules
    // of Qt's item models.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<BookNode> nodes{node(1, std::nullopt, 0), node(2, 1, 0), node(3, 1, 1), node(4, std::nullopt, 1)};
    model.setNodes(nodes);
    EXPECT_EQ(shape(model), QStringLiteral("1(2 3) 4"));

    // Insert a child.
    nodes.push_back(node(5, 4, 0));
    model.setNodes(nodes);
    EXPECT_EQ(shape(model), QStringLiteral("1(2 3) 4(5)"));

    // Move 3 under 4, before 5.
    nodes[2].parentId = 4;
    nodes[2].position = 0;
    // Index 4 is node 5; it moves to position 1 so that node 3 can take position 0 before it.
    nodes[4].position = 1;
    model.setNodes(nodes);
    EXPECT_EQ(shape(model), QStringLiteral("1(2) 4(3 5)"));

    // Trash 4 with its subtree, then restore it.
    const std::vector<BookNode> before = nodes;
    // Looking one level down is enough, as 3 and 5 have no children. A root's empty parentId never
    // equals 4, so node 1 stays.
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](const BookNode &n) { return n.id == 4 || n.parentId == 4; }),
                nodes.end());
    model.setNodes(nodes);
    EXPECT_EQ(shape(model), QStringLiteral("1(2)"));
    model.setNodes(before);
    EXPECT_EQ(shape(model), QStringLiteral("1(2) 4(3 5)"));

    // A title change keeps the shape and reports the row.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The spies start after the earlier steps, so they count the signals of the rename alone.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    std::vector<BookNode> renamed = before;
    renamed[0].title = QStringLiteral("Renamed");
    model.setNodes(renamed);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(model.data(model.indexOfNode(1)).toString(), QStringLiteral("Renamed"));

    model.setNodes({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(StructureTreeModel, DragsCarryTheNodeId)
{
    StructureTreeModel model;
    model.setNodes({node(1, std::nullopt, 0), node(2, 1, 0)});
    // The caller owns the object mimeData returns, hence the unique_ptr. The payload is the id as
    // decimal text.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.indexOfNode(2)}));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data(StructureTreeModel::nodeIdMimeType()), QByteArray("2"));
}
