#pragma once

#include "data/records/records.h"
#include "features/planning/planning_grid_model.h"
#include "features/planning/planning_messages.h"

#include <QWidget>
#include <vector>

class QStackedWidget;

namespace zembra {

class LocalizedText;
class PlanningGridView;
class PlanningPrompts;
class ProjectPlanningRepository;
class WorkspaceWindowContext;

// The body of a grid dialog: the grid of the book's sections and the
// characters' arcs or the plot threads, or the message why there is none
// yet. A cell opens the cell dialog; every change reloads the grid.
class PlanningGridPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int marginLeft = 16;
    static constexpr int marginTop = 16;
    static constexpr int marginRight = 16;
    static constexpr int marginBottom = 28;

    PlanningGridPane(PlanningGridKind kind, ProjectPlanningRepository &store, std::vector<BookNode> nodes,
                     WorkspaceWindowContext &window, PlanningPrompts &prompts, QWidget *parent = nullptr);

    void reload();
    // The cell dialog of one cell and what its answer does.
    void editCell(int row, int column);

    const PlanningGridModel &model() const { return *_model; }
    PlanningGridView *view() const { return _view; }
    // The message shown instead of the grid (English, or the load error); empty while the grid shows.
    QString message() const;

private:
    PlanningGridKind _kind;
    ProjectPlanningRepository &_store;
    std::vector<PlanningGridRow> _rows;
    WorkspaceWindowContext &_window;
    PlanningPrompts &_prompts;
    PlanningMessages _messages;
    PlanningGridModel *_model = nullptr;
    PlanningGridView *_view = nullptr;
    QStackedWidget *_pages = nullptr;
    LocalizedText *_message = nullptr;
};

} // namespace zembra
