#pragma once

#include "data/records/records.h"
#include "features/planning/planning_grid_model.h"

#include <QDialog>
#include <vector>

namespace zembra {

class PlanningGridPane;
class PlanningPrompts;
class ProjectPlanningRepository;
class WorkspaceWindowContext;

// The full-window page of a grid: a title bar ("Character arcs" or "Plot
// grid", the plot grid with "New plot thread") with "Close", and the grid.
class PlanningGridDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int titleBarPadding = 12;

    PlanningGridDialog(PlanningGridKind kind, ProjectPlanningRepository &store, std::vector<BookNode> nodes,
                       WorkspaceWindowContext &window, PlanningPrompts &prompts, QWidget *parent = nullptr);

    PlanningGridPane *pane() const { return _pane; }
    // "New plot thread": asks for the thread and shows its new column.
    void createThread();

private:
    ProjectPlanningRepository &_store;
    WorkspaceWindowContext &_window;
    PlanningPrompts &_prompts;
    PlanningGridPane *_pane = nullptr;
};

} // namespace zembra
