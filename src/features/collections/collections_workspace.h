#pragma once

#include "data/records/records.h"
#include "ui_kit/component_placeholder.h"

#include <functional>
#include <memory>
#include <vector>

namespace zembra {

class ProjectCollectionsRepository;

struct CollectionsWorkspaceInputs
{
    std::shared_ptr<ProjectCollectionsRepository> database;
    std::vector<BookNode> nodes;
    std::function<void(qint64 nodeId)> openNode;
};

// The collections mode: hand-picked and saved-search collections of sections.
class CollectionsWorkspace : public InputsPlaceholder<CollectionsWorkspaceInputs>
{
public:
    explicit CollectionsWorkspace(CollectionsWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("CollectionsWorkspace"), std::move(inputs), parent)
    {
        setDetails(describe());
    }

protected:
    QStringList describe() const override
    {
        return {QStringLiteral("%1 sections").arg(inputs().nodes.size())};
    }
};

} // namespace zembra
