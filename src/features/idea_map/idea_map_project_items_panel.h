#pragma once

#include "features/idea_map/idea_map_prompts.h"
#include "features/idea_map/idea_map_reference.h"

#include <QAbstractListModel>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QListView;
class QStackedWidget;
class QTabBar;

namespace zembra {

class IconButton;
class IdeaMapProjectItemsList;

// The rows the project items panel shows: the references of one tab that
// match the search, each with whether the board shows it already. A row of
// an item not on the board can be dragged; its payload is the reference.
class IdeaMapProjectItemsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // Qt::DisplayRole is the title.
        bodyRole = Qt::UserRole + 1,
        onMapRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Shows these references, in their order.
    void reset(std::vector<IdeaMapReference> references, const IdeaMapOnMapSet &onMap);
    // Marks the rows whose item came onto the board or left it; the others
    // are left alone. Answers how many rows changed.
    int setOnMap(const IdeaMapOnMapSet &onMap);

    const IdeaMapReference &reference(int row) const { return m_references[size_t(row)]; }
    bool isOnMap(int row) const { return m_onMap[size_t(row)] != 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    std::vector<IdeaMapReference> m_references;
    std::vector<char> m_onMap;
};

// The panel at the left of the idea map: the book's nodes and the planning
// items, searchable, each added to the board with its button or dragged onto
// the canvas. An item the board shows already is marked and cannot be added.
// The rows are painted by one list, not made as widgets, and follow the
// board by marking what changed.
class IdeaMapProjectItemsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kSwatch = 32;
    static constexpr int kDragWidth = 236;
    static constexpr double kDraggedOpacity = 0.35;

    struct Actions
    {
        std::function<void(const IdeaMapReference &)> add;
        std::function<void()> close;
    };

    explicit IdeaMapProjectItemsPanel(Actions actions, QWidget *parent = nullptr);

    // The nodes (untrashed, not the book), the items and what the board shows.
    void setContent(const std::vector<BookNode> &nodes, const std::vector<PlanningItem> &items,
                    const IdeaMapOnMapSet &onMap);
    // What the board shows changed (or may have): only the rows whose mark
    // differs are repainted.
    void setOnMap(const IdeaMapOnMapSet &onMap);
    // The search, trimmed and lower-cased.
    const QString &query() const { return m_query; }
    QLineEdit *searchField() const { return m_search; }
    QTabBar *tabs() const { return m_tabs; }
    QListView *list() const;
    IdeaMapProjectItemsModel *rows() const { return m_model; }
    // Where a row of this rectangle has its "Add to map" button.
    static QRect addButtonRect(const QRect &row);
    // The references the current tab lists for the query.
    std::vector<IdeaMapReference> shownReferences() const;
    // Whether a reference matches a query (trimmed, lower-cased).
    static bool matches(const IdeaMapReference &reference, const QString &query);

private:
    // One tab's references with what the search looks in, lower-cased.
    struct Listed
    {
        std::vector<IdeaMapReference> references;
        std::vector<QString> searched;
    };
    static Listed listed(std::vector<IdeaMapReference> references);
    // Lists the current tab's matches anew.
    void refill();
    void add(int row);

    Actions m_actions;
    Listed m_structure;
    Listed m_planning;
    IdeaMapOnMapSet m_onMap;
    QString m_query;
    QLineEdit *m_search = nullptr;
    IconButton *m_clear = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    IdeaMapProjectItemsModel *m_model = nullptr;
    IdeaMapProjectItemsList *m_list = nullptr;
};

} // namespace zembra
