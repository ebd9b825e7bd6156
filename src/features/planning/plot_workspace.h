/*
 * Stands in for the plot workspace, showing as its detail which item it was asked to preselect, if
 * there is one.
 */
#pragma once

#include "features/planning/planning_workspace_inputs.h"
#include "ui_kit/component_placeholder.h"

namespace zembra {

// The planning workspace of plot threads and the plot grid.
class PlotWorkspace : public InputsPlaceholder<PlanningWorkspaceInputs>
{
public:
    explicit PlotWorkspace(PlanningWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("PlotWorkspace"), std::move(inputs), parent)
    {
        // Called here because the base constructor cannot reach this class's describe(); item 42
        // gives "preselected item 42".
        setDetails(describe());
    }

protected:
    QStringList describe() const override
    {
        if (!inputs().itemIdToShow)
            return {};
        return {QStringLiteral("preselected item %1").arg(*inputs().itemIdToShow)};
    }
};

} // namespace zembra
