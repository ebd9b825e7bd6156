#pragma once

#include "ui_kit/component_placeholder.h"

#include <functional>
#include <memory>

namespace zembra {

class ProjectStructureRepository;

struct SceneBoardWorkspaceInputs
{
    std::shared_ptr<ProjectStructureRepository> database;
    // Always true from the window; the board does not read it.
    bool showSections = true;
    std::function<void()> refreshNodes;
    std::function<void(qint64 nodeId)> openNode;
};

// The manuscript board: sections as cards in columns by status.
class SceneBoardWorkspace : public InputsPlaceholder<SceneBoardWorkspaceInputs>
{
public:
    explicit SceneBoardWorkspace(SceneBoardWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("SceneBoardWorkspace"), std::move(inputs), parent)
    {
    }
};

} // namespace zembra
