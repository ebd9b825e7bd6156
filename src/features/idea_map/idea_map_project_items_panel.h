#pragma once

#include "features/idea_map/idea_map_prompts.h"
#include "features/idea_map/idea_map_reference.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QTabBar;
class QVBoxLayout;

namespace zembra {

class IconButton;

// The panel at the left of the idea map: the book's nodes and the planning
// items, searchable, each added to the board with its button or dragged onto
// the canvas. An item the board shows already is marked and cannot be added.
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
    void setContent(std::vector<BookNode> nodes, std::vector<PlanningItem> items, IdeaMapOnMapSet onMap);
    // The search, trimmed and lower-cased.
    const QString &query() const { return m_query; }
    QLineEdit *searchField() const { return m_search; }
    QTabBar *tabs() const { return m_tabs; }
    // The references the current tab lists for the query.
    std::vector<IdeaMapReference> shownReferences() const;
    // Whether a reference matches a query (trimmed, lower-cased).
    static bool matches(const IdeaMapReference &reference, const QString &query);

private:
    void rebuild();

    Actions m_actions;
    std::vector<BookNode> m_nodes;
    std::vector<PlanningItem> m_items;
    IdeaMapOnMapSet m_onMap;
    QString m_query;
    QLineEdit *m_search = nullptr;
    IconButton *m_clear = nullptr;
    QTabBar *m_tabs = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace zembra
