#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/planning/planning_messages.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QBoxLayout;
class QFrame;
class QListWidget;
class QScrollArea;
class QStackedWidget;

namespace zembra {

class LocalizedText;
class PlanningPrompts;
class ProjectPlanningRepository;
class WorkspaceWindowContext;

// The list and details of the planning items of one kind: characters,
// locations, plot threads or project notes. It creates, edits and deletes
// items, links the selected one to the section selected in the workspace and,
// for characters, shows and manages their relationships. Without a book it
// says so.
//
// Every failed store operation is reported in the window's message bar and
// the pane shows the stored state again.
class PlanningPane : public QWidget
{
    Q_OBJECT
public:
    // From this width on the list stands beside the details.
    static constexpr int wideMinWidth = 620;
    static constexpr int listWidth = 300;
    static constexpr int listShare = 3;
    static constexpr int detailsShare = 2;

    PlanningPane(std::shared_ptr<ProjectPlanningRepository> store, PlanningItemType type,
                 WorkspaceWindowContext &window, PlanningPrompts &prompts, QWidget *parent = nullptr);
    ~PlanningPane() override;

    // The section selected in the workspace and the item a jump asked to show.
    // The first call loads the pane; later, a change of the section or of the
    // asked item reloads it.
    void setSelection(const std::optional<BookNode> &selectedNode, std::optional<qint64> preselectedItemId);
    // Reads everything again, keeping the selection when it still exists.
    void reload();

    PlanningItemType type() const { return _type; }
    const std::vector<PlanningItem> &items() const { return _items; }
    std::optional<qint64> selectedId() const { return _selectedId; }
    std::optional<PlanningItem> selectedItem() const;
    const std::set<qint64> &linkedIds() const { return _linkedIds; }
    const std::vector<BookNode> &usedInNodes() const { return _usedIn; }
    const std::vector<CharacterRelationship> &relationships() const { return _relationships; }
    bool isWide() const { return _wide; }

    // The pane's commands, as its buttons run them.
    void selectItem(const PlanningItem &item);
    void createItem();
    void editItem(const PlanningItem &item);
    void deleteItem(const PlanningItem &item);
    void setLinked(const PlanningItem &item, bool linked);
    void manageRelationships(const PlanningItem &item);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _loadSelection();
    void _showSectionTitle();
    void _showList();
    void markSelectedRow();
    void _showDetails();
    void _arrange(bool wide);
    void _report(const char *englishPrefix, const std::exception &error);

    std::shared_ptr<ProjectPlanningRepository> _store;
    PlanningItemType _type;
    WorkspaceWindowContext &_window;
    PlanningPrompts &_prompts;
    PlanningMessages _messages;

    std::optional<BookNode> _selectedNode;
    std::optional<qint64> _preselectedId;
    std::vector<PlanningItem> _items;
    std::set<qint64> _linkedIds;
    std::vector<BookNode> _usedIn;
    std::vector<CharacterRelationship> _relationships;
    std::optional<qint64> _selectedId;
    bool _wide = true;
    bool _filling = false;
    bool _loaded = false;

    QBoxLayout *_split = nullptr;
    QWidget *_listColumn = nullptr;
    QFrame *_divider = nullptr;
    LocalizedText *_sectionTitle = nullptr;
    QStackedWidget *_listPages = nullptr;
    QListWidget *_list = nullptr;
    QStackedWidget *_detailsPages = nullptr;
    QScrollArea *_detailsScroll = nullptr;
};

} // namespace zembra
