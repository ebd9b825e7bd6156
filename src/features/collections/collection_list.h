#pragma once

#include "data/records/collection_records.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace zembra {

// The collections of the wide layout's left column, in the store's order,
// the selected one marked.
class CollectionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // Qt::DisplayRole is the title.
        idRole = Qt::UserRole + 1,
        kindRole,     // int of ProjectCollectionKind
        selectedRole, // bool
    };

    using QAbstractListModel::QAbstractListModel;

    void reset(std::vector<ProjectCollection> collections, std::optional<qint64> selectedId);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<ProjectCollection> _collections;
    std::optional<qint64> _selectedId;
};

// One collection row: the kind's icon, the title on one line and "Saved
// search" or "Manual collection" under it; the selected row is tinted.
class CollectionListTile : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;
    static constexpr int iconSize = 22;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list itself; a click on a row asks for that collection.
class CollectionListView : public QListView
{
    Q_OBJECT
public:
    explicit CollectionListView(QWidget *parent = nullptr);

    CollectionListModel *collectionModel() const { return _model; }

signals:
    void collectionClicked(qint64 id);

private:
    CollectionListModel *_model;
};

} // namespace zembra
