#pragma once

#include "features/workspace/component_placeholder.h"

#include <memory>

namespace zembra {

class ProjectDatabase;

struct MediaLibraryWorkspaceInputs
{
    std::shared_ptr<ProjectDatabase> database;
};

// The cover and the project's images.
class MediaLibraryWorkspace : public InputsPlaceholder<MediaLibraryWorkspaceInputs>
{
public:
    explicit MediaLibraryWorkspace(MediaLibraryWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("MediaLibraryWorkspace"), std::move(inputs), parent)
    {
    }
};

} // namespace zembra
