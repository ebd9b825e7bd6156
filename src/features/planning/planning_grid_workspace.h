#pragma once

#include "data/records/records.h"
#include "features/planning/planning_grid_model.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace zembra {

class LocalizedButton;
class PlanningPane;
class PlanningPrompts;
class ProjectPlanningRepository;
class WorkspaceWindowContext;

// The characters and the plot modes: the button that opens the grid (the
// characters' arcs or the plot grid) above the planning pane of characters
// or plot threads. Closing the grid reloads the pane, since cells also link
// items to sections.
class PlanningGridWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr int gap = 8;

    PlanningGridWorkspace(PlanningGridKind kind, std::shared_ptr<ProjectPlanningRepository> store,
                          WorkspaceWindowContext &window, PlanningPrompts &prompts, QWidget *parent = nullptr);

    PlanningGridKind kind() const { return _kind; }
    PlanningPane *pane() const { return _pane; }
    LocalizedButton *openButton() const { return _open; }
    // Shows the grid until it is closed, then reloads the pane.
    void openGrid();

private:
    PlanningGridKind _kind;
    std::shared_ptr<ProjectPlanningRepository> _store;
    WorkspaceWindowContext &_window;
    PlanningPrompts &_prompts;
    LocalizedButton *_open = nullptr;
    PlanningPane *_pane = nullptr;
};

} // namespace zembra
