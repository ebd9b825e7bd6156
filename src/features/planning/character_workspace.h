/*
 * Shows a placeholder that holds the workspace's inputs and describes the preselected item, if
 * there is one.
 */
#pragma once

#include "features/planning/planning_workspace_inputs.h"
#include "ui_kit/component_placeholder.h"

namespace zembra {

// The planning workspace of characters, their arcs and relationships.
class CharacterWorkspace : public InputsPlaceholder<PlanningWorkspaceInputs>
{
public:
    explicit CharacterWorkspace(PlanningWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("CharacterWorkspace"), std::move(inputs), parent)
    {
        // Called from this constructor's body, because a virtual call made while the base is being
        // constructed would not reach the override below.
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
