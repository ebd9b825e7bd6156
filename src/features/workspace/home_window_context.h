/*
 * Joins eleven window interfaces in one object, so that the modes and controllers can each be
 * given the narrow interface they know while the calls arrive at one place. It works from
 * references to the window's host, services, controllers, panes and save registry, and owns none
 * of them. Where two interfaces ask for the same function, one override here answers both. Steps
 * that can take time or ask the user are coroutine tasks, and plain queries and notices return at
 * once.
 */
#pragma once

#include "features/editor/companion_commands.h"
#include "features/editor/editor_section_controller.h"
#include "features/goals/writing_goals_controller.h"
#include "features/settings/settings_controller.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/home_ai_commands.h"
#include "features/workspace/home_window_host.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "session/workspace_window_context.h"

namespace zembra {

// References are all this header needs of these types, so declarations do; a source file that
// calls into one of them has to include its header.
class WorkspaceControllers;
class WorkspacePanes;
class WorkspaceSaveRegistry;
class WorkspaceServices;

// The window context the workspace window hands its modes and controllers:
// the session's book, the window's moves between screens, its messages and
// the steps (saving, asking about unsaved text) the commands take first.
class HomeWindowContext : public WorkspaceWindowContext, public EditorSectionWindow,
                          public SettingsWindow,
                          public StructureWindow,
                          public MenuWindow,
                          public ProjectCommandsWindow,
                          public CompanionWindow,
                          public NavigationWindow,
                          public GoalsWindow,
                          public ExportWindow,
                          public AiCommandsWindow
{
public:
    // The five arguments are kept as references and cannot be exchanged later, so they have to
    // outlive this object.
    HomeWindowContext(HomeWindowHost &host, WorkspaceServices &services, WorkspaceControllers &controllers,
                      WorkspacePanes &panes, WorkspaceSaveRegistry &saves);

    // What the window saves before the program ends, an open dialog's input too.
    WorkspaceSaveRegistry &saves() { return _saves; }

    // The shared pointer keeps the repository alive for as long as the caller holds it, even if
    // the window moves on to another book meanwhile.
    std::shared_ptr<ProjectFileRepository> project() const override;
    // Returned by value: a caller may go on looping over its list while the window refreshes its
    // own.
    std::vector<BookNode> nodes() const override;
    std::optional<BookNode> selectedNode() const override;
    void openNode(qint64 nodeId) override;
    void openPlanningItem(const PlanningItem &item) override;
    void showPlanningItemOnIdeaMap(const PlanningItem &item) override;
    // Answers nothing, unlike the host's switchMode, whose task tells whether the mode was shown.
    // A caller that depends on the outcome cannot learn it from this call.
    void switchMode(const QString &modeId, const WorkspaceModeRequest &request) override;
    void refreshNodes() override;
    void refreshPlanning() override;
    void showMessage(const QString &text) override;
    void showLastingText(const QString &text) override;
    void clearLastingText(const QString &text) override;

    // ---- the section's commands ----
    QCoro::Task<> saveSection(bool showFeedback) override;
    // The answer exists once the task has finished, so a command has to co_await it before it goes
    // on to replace the text.
    QCoro::Task<bool> confirmLeaveUnsaved() override;
    QCoro::Task<bool> confirmLeaveBook() override;
    // The save step comes by value because a coroutine may resume after the caller's own function
    // object is gone.
    QCoro::Task<bool> backupBeforeVersionDelete(std::function<QCoro::Task<bool>()> save) override;
    void showComments() override;
    double textScale() const override;
    void showMessage(const UiText &text) override;
    void showLastingMessage(const UiText &text) override;
    void clearLastingMessage(const UiText &text) override;

    // ---- the settings ----
    AppLanguage language() const override;
    void setLanguage(AppLanguage language) override;
    AppThemeSettings themeSettings() const override;
    void setThemeSettings(const AppThemeSettings &settings) override;
    bool closing() const override;
    // Takes the task over from the caller, who gets back neither a result nor anything to wait
    // for.
    void runCommand(QCoro::Task<> task) override;

    // ---- the structure ----
    QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) override;
    void applyNavigation(const WorkspaceNavigationResult &result) override;
    void focusSectionText() override;
    void createAutomaticBackup() override;
    // The node is a copy for the coroutine to keep, so a refresh of the structure during the
    // export cannot pull it away.
    QCoro::Task<> exportNode(StructureExportFormat format, BookNode node) override;

    // ---- the menus ----
    workspace_menus::MenuRules menuRules() const override;
    bool showsLoader() const override;
    void unhandledHostCommand(const QString &name) override;

    // ---- the project commands ----
    QCoro::Task<> openProjectPath(QString path) override;
    void showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                           const QString &successMessage) override;
    void applyLibraryResult(const WorkspaceLibraryResult &result) override;
    int saveOpenScreens() override;
    bool keepWordsInRecoveryCopy() override;
    // A reference into a list held elsewhere: copy it before a co_await or before
    // setRecentProjects, either of which may see the list replaced.
    const std::vector<LibraryProject> &recentProjects() const override;
    void setRecentProjects(std::vector<LibraryProject> projects) override;
    void showTranslatedMessage(const QString &text) override;

    // ---- the companions ----
    QCoro::Task<bool> saveCompanions() override;
    // An empty optional stands for no pinned node, here and in setPinnedNode.
    std::optional<qint64> pinnedNodeId() const override;
    void setPinnedNode(std::optional<qint64> nodeId) override;
    CompanionEditorPreferences editorPreferences() const override;
    void setEditorTextScale(double value) override;
    void reloadEditorFromSession() override;
    // ---- the navigation ----
    void showEditor() override;
    // ---- the AI commands ----
    void reloadNodes() override;
    void showVersions() override;

private:
    // Reference members also rule out assigning one context to another.
    HomeWindowHost &_host;
    WorkspaceServices &_services;
    WorkspaceControllers &_controllers;
    WorkspacePanes &_panes;
    WorkspaceSaveRegistry &_saves;
};

} // namespace zembra
