#pragma once

#include "features/workspace/workspace_menus.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace zembra {

class DocumentChannelClient;
class PlatformMenuClient;
enum class EditAction;

// What the menus read of the window and how they run its commands.
class MenuWindow
{
public:
    virtual ~MenuWindow() = default;

    // The menu state the host is told for the window now.
    virtual workspace_menus::MenuRules menuRules() const = 0;
    // Only the loader shows: no menu bar is published.
    virtual bool showsLoader() const = 0;
    virtual bool closing() const = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
    // A host command no registered command answers, by name.
    virtual void unhandledHostCommand(const QString &name) = 0;
};

// The window's menus: the menu bar published to the host (generated from the
// registered commands), the host's numbered menu commands, the menu state
// the host is told, and the standard edit actions the host performs. It
// registers the edit commands of the menu bar; the other commands' owners
// register theirs.
class WorkspaceMenuController : public QObject
{
    Q_OBJECT

public:
    WorkspaceMenuController(CommandRegistry &commands, MenuWindow &window, QObject *parent = nullptr);

    void registerEditCommands();
    void connectBridge(DocumentChannelClient *bridge);
    void connectPlatformMenus(PlatformMenuClient *menus);

    // Tells the host whether a project is open and whether it can save.
    void syncMenuState();
    // Runs the host's last menu command, once per serial.
    void handleMenuCommand();
    // The App's menu bar for the window now; empty while the loader shows.
    std::vector<PlatformMenuItem> buildMenus();
    // Publishes the menu bar to the host when it differs from the last one;
    // answers whether it did.
    bool syncPlatformMenus();
    // The host shows the App's menu bar (so its shortcuts are the host's).
    bool hostShowsMenus() const { return _hostShowsMenus; }
    // Runs a menu item's command without waiting for it.
    void runMenuAction(WorkspaceMenuAction action);
    void performEditAction(EditAction action);

signals:
    // Whether the host shows the App's menu bar changed.
    void hostShowsMenusChanged();

private:
    CommandRegistry &_commands;
    MenuWindow &_window;
    QPointer<DocumentChannelClient> _bridge;
    QPointer<PlatformMenuClient> _platformMenus;
    qint64 _lastMenuCommandSerial = 0;
    std::optional<std::vector<PlatformMenuItem>> _publishedMenus;
    qint64 _menuPublishSerial = 0;
    bool _hostShowsMenus = false;
};

} // namespace zembra
