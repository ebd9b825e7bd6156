#pragma once

#include "features/ai/ai_branch_commands.h"
#include "features/ai/ai_section_commands.h"

#include <QObject>

#include <memory>

namespace zembra {

class AiPrompts;
class AiRevisionWorkflow;
class AiSettingsStore;
class CommandRegistry;
class EditorController;
class EditorVersionCommands;
class ProjectSessionController;
class RichClipboard;
class SettingsController;
class StructureController;

// What the AI commands need of the window around them.
class AiCommandsWindow
{
public:
    virtual ~AiCommandsWindow() = default;

    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    virtual QCoro::Task<bool> confirmLeaveUnsaved() = 0;
    virtual QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) = 0;
    virtual void focusSectionText() = 0;
    // Reloads the tree (and the editor's text when it holds nothing
    // unsaved) at once; a store error is thrown to the caller.
    virtual void reloadNodes() = 0;
    // Shows the inspector's versions tab.
    virtual void showVersions() = 0;
    virtual double textScale() const = 0;
    virtual bool closing() const = 0;
    virtual void showMessage(const UiText &text) = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// The window's AI commands: the section's revision and clipboard round trip,
// and the branches the tree makes. It gives them what they need of the window
// and hands the tree and the settings their AI parts.
class HomeAiCommands : public QObject, public AiSectionWindow, public AiBranchWindow
{
    Q_OBJECT

public:
    struct Services
    {
        AiSettingsStore &settingsStore;
        ProjectSessionController &session;
        EditorController &editor;
        EditorVersionCommands &versions;
        // The tree and the settings receive the branch actions and the
        // settings dialog.
        StructureController &structure;
        SettingsController &settings;
        // None: the section's exports and imports do nothing.
        RichClipboard *clipboard = nullptr;
    };

    HomeAiCommands(Services services, AiPrompts &prompts, AiCommandsWindow &window);
    ~HomeAiCommands() override;

    // Registers the section's revision, export and import, enabled while
    // the selection offers them.
    void registerCommands(CommandRegistry &commands);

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
    void focusSectionText() override;

private:
    void updateCommands();

    Services _services;
    AiPrompts &_prompts;
    AiCommandsWindow &_window;
    CommandRegistry *_commands = nullptr;
    std::unique_ptr<AiRevisionWorkflow> _workflow;
    std::unique_ptr<AiSectionCommands> _section;
    std::unique_ptr<AiBranchCommands> _branches;
};

} // namespace zembra
