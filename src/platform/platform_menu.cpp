/*
 * Converts menu items to the nested maps and lists a channel can carry, reads them back with
 * strict checks, and publishes them through a client. toChannelValue and itemToValue call each
 * other to descend into submenus; fromChannelValue starts itemFromValue at depth 0 for each
 * top-level item. The client owns one MethodChannel: setMenus sends a call through it, and an
 * incoming "menuSelected" call leaves as the itemSelected signal.
 */
#include "platform/platform_menu.h"

#include "platform/method_channel.h"

namespace zembra {

const QString PlatformMenuClient::channelName = QStringLiteral("com.tarnell.zembra/platform-menu");

PlatformMenuItem PlatformMenuItem::command(qint64 id, QString label, QKeySequence shortcut, bool enabled)
{
    PlatformMenuItem item;
    item.kind = Kind::command;
    item.id = id;
    item.label = std::move(label);
    item.shortcut = std::move(shortcut);
    item.enabled = enabled;
    return item;
}

PlatformMenuItem PlatformMenuItem::submenu(QString label, std::vector<PlatformMenuItem> children, bool enabled)
{
    PlatformMenuItem item;
    item.kind = Kind::submenu;
    item.label = std::move(label);
    item.children = std::move(children);
    item.enabled = enabled;
    return item;
}

PlatformMenuItem PlatformMenuItem::divider()
{
    PlatformMenuItem item;
    item.kind = Kind::divider;
    return item;
}

PlatformMenuItem PlatformMenuItem::platform(QString role)
{
    PlatformMenuItem item;
    item.kind = Kind::platform;
    item.role = std::move(role);
    return item;
}

// Compares every field, including those the kind does not use. The factories leave these at their
// defaults; a divider given the id 5 by hand would not equal itself after a trip over the channel,
// which returns it with id 0.
bool PlatformMenuItem::operator==(const PlatformMenuItem &other) const
{
    return kind == other.kind && id == other.id && label == other.label && shortcut == other.shortcut
        && enabled == other.enabled && children == other.children && role == other.role;
}

namespace platform_menu {
namespace {

const QString kindKey = QStringLiteral("kind");
const QString idKey = QStringLiteral("id");
const QString labelKey = QStringLiteral("label");
const QString shortcutKey = QStringLiteral("shortcut");
const QString enabledKey = QStringLiteral("enabled");
const QString childrenKey = QStringLiteral("children");
const QString roleKey = QStringLiteral("role");

// Tests the exact type and converts nothing, so the number 1 does not pass as a bool, nor the text
// "5" as an id. A missing key yields an invalid QVariant and fails as well.
bool isOfType(const QVariant &value, QMetaType::Type type)
{
    return value.metaType().id() == type;
}

QVariant itemToValue(const PlatformMenuItem &item)
{
    QVariantMap map;
    // Dividers and platform items return early because they carry no label or enabled state;
    // commands and submenus break out to share the two inserts at the end.
    switch (item.kind) {
    case PlatformMenuItem::Kind::divider:
        map.insert(kindKey, QStringLiteral("divider"));
        return map;
    case PlatformMenuItem::Kind::platform:
        map.insert(kindKey, QStringLiteral("platform"));
        map.insert(roleKey, item.role);
        return map;
    case PlatformMenuItem::Kind::command:
        map.insert(kindKey, QStringLiteral("command"));
        // A qint64 is stored as LongLong, the one type itemFromValue accepts for an id.
        map.insert(idKey, item.id);
        // The portable form does not depend on the platform or language, so both ends read the
        // same keys. An empty shortcut becomes an empty string and reads back as empty.
        map.insert(shortcutKey, item.shortcut.toString(QKeySequence::PortableText));
        break;
    case PlatformMenuItem::Kind::submenu:
        map.insert(kindKey, QStringLiteral("submenu"));
        map.insert(childrenKey, toChannelValue(item.children));
        break;
    }
    map.insert(labelKey, item.label);
    map.insert(enabledKey, item.enabled);
    return map;
}

std::optional<PlatformMenuItem> itemFromValue(const QVariant &value, int depth)
{
    if (!isOfType(value, QMetaType::QVariantMap))
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const QVariant kind = map.value(kindKey);
    if (!isOfType(kind, QMetaType::QString))
        return std::nullopt;

    PlatformMenuItem item;
    if (kind.toString() == QLatin1String("divider"))
        return PlatformMenuItem::divider();
    if (kind.toString() == QLatin1String("platform")) {
        const QVariant role = map.value(roleKey);
        if (!isOfType(role, QMetaType::QString))
            return std::nullopt;
        return PlatformMenuItem::platform(role.toString());
    }

    const QVariant label = map.value(labelKey);
    if (!isOfType(label, QMetaType::QString))
        return std::nullopt;
    item.label = label.toString();
    // An absent entry keeps the default, true; one that is present with another type rejects the
    // item. The shortcut below follows the same rule.
    if (map.contains(enabledKey)) {
        const QVariant enabled = map.value(enabledKey);
        if (!isOfType(enabled, QMetaType::Bool))
            return std::nullopt;
        item.enabled = enabled.toBool();
    }

    if (kind.toString() == QLatin1String("command")) {
        const QVariant id = map.value(idKey);
        if (!isOfType(id, QMetaType::LongLong))
            return std::nullopt;
        item.kind = PlatformMenuItem::Kind::command;
        item.id = id.toLongLong();
        if (map.contains(shortcutKey)) {
            const QVariant shortcut = map.value(shortcutKey);
            if (!isOfType(shortcut, QMetaType::QString))
                return std::nullopt;
            item.shortcut = QKeySequence::fromString(shortcut.toString(), QKeySequence::PortableText);
        }
        return item;
    }
    if (kind.toString() == QLatin1String("submenu")) {
        // A fixed bound keeps a hostile or broken model from recursing without end.
        constexpr int maximumDepth = 16;
        // Top-level items have depth 0, so submenus at depths 0 to 15 are accepted and one at 16
        // is refused, even when it has no children. A command at depth 16 still passes, since only
        // submenus are tested.
        if (depth >= maximumDepth || !isOfType(map.value(childrenKey), QMetaType::QVariantList))
            return std::nullopt;
        item.kind = PlatformMenuItem::Kind::submenu;
        for (const QVariant &child : map.value(childrenKey).toList()) {
            // A bad child rejects its submenu, and through the callers the whole menu bar, so a
            // partly read menu is never returned.
            std::optional<PlatformMenuItem> parsed = itemFromValue(child, depth + 1);
            if (!parsed)
                return std::nullopt;
            item.children.push_back(std::move(*parsed));
        }
        return item;
    }
    return std::nullopt;
}

} // namespace

QVariant toChannelValue(const std::vector<PlatformMenuItem> &menuBar)
{
    QVariantList list;
    for (const PlatformMenuItem &item : menuBar)
        list.append(itemToValue(item));
    return list;
}

std::optional<std::vector<PlatformMenuItem>> fromChannelValue(const QVariant &value)
{
    // The codec decodes a CBOR null to an invalid QVariant, which is what this tests. An empty
    // list gives the same empty menu bar; nullopt is kept for malformed values.
    if (!value.isValid())
        return std::vector<PlatformMenuItem>{};
    if (!isOfType(value, QMetaType::QVariantList))
        return std::nullopt;
    std::vector<PlatformMenuItem> menuBar;
    for (const QVariant &element : value.toList()) {
        std::optional<PlatformMenuItem> item = itemFromValue(element, 0);
        if (!item)
            return std::nullopt;
        menuBar.push_back(std::move(*item));
    }
    return menuBar;
}

} // namespace platform_menu

PlatformMenuClient::PlatformMenuClient(ChannelMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_channel(new MethodChannel(channelName, messenger, this))
{
    // Each call is answered with success, and one with another method name or argument type emits
    // nothing. Directly connected slots run before the answer is returned, so an exception from
    // one reaches the channel as a failed call.
    m_channel->setMethodCallHandler([this](const MethodCall &call) {
        if (call.method == QLatin1String("menuSelected") && call.arguments.metaType().id() == QMetaType::LongLong)
            emit itemSelected(call.arguments.toLongLong());
        return MethodResult::success();
    });
}

PlatformMenuClient::~PlatformMenuClient() = default;

void PlatformMenuClient::setMenus(const std::vector<PlatformMenuItem> &menuBar, std::function<void(bool shown)> shown)
{
    // A callback rather than a suspended coroutine: the callback goes with the
    // channel when the answer never comes.
    m_channel->invokeMethod(QStringLiteral("setMenus"), platform_menu::toChannelValue(menuBar),
                            [shown = std::move(shown)](const MethodResponse &response) {
                                // The callback is optional, and calling an empty std::function
                                // would throw. Every status but success, a missing handler
                                // included, is reported as false.
                                if (shown)
                                    shown(response.succeeded());
                            });
}

} // namespace zembra
