#pragma once

#include "session/workspace_window_context.h"

namespace zembra {

class ZembraHomeState;

// The window context the workspace window hands its modes: the session's
// book and the window's moves between screens.
class HomeWindowContext : public WorkspaceWindowContext
{
public:
    explicit HomeWindowContext(ZembraHomeState &state);

    std::shared_ptr<ProjectDatabase> database() const override;
    std::shared_ptr<ProjectTextRepository> textRepository() const override;
    std::shared_ptr<ProjectPlanningRepository> planningRepository() const override;
    std::vector<BookNode> nodes() const override;
    std::optional<BookNode> selectedNode() const override;
    void openNode(qint64 nodeId) override;
    void openPlanningItem(const PlanningItem &item) override;
    void showPlanningItemOnIdeaMap(const PlanningItem &item) override;
    void switchMode(const QString &modeId, const WorkspaceModeRequest &request) override;
    void refreshNodes() override;
    void refreshPlanning() override;
    void showMessage(const QString &text) override;

private:
    ZembraHomeState &_state;
};

} // namespace zembra
