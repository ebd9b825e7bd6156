#pragma once

#include "ui_kit/component_placeholder.h"
#include "session/workspace_save_handle.h"

#include <memory>

namespace zembra {

class ProjectPublishingRepository;

struct PublishingPackageWorkspaceInputs
{
    std::shared_ptr<ProjectPublishingRepository> database;
    // The window reaches the workspace's save through this handle.
    WorkspaceSaveHandle *key = nullptr;
};

// The publishing package: pitch, synopsis, author, rights and readiness.
class PublishingPackageWorkspace : public InputsPlaceholder<PublishingPackageWorkspaceInputs>
{
public:
    explicit PublishingPackageWorkspace(PublishingPackageWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("PublishingPackageWorkspace"), std::move(inputs), parent)
    {
        // Nothing is edited here yet, so there is never anything to save.
        if (this->inputs().key)
            this->inputs().key->attach(this, []() -> QCoro::Task<bool> { co_return true; });
    }
};

} // namespace zembra
