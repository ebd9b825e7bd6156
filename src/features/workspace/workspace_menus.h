#pragma once

#include "platform/platform_menu.h"

#include <functional>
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

// What the enabled rules and the changing labels read.
struct WorkspaceMenuState
{
    bool projectOpen = false;
    bool canSave = false;
    bool structurePanelVisible = true;
    bool focusMode = false;
    // Whether the window has the command behind an action yet; an action
    // without one is shown disabled. Every action has one when not given.
    std::function<bool(WorkspaceMenuAction)> hasCommand;
};

namespace workspace_menus {

qint64 idOf(WorkspaceMenuAction action);
// None for an id of no item.
std::optional<WorkspaceMenuAction> actionOf(qint64 id);

// The App's menu bar: the application menu, File, Edit, View, Window and
// Help, with the labels in the interface language in force.
std::vector<PlatformMenuItem> build(const WorkspaceMenuState &state);

// The item of an action anywhere in the menu bar, or null.
const PlatformMenuItem *find(const std::vector<PlatformMenuItem> &menuBar, WorkspaceMenuAction action);

} // namespace workspace_menus

} // namespace zembra
