#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>
#include <functional>
#include <vector>

namespace zembra {

class ChannelMessenger;
class MethodChannel;

// One entry of a menu bar the App publishes for the host to show: a command
// (answered by its id when chosen), a submenu, a divider, or one of the
// host's own items (about, quit, full screen, minimise...) named by its role,
// which the host shows with its own label and behaviour, and leaves out when
// it has no item of that role.
struct PlatformMenuItem
{
    enum class Kind { command, submenu, divider, platform };

    Kind kind = Kind::command;
    qint64 id = 0;               // command
    QString label;               // command, submenu
    QKeySequence shortcut;       // command; empty for none
    bool enabled = true;         // command, submenu
    std::vector<PlatformMenuItem> children; // submenu
    QString role;                // platform

    static PlatformMenuItem command(qint64 id, QString label, QKeySequence shortcut = {}, bool enabled = true);
    static PlatformMenuItem submenu(QString label, std::vector<PlatformMenuItem> children, bool enabled = true);
    static PlatformMenuItem divider();
    static PlatformMenuItem platform(QString role);

    bool operator==(const PlatformMenuItem &other) const;
};

// The wire form of a menu bar and back. A null value is the empty menu bar.
namespace platform_menu {
QVariant toChannelValue(const std::vector<PlatformMenuItem> &menuBar);
// Nothing when the value is not a well-formed menu bar.
std::optional<std::vector<PlatformMenuItem>> fromChannelValue(const QVariant &value);
} // namespace platform_menu

// The App's end of the platform-menu channel. While the App publishes a menu
// bar, the host shows it in place of its own menus and reports a chosen item
// by its id; publishing an empty menu bar gives the host its own menus back.
class PlatformMenuClient : public QObject
{
    Q_OBJECT
public:
    static const QString channelName;

    explicit PlatformMenuClient(ChannelMessenger *messenger, QObject *parent = nullptr);
    ~PlatformMenuClient() override;

    // Publishes the menu bar. `shown` learns, on a later turn, whether the host
    // shows it: false when it refused it or there is no host. An answer that
    // comes after this client is gone is dropped, and leaves nothing behind.
    // Throws ArgumentError when an item cannot cross the channel.
    void setMenus(const std::vector<PlatformMenuItem> &menuBar, std::function<void(bool shown)> shown = {});

signals:
    void itemSelected(qint64 id);

private:
    MethodChannel *m_channel = nullptr;
};

} // namespace zembra
