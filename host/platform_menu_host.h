#pragma once

#include "platform/method_codec.h"
#include "platform/platform_menu.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QMenuBar;

namespace zembra {

class ChannelMessenger;
class MethodChannel;

// The host's end of the platform-menu channel. While the App publishes a
// menu bar, the window's menu bar shows it instead of the host's own menus
// and reports a chosen item back by its id ("menuSelected"); an empty or null
// menu bar brings the host's own menus back. A malformed model is refused
// with the error "invalid-menu" and changes nothing.
class PlatformMenuHost : public QObject
{
    Q_OBJECT
public:
    PlatformMenuHost(QMenuBar *menuBar, ChannelMessenger *messenger, QObject *parent = nullptr);
    ~PlatformMenuHost() override;

    bool showsAppMenus() const { return m_showsAppMenus; }
    // The host's own item of a role ("about", "quit", "fullScreen",
    // "minimize", "zoom", "bringAllToFront") that an App menu bar may carry.
    // An item of a role the host has not registered is left out.
    void setPlatformItem(const QString &role, QAction *item);
    // The host's own top-level items, whether shown at the moment or not.
    QList<QAction *> hostMenuItems() const;

private:
    MethodResult handleCall(const MethodCall &call);
    void showAppMenus(const std::vector<PlatformMenuItem> &menuBar);
    // Takes the labels, shortcuts and enabled states of a model shaped as the
    // one shown into the items shown (a menu open stays open); answers false,
    // changing nothing, when the shapes differ.
    bool relabelAppMenus(const std::vector<PlatformMenuItem> &menuBar);
    void showHostMenus();
    void clearAppMenus();
    void addItems(QWidget *container, const std::vector<PlatformMenuItem> &items);
    void sendSelection(qint64 id);

    QPointer<QMenuBar> m_menuBar;
    MethodChannel *m_channel = nullptr;
    bool m_showsAppMenus = false;
    QList<QPointer<QAction>> m_hostItems;
    QList<QPointer<QObject>> m_appObjects;
    QHash<QString, QPointer<QAction>> m_platformItems;
    // Host items placed directly in the menu bar by the App's model.
    QList<QPointer<QAction>> m_placedPlatformItems;
};

} // namespace zembra
