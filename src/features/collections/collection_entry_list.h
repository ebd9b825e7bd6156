#pragma once

#include "data/records/collection_records.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace zembra {

// The entries of the selected collection as shown, with their previews put
// on one line once when they arrive.
class CollectionEntryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // Qt::DisplayRole is the title.
        keyRole = Qt::UserRole + 1, // "collection-entry-" and the node id
        nodeIdRole,
        previewRole,
        wordsRole,
        statusRole, // int of BookNodeStatus
        typeRole,   // int of BookNodeType
    };

    using QAbstractListModel::QAbstractListModel;

    // manual: rows carry a remove button and a drag handle.
    void reset(std::vector<ProjectCollectionEntry> entries, bool manual);
    // Moves one row as a drop does: `to` is its place once taken out.
    void moveEntry(int from, int to);

    const std::vector<ProjectCollectionEntry> &entries() const { return _entries; }
    bool isManual() const { return _manual; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<ProjectCollectionEntry> _entries;
    std::vector<QString> _previews;
    bool _manual = false;
};

// One entry row, at least 58 px high with a divider below: the status icon
// in the status's colour, the type icon, the title in bold over the one-line
// preview, the word count, then "Open in editor" and, in a manual
// collection, "Remove from collection" and the drag handle.
class CollectionEntryTile : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int minHeight = 58;
    static constexpr int iconSize = 19;
    static constexpr int buttonSize = 36;

    enum class Part { row, open, remove, handle };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Which part of a row of this rectangle lies under a point.
    static Part partAt(const QRect &row, const QPoint &point, bool manual);
    static QRect buttonRect(const QRect &row, Part part, bool manual);
    // The English tooltip of a part; empty for the row itself.
    static QString tooltipOf(Part part);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

// The entries of one collection. A click opens the section, the row's
// buttons remove it or open it, and in a manual collection a row dragged by
// its handle can be dropped between others.
class CollectionEntryList : public QListView
{
    Q_OBJECT
public:
    explicit CollectionEntryList(QWidget *parent = nullptr);

    CollectionEntryModel *entryModel() const { return _model; }
    // The row a key names, or -1.
    int rowOfKey(const QString &key) const;

signals:
    void openRequested(qint64 nodeId);
    void removeRequested(qint64 nodeId);
    // `to` is the entry's new place once taken out at `from`; never equal.
    void reorderRequested(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CollectionEntryTile::Part partAt(const QPoint &point, int *row) const;
    // The gap between rows nearest to a point: 0 above the first row.
    int gapAt(const QPoint &point) const;
    void startEntryDrag(int row);

    CollectionEntryModel *_model;
    int _pressRow = -1;
    CollectionEntryTile::Part _pressPart = CollectionEntryTile::Part::row;
    QPoint _pressPoint;
    int _draggedRow = -1;
    std::optional<int> _dropGap;
};

} // namespace zembra
