#pragma once

#include "data/checks/manuscript_check_report.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace zembra {

// How a severity looks wherever an issue is shown: icon name, colour (the
// same in light and dark) and the label, untranslated.
namespace issue_look {
QString severityIcon(ManuscriptIssueSeverity severity);
QColor severityColor(ManuscriptIssueSeverity severity);
QString severityLabel(ManuscriptIssueSeverity severity);
// The suggestion as shown: white space at its edges (all of it, for a
// suggestion of white space alone) drawn as visible marks, so that a
// suggested space does not read as nothing.
QString visibleSuggestion(const QString &suggestion);
// "Suggestion: " and the first suggestion shown as above, or "Suggestion:
// remove" when it is empty; the fixed part in the interface language.
QString suggestionLine(const ManuscriptIssue &issue);
} // namespace issue_look

// The issues the manuscript check dialog lists, in the order shown. A new
// filter or layout replaces the rows wholesale; the view keeps no widget per
// row, so nothing of an earlier list can stay on screen.
class ManuscriptIssueListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // What a row shows at its right edge.
    enum class Trailing { none, chevron, applyAndChevron, lockAndChevron };

    enum Role {
        // Qt::DisplayRole is the row's title.
        messageRole = Qt::UserRole + 1,
        excerptRole,
        suggestionRole, // "Suggestion: …", empty without suggestions
        severityRole,   // int of ManuscriptIssueSeverity
        trailingRole,   // int of Trailing
        selectedRole,   // bool: highlighted as the chosen issue
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row. wide: the layout beside a context pane, where rows
    // carry no apply button and the chosen one is highlighted.
    void reset(std::vector<ManuscriptIssue> issues, bool wide, std::optional<ManuscriptIssue> selected);

    const std::vector<ManuscriptIssue> &issues() const { return _issues; }
    const ManuscriptIssue &issue(int row) const { return _issues.at(size_t(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<ManuscriptIssue> _issues;
    bool _wide = false;
    std::optional<ManuscriptIssue> _selected;
};

// Paints one issue row: severity icon, title, message, excerpt, suggestion,
// and the trailing apply button or lock with a chevron; rows are separated by
// dividers. A click reports the row, or the apply button on it.
class ManuscriptIssueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ManuscriptIssueDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a row of the given rectangle puts its trailing button or lock.
    static QRect trailingButtonRect(const QRect &row);

signals:
    void rowTapped(int row);
    void applyTapped(int row);

private:
    struct Fonts;
    const QPixmap &icon(const QString &name, int size, const QColor &color) const;

    mutable QHash<QString, QPixmap> _icons;
};

// The list of issues: one view over the model, laid out in batches so that
// the first rows show at once even for tens of thousands of issues.
class ManuscriptIssueListView : public QListView
{
    Q_OBJECT

public:
    explicit ManuscriptIssueListView(QWidget *parent = nullptr);

    ManuscriptIssueListModel *issueModel() const { return _model; }
    ManuscriptIssueDelegate *issueDelegate() const { return _delegate; }

    // The rows whose rectangles lie (partly) in the viewport now.
    std::vector<int> visibleRows() const;

private:
    ManuscriptIssueListModel *_model;
    ManuscriptIssueDelegate *_delegate;
};

} // namespace zembra
