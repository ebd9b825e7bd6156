#pragma once

#include "platform/platform_menu.h"
#include "session/command_registry.h"

#include <optional>
#include <vector>

namespace zembra {

// Every command of the App's menu bar. Each item carries its action's value
// plus one as its id.
enum class WorkspaceMenuAction {
    settings,
    newProject,
    openProject,
    openDemoBooks,
    save,
    exportMarkdown,
    exportText,
    exportDocx,
    exportEpub,
    exportPdf,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    findReplace,
    toggleStructure,
    toggleFocusMode,
    whatsNew,
};

// The ids of the window's commands that the app bar offers beyond the menu
// bar's.
namespace workspace_commands {
inline constexpr const char *importManuscript = "importManuscript";
inline constexpr const char *backupProject = "backupProject";
inline constexpr const char *showBackupManager = "showBackupManager";
inline constexpr const char *showTrash = "showTrash";
inline constexpr const char *showWritingGoals = "showWritingGoals";
inline constexpr const char *showManuscriptCheck = "showManuscriptCheck";
inline constexpr const char *showFullBookPreview = "showFullBookPreview";
inline constexpr const char *showAiSettings = "showAiSettings";
inline constexpr const char *previousNode = "previousNode";
inline constexpr const char *nextNode = "nextNode";
inline constexpr const char *appearanceSettings = "appearanceSettings";
inline constexpr const char *languageSettings = "languageSettings";
} // namespace workspace_commands

// The host's own items the menu bar carries, by role.
namespace platform_menu_roles {
inline const QString about = QStringLiteral("about");
inline const QString quit = QStringLiteral("quit");
inline const QString fullScreen = QStringLiteral("fullScreen");
inline const QString minimize = QStringLiteral("minimize");
inline const QString zoom = QStringLiteral("zoom");
inline const QString bringAllToFront = QStringLiteral("bringAllToFront");
} // namespace platform_menu_roles

namespace workspace_menus {

qint64 idOf(WorkspaceMenuAction action);
// None for an id of no item.
std::optional<WorkspaceMenuAction> actionOf(qint64 id);

// The id of the action's command in the CommandRegistry.
QString commandId(WorkspaceMenuAction action);
// Registers the action's command with its English label and shortcut.
QAction *add(CommandRegistry &commands, WorkspaceMenuAction action, CommandRegistry::Handler handler);
// What the enabled rules and the changing labels of the menu commands read.
struct MenuRules
{
    bool projectOpen = false;
    bool canSave = false;
    bool structurePanelVisible = true;
    bool focusMode = false;
};
// Sets the registered menu commands' enabled states and changing labels.
void applyRules(CommandRegistry &commands, const MenuRules &rules);

// The App's menu bar generated from the registered commands: the application
// menu, File, Edit, View, Window and Help, with the labels in the interface
// language in force. An action whose command is not registered shows
// disabled.
std::vector<PlatformMenuItem> build(const CommandRegistry &commands);

// The item of an action anywhere in the menu bar, or null.
const PlatformMenuItem *find(const std::vector<PlatformMenuItem> &menuBar, WorkspaceMenuAction action);

} // namespace workspace_menus

} // namespace zembra
