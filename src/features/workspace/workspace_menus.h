#pragma once

#include "platform/platform_menu.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"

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

// The id of the action's command in the CommandRegistry (one of
// command_ids).
QString commandId(WorkspaceMenuAction action);
// Registers the action's command with its English label and shortcut; its
// owner sets its enabled state.
QAction *add(CommandRegistry &commands, WorkspaceMenuAction action, CommandRegistry::Handler handler);
// The menu state the host is told.
struct MenuRules
{
    bool projectOpen = false;
    bool canSave = false;
};

// The App's menu bar generated from the registered commands: the application
// menu, File, Edit, View, Window and Help, with the labels in the interface
// language in force. An action whose command is not registered shows
// disabled.
std::vector<PlatformMenuItem> build(const CommandRegistry &commands);

// The item of an action anywhere in the menu bar, or null.
const PlatformMenuItem *find(const std::vector<PlatformMenuItem> &menuBar, WorkspaceMenuAction action);

} // namespace workspace_menus

} // namespace zembra
