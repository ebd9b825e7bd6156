#include "features/workspace/workspace_menu_controller.h"

#include "data/util/enum_names.h"
#include "l10n/app_localizations.h"
#include "platform/document_channel_client.h"
#include "platform/platform_menu.h"

#include <exception>
#include <utility>

namespace zembra {

WorkspaceMenuController::WorkspaceMenuController(CommandRegistry &commands, MenuWindow &window, QObject *parent)
    : QObject(parent)
    , _commands(commands)
    , _window(window)
{
    // The published labels are in the interface language: a change of it
    // publishes them anew.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this]() { syncPlatformMenus(); });
}

void WorkspaceMenuController::registerEditCommands()
{
    using A = WorkspaceMenuAction;
    const std::pair<A, EditAction> edits[] = {{A::undo, EditAction::undo}, {A::redo, EditAction::redo},
                                              {A::cut, EditAction::cut},   {A::copy, EditAction::copy},
                                              {A::paste, EditAction::paste}, {A::selectAll, EditAction::selectAll}};
    for (const auto &[action, edit] : edits) {
        workspace_menus::add(_commands, action, [this, edit = edit] { performEditAction(edit); });
        // They act on the focused field, a dialog's field too.
        _commands.setRunsInDialogs(workspace_menus::commandId(action));
    }
}

void WorkspaceMenuController::connectBridge(DocumentChannelClient *bridge)
{
    if (_bridge == bridge)
        return;
    if (_bridge)
        disconnect(_bridge, nullptr, this, nullptr);
    _bridge = bridge;
    if (_bridge) {
        // A command chosen before the window took commands was chosen on
        // another screen (the loading screen, the welcome pages): it is past,
        // and runs neither now nor later.
        _lastMenuCommandSerial = _bridge->menuCommandSerial();
        connect(_bridge, &DocumentChannelClient::changed, this, &WorkspaceMenuController::handleMenuCommand);
    }
}

void WorkspaceMenuController::connectPlatformMenus(PlatformMenuClient *menus)
{
    if (_platformMenus == menus)
        return;
    if (_platformMenus)
        disconnect(_platformMenus, nullptr, this, nullptr);
    _platformMenus = menus;
    _publishedMenus.reset();
    _hostShowsMenus = false;
    if (_platformMenus) {
        connect(_platformMenus, &PlatformMenuClient::itemSelected, this, [this](qint64 id) {
            const std::optional<WorkspaceMenuAction> action = workspace_menus::actionOf(id);
            if (action)
                runMenuAction(*action);
        });
    }
}

void WorkspaceMenuController::syncMenuState()
{
    if (!_bridge || _window.closing())
        return;
    const workspace_menus::MenuRules rules = _window.menuRules();
    _bridge->setMenuState(MenuState{rules.projectOpen, rules.canSave});
}

void WorkspaceMenuController::handleMenuCommand()
{
    if (!_bridge)
        return;
    const qint64 serial = _bridge->menuCommandSerial();
    const std::optional<MenuCommand> command = _bridge->menuCommand();
    // The client also notifies for handed-over paths: a serial handled
    // already runs nothing.
    if (!command || serial == _lastMenuCommandSerial)
        return;
    _lastMenuCommandSerial = serial;
    // The host disables its items from the menu state; each command guards
    // itself, so the enabled rules are not checked again here.
    std::optional<WorkspaceMenuAction> action;
    switch (*command) {
    case MenuCommand::newProject: action = WorkspaceMenuAction::newProject; break;
    case MenuCommand::openProject: action = WorkspaceMenuAction::openProject; break;
    case MenuCommand::openDemoBooks: action = WorkspaceMenuAction::openDemoBooks; break;
    case MenuCommand::save: action = WorkspaceMenuAction::save; break;
    case MenuCommand::exportMarkdown: action = WorkspaceMenuAction::exportMarkdown; break;
    case MenuCommand::exportText: action = WorkspaceMenuAction::exportText; break;
    case MenuCommand::exportDocx: action = WorkspaceMenuAction::exportDocx; break;
    case MenuCommand::exportEpub: action = WorkspaceMenuAction::exportEpub; break;
    case MenuCommand::exportPdf: action = WorkspaceMenuAction::exportPdf; break;
    case MenuCommand::preferences: action = WorkspaceMenuAction::settings; break;
    }
    // A command taken while a dialog or a popup menu runs is dropped by the
    // registry, which answers that it knows it.
    if (action && _commands.run(workspace_menus::commandId(*action)))
        return;
    _window.unhandledHostCommand(enumName(*command));
}

std::vector<PlatformMenuItem> WorkspaceMenuController::buildMenus()
{
    // While only the loader shows, the App publishes no menu bar.
    if (_window.showsLoader())
        return {};
    return workspace_menus::build(_commands);
}

bool WorkspaceMenuController::syncPlatformMenus()
{
    if (!_platformMenus || _window.closing())
        return false;
    std::vector<PlatformMenuItem> menus = buildMenus();
    // The host shows its own menus until a first menu bar arrives.
    if (_publishedMenus ? *_publishedMenus == menus : menus.empty())
        return false;
    _publishedMenus = menus;
    const qint64 publishSerial = ++_menuPublishSerial;
    QPointer<WorkspaceMenuController> guard(this);
    const auto answered = [guard, publishSerial, empty = menus.empty()](bool shown) {
        // Only the answer to the latest menu bar counts.
        if (!guard || publishSerial != guard->_menuPublishSerial)
            return;
        const bool showsMenus = shown && !empty;
        if (showsMenus != guard->_hostShowsMenus) {
            guard->_hostShowsMenus = showsMenus;
            emit guard->hostShowsMenusChanged();
        }
    };
    try {
        _platformMenus->setMenus(menus, answered);
    } catch (const std::exception &error) {
        qWarning("Publishing the menu bar failed: %s", error.what());
        answered(false);
    }
    return true;
}

void WorkspaceMenuController::runMenuAction(WorkspaceMenuAction action)
{
    if (!_window.closing())
        _commands.run(workspace_menus::commandId(action));
}

void WorkspaceMenuController::performEditAction(EditAction action)
{
    // The host sends the standard action to whichever field has the focus.
    if (_bridge)
        _bridge->performEditAction(action);
}

} // namespace zembra
