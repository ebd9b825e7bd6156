#pragma once

#include "ui_kit/component_placeholder.h"

#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class ProjectManuscriptRepository;

struct BookAnalyticsWorkspaceInputs
{
    std::shared_ptr<ProjectManuscriptRepository> database;
    std::function<void(qint64 nodeId)> openNode;
    std::optional<qint64> selectedNodeId;
    std::function<void()> refreshNodes;
};

// The book's counts, readability and findings.
class BookAnalyticsWorkspace : public InputsPlaceholder<BookAnalyticsWorkspaceInputs>
{
public:
    explicit BookAnalyticsWorkspace(BookAnalyticsWorkspaceInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("BookAnalyticsWorkspace"), std::move(inputs), parent)
    {
    }
};

} // namespace zembra
