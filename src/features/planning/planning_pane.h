#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "ui_kit/component_placeholder.h"

#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class ProjectPlanningRepository;

struct PlanningPaneInputs
{
    std::shared_ptr<ProjectPlanningRepository> database;
    std::optional<BookNode> selectedNode;
    PlanningItemType type = PlanningItemType::location;
    std::function<void()> refreshPlanning;
    std::optional<qint64> itemIdToShow;
    std::function<void(const PlanningItem &)> showOnIdeaMap;
};

// The list and editor of the planning items of one type (locations, notes).
class PlanningPane : public InputsPlaceholder<PlanningPaneInputs>
{
public:
    explicit PlanningPane(PlanningPaneInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("PlanningPane"), std::move(inputs), parent)
    {
        setDetails(describe());
    }

protected:
    QStringList describe() const override
    {
        QStringList lines{enumName(inputs().type)};
        if (inputs().itemIdToShow)
            lines << QStringLiteral("preselected item %1").arg(*inputs().itemIdToShow);
        return lines;
    }
};

} // namespace zembra
