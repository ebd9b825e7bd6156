#include "features/workspace/home_window_context.h"

#include "data/store/project_database.h"
#include "features/workspace/zembra_home_state.h"

namespace zembra {

HomeWindowContext::HomeWindowContext(ZembraHomeState &state)
    : _state(state)
{
}

std::shared_ptr<ProjectDatabase> HomeWindowContext::database() const
{
    return _state.projectDatabase();
}

std::shared_ptr<ProjectTextRepository> HomeWindowContext::textRepository() const
{
    return _state.projectTextRepository();
}

std::shared_ptr<ProjectPlanningRepository> HomeWindowContext::planningRepository() const
{
    return _state.projectDatabase();
}

std::vector<BookNode> HomeWindowContext::nodes() const
{
    return _state.nodes();
}

std::optional<BookNode> HomeWindowContext::selectedNode() const
{
    return _state.selectedNode();
}

void HomeWindowContext::openNode(qint64 nodeId)
{
    _state.run(_state.openNodeFromWorkspace(nodeId));
}

void HomeWindowContext::openPlanningItem(const PlanningItem &item)
{
    _state.openPlanningItemFromWorkspace(item);
}

void HomeWindowContext::showPlanningItemOnIdeaMap(const PlanningItem &item)
{
    _state.run(_state.showPlanningItemOnIdeaMap(item));
}

void HomeWindowContext::switchMode(const QString &modeId, const WorkspaceModeRequest &request)
{
    _state.run([](ZembraHomeState &state, QString id, WorkspaceModeRequest jump) -> QCoro::Task<> {
        co_await state.switchMode(id, jump);
    }(_state, modeId, request));
}

void HomeWindowContext::refreshNodes()
{
    _state.run(_state.refreshWorkspaceNodes());
}

void HomeWindowContext::refreshPlanning()
{
    _state.run(_state.refreshSelectedNodePlanningItems());
}

void HomeWindowContext::showMessage(const QString &text)
{
    _state.showMessage(text);
}

} // namespace zembra
