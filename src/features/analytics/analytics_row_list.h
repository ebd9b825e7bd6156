#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace zembra {

// One row of a long analytics list (a finding or a manuscript section).
struct AnalyticsListRow
{
    QString title;
    QString subtitle;
    QString icon;
    // A fixed colour for the icon, drawn readable on the page; when invalid
    // the icon takes the theme's muted text colour.
    QColor tint;
    // The node the row opens, none for a row that cannot be opened.
    std::optional<qint64> nodeId;
    // Open comments shown as a badge; none at 0.
    int openComments = 0;
};

// The rows of a list, made when they are asked for: a list of tens of
// thousands of findings keeps only the report it reads.
class AnalyticsListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        // Qt::DisplayRole is the row's title.
        subtitleRole = Qt::UserRole + 1,
        nodeIdRole,   // qint64, or no value for a row that cannot be opened
        commentsRole, // int
    };
    using RowAt = std::function<AnalyticsListRow(int row)>;

    AnalyticsListModel(int count, RowAt rowAt, QObject *parent = nullptr);

    AnalyticsListRow row(int index) const { return _rowAt(index); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    int _count;
    RowAt _rowAt;
};

// Paints a row: the icon, the title and the subtitle on one line each, the
// comment badge and the "Open in editor" chevron; rows after the first have
// a divider indented past the icon. Colours are read from the theme in force
// when painting, so a new theme only needs the rows painted again.
class AnalyticsRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The height of every row.
    static int rowHeight();
    // Where a row of the given rectangle draws its chevron.
    static QRect openButtonRect(const QRect &row);
    // Where the title is drawn, and whether it had to be cut to fit.
    static QRect titleRect(const QRect &row, const AnalyticsListRow &shown);

private:
    const QPixmap &icon(const QString &name, int size, const QColor &color) const;

    mutable QHash<QString, QPixmap> _icons;
};

// A list of findings or sections as one view over its rows, whatever their
// number. A click on a row that belongs to a node opens it. fitToRows: the
// list is as tall as its rows (inside a page that scrolls) instead of
// scrolling itself.
class AnalyticsListView : public QListView
{
    Q_OBJECT

public:
    AnalyticsListView(int count, AnalyticsListModel::RowAt rowAt, std::function<void(qint64)> open, bool fitToRows,
                      QWidget *parent = nullptr);

    AnalyticsListModel *rows() const { return _model; }

protected:
    bool viewportEvent(QEvent *event) override;

private:
    AnalyticsListModel *_model;
    std::function<void(qint64)> _open;
};

} // namespace zembra
