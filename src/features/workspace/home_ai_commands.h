#pragma once

#include "features/ai/ai_branch_commands.h"
#include "features/ai/ai_section_commands.h"

#include <QObject>

#include <memory>

namespace zembra {

class AiPrompts;
class AiRevisionWorkflow;
class ZembraHomeState;

// The window's AI commands: the section's revision and clipboard round trip,
// and the branches the tree makes. It gives them what they need of the window
// and hands the tree and the settings their AI parts.
class HomeAiCommands : public QObject, public AiSectionWindow, public AiBranchWindow
{
    Q_OBJECT

public:
    HomeAiCommands(ZembraHomeState &state, AiPrompts &prompts);
    ~HomeAiCommands() override;

    AiSectionCommands &section() { return *_section; }
    AiBranchCommands &branches() { return *_branches; }
    AiRevisionWorkflow &workflow() { return *_workflow; }

    // ---- the window, for the commands ----
    QCoro::Task<> saveSilently() override;
    QString bodyText() const override;
    std::pair<int, int> bodySelection() const override;
    double textScale() const override;
    void applyEditorText(const QString &content, const QString &title) override;
    QCoro::Task<> refreshWorkspaceNodes() override;
    void showVersions() override;
    bool shown() const override;
    void showMessage(const UiText &text) override;
    QCoro::Task<bool> confirmLeaveUnsaved() override;
    QCoro::Task<std::optional<AiSettings>> resolveAiSettings() override;
    QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) override;

private:
    ZembraHomeState &_state;
    AiPrompts &_prompts;
    std::unique_ptr<AiRevisionWorkflow> _workflow;
    std::unique_ptr<AiSectionCommands> _section;
    std::unique_ptr<AiBranchCommands> _branches;
};

} // namespace zembra
