#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "ui_kit/component_placeholder.h"
#include "features/idea_map/idea_map_focus_target.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class ProjectIdeaMapRepository;

struct IdeaMapWorkspaceInputs
{
    std::shared_ptr<ProjectIdeaMapRepository> database;
    std::vector<BookNode> nodes;
    std::function<void(qint64 nodeId)> openNode;
    std::function<void()> refreshNodes;
    std::function<void(const PlanningItem &)> openPlanningItem;
    std::optional<IdeaMapFocusTarget> focusTarget;
    std::function<void()> focusHandled;
};

// The idea map: boards of cards, groups and connections.
class IdeaMapWorkspace : public InputsPlaceholder<IdeaMapWorkspaceInputs>
{
public:
    explicit IdeaMapWorkspace(IdeaMapWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("IdeaMapWorkspace"), std::move(inputs), parent)
    {
        setDetails(describe());
    }

protected:
    QStringList describe() const override
    {
        if (!inputs().focusTarget)
            return {};
        return {QStringLiteral("focus: %1 %2")
                    .arg(inputs().focusTarget->kind == IdeaMapCardKind::bookNode ? QStringLiteral("node")
                                                                                 : QStringLiteral("planning item"))
                    .arg(inputs().focusTarget->id)};
    }
};

} // namespace zembra
