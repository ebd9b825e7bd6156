#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

#include <vector>

namespace zembra {

// A dense list of rows that the author ticks: an icon, a title, an optional
// translated subtitle and a check box at the right. A click anywhere on a row
// flips its tick. Both the member dialog and the membership dialog use it.
class CollectionCheckList : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 20;

    enum Role {
        idRole = Qt::UserRole + 1,
        keyRole,      // the row's identifying key
        subtitleRole, // English, translated when painted; empty for none
        iconRole,
    };

    struct Row
    {
        qint64 id = 0;
        QString key;
        QString title;
        QString englishSubtitle;
        QString icon;
        bool checked = false;
    };

    explicit CollectionCheckList(QWidget *parent = nullptr);

    void setRows(const std::vector<Row> &rows);
    qint64 rowId(int row) const;
    // The row with the key, or -1.
    int rowOfKey(const QString &key) const;
    bool isChecked(int row) const;
    // Ticks or unticks a row as a click does, telling toggled().
    void setChecked(int row, bool checked);
    void setSubtitle(int row, const QString &englishSubtitle);
    QString subtitle(int row) const;
    // Rows left visible by a filter.
    int visibleCount() const;
    // The height the rows need, for a list that grows with them.
    int contentHeight() const;

signals:
    void toggled(int row, bool checked);
};

// Paints one row of a CollectionCheckList and turns a click into a toggle.
class CollectionCheckDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    static constexpr int rowHeightWithSubtitle = 52;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace zembra
