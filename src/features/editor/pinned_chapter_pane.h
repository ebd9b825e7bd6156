#pragma once

#include "ui_kit/component_placeholder.h"
#include "session/workspace_save_handle.h"

#include <functional>
#include <memory>

namespace zembra {

class ProjectDraftRepository;

struct PinnedChapterPaneInputs
{
    std::shared_ptr<ProjectDraftRepository> database;
    qint64 nodeId = 0;
    double lineHeight = 1.45;
    double paragraphSpacing = 8;
    double textScale = 1.0;
    std::function<void()> close;
    std::function<void()> saved;
    // The window reaches the pane's save through this handle.
    WorkspaceSaveHandle *key = nullptr;
};

// A second section kept open beside the editor, with its own autosave.
class PinnedChapterPane : public InputsPlaceholder<PinnedChapterPaneInputs>
{
public:
    explicit PinnedChapterPane(PinnedChapterPaneInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("PinnedChapterPane"), std::move(inputs), parent)
    {
        // Nothing is edited here yet, so there is never anything to save.
        if (this->inputs().key)
            this->inputs().key->attach(this, []() -> QCoro::Task<bool> { co_return true; });
        setDetails(describe());
    }

protected:
    QStringList describe() const override { return {QStringLiteral("node %1").arg(inputs().nodeId)}; }
};

} // namespace zembra
