#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class ProjectPlanningRepository;

// What the characters and plot workspaces receive.
struct PlanningWorkspaceInputs
{
    std::shared_ptr<ProjectPlanningRepository> database; // none before a book is opened
    std::vector<BookNode> nodes;
    std::optional<BookNode> selectedNode;
    std::function<void()> refreshPlanning;
    std::optional<qint64> itemIdToShow;
    std::function<void(const PlanningItem &)> showOnIdeaMap;
};

} // namespace zembra
