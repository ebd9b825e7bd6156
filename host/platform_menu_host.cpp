/*
 * Swaps the contents of a menu bar between the host's own actions and menus built from a model
 * that arrives over a method channel. A "setMenus" call is decoded first. An empty model then
 * restores the host's actions, and any other model is either written into the matching actions
 * already shown or built anew after the old ones are cleared. Triggering a built command sends its
 * id back over the same channel. The saved host actions, the built objects and the borrowed
 * platform actions are tracked separately, because only the built objects may be deleted.
 */
#include "platform_menu_host.h"

#include "platform/method_channel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace zembra {

PlatformMenuHost::PlatformMenuHost(QMenuBar *menuBar, ChannelMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_menuBar(menuBar)
    , m_channel(new MethodChannel(PlatformMenuClient::channelName, messenger, this))
{
    // The handler holds a guarded pointer, so a call that arrives after this object is gone gets a
    // plain success instead of reaching a dead host.
    QPointer<PlatformMenuHost> self(this);
    m_channel->setMethodCallHandler([self](const MethodCall &call) {
        if (!self)
            return MethodResult::success();
        return self->handleCall(call);
    });
}

PlatformMenuHost::~PlatformMenuHost() = default;

QList<QAction *> PlatformMenuHost::hostMenuItems() const
{
    // While the App's menus are shown, the bar's actions are not the host's, so the answer comes
    // from the saved list, less any action destroyed since.
    if (!m_showsAppMenus)
        return m_menuBar ? m_menuBar->actions() : QList<QAction *>{};
    QList<QAction *> items;
    for (const QPointer<QAction> &item : m_hostItems) {
        if (item)
            items.append(item);
    }
    return items;
}

void PlatformMenuHost::setPlatformItem(const QString &role, QAction *item)
{
    // Only stores the action, replacing an earlier one of the same role; menus already shown pick
    // it up with the next "setMenus" call.
    m_platformItems.insert(role, item);
}

MethodResult PlatformMenuHost::handleCall(const MethodCall &call)
{
    if (call.method != QLatin1String("setMenus"))
        return MethodResult::notImplemented();
    const std::optional<std::vector<PlatformMenuItem>> menuBar = platform_menu::fromChannelValue(call.arguments);
    // Refused before anything is touched, so the menus shown stay as they were.
    if (!menuBar)
        return MethodResult::error(QStringLiteral("invalid-menu"));
    if (menuBar->empty())
        showHostMenus();
    else
        showAppMenus(*menuBar);
    return MethodResult::success();
}

void PlatformMenuHost::showAppMenus(const std::vector<PlatformMenuItem> &menuBar)
{
    if (!m_menuBar)
        return;
    // The host's actions are saved only on the first switch. Saving them again for a later model
    // would record the App's items as the host's.
    if (!m_showsAppMenus) {
        m_hostItems.clear();
        for (QAction *item : m_menuBar->actions()) {
            m_hostItems.append(item);
            m_menuBar->removeAction(item);
        }
        m_showsAppMenus = true;
    } else {
        // A new model that differs only in its words and states (the App's
        // interface language changed, a command became available) relabels
        // the menus shown.
        if (relabelAppMenus(menuBar))
            return;
        clearAppMenus();
    }
    addItems(m_menuBar, menuBar);
}

namespace {

// Pairs each item of the model with the action that shows it in the
// container, as addItems placed them; false when the container shows
// another shape.
bool pairItems(QWidget *container, const std::vector<PlatformMenuItem> &items,
               const QHash<QString, QPointer<QAction>> &platformItems,
               std::vector<std::pair<QAction *, const PlatformMenuItem *>> &pairs)
{
    const QList<QAction *> actions = container->actions();
    qsizetype next = 0;
    for (const PlatformMenuItem &item : items) {
        // addItems places nothing for a role without a live action, so such an item must not use
        // up an action here. With a submenu, an unregistered role and a command, two actions
        // match: next ends at 2.
        if (item.kind == PlatformMenuItem::Kind::platform && !platformItems.value(item.role))
            continue;
        if (next >= actions.size())
            return false;
        QAction *action = actions.at(next++);
        switch (item.kind) {
        case PlatformMenuItem::Kind::divider:
            if (!action->isSeparator())
                return false;
            break;
        case PlatformMenuItem::Kind::platform:
            if (action != platformItems.value(item.role))
                return false;
            break;
        case PlatformMenuItem::Kind::submenu:
            if (!action->menu() || !pairItems(action->menu(), item.children, platformItems, pairs))
                return false;
            pairs.emplace_back(action, &item);
            break;
        case PlatformMenuItem::Kind::command:
            // The id must match too, because the triggered connection made in addItems captured
            // it; new words on an action with another id would report the wrong choice.
            if (action->isSeparator() || action->menu() || action->property("zembraMenuItemId") != QVariant(item.id))
                return false;
            pairs.emplace_back(action, &item);
            break;
        }
    }
    // Actions left over mean that the model has become shorter, which is another shape.
    return next == actions.size();
}

} // namespace

bool PlatformMenuHost::relabelAppMenus(const std::vector<PlatformMenuItem> &menuBar)
{
    // All pairs are gathered before the first change, so a mismatch deep in a submenu leaves every
    // label untouched. Dividers and platform items yield no pair, as they take nothing from the
    // model.
    std::vector<std::pair<QAction *, const PlatformMenuItem *>> pairs;
    if (!pairItems(m_menuBar, menuBar, m_platformItems, pairs))
        return false;
    for (const auto &[action, item] : pairs) {
        if (item->kind == PlatformMenuItem::Kind::submenu) {
            action->menu()->setTitle(item->label);
            action->menu()->setEnabled(item->enabled);
        } else {
            action->setText(item->label);
            action->setShortcut(item->shortcut);
            action->setEnabled(item->enabled);
        }
    }
    return true;
}

void PlatformMenuHost::showHostMenus()
{
    if (!m_showsAppMenus || !m_menuBar)
        return;
    // The App's items go first, so that the bar then holds the host's actions alone, in their
    // saved order.
    clearAppMenus();
    for (const QPointer<QAction> &item : std::as_const(m_hostItems)) {
        if (item)
            m_menuBar->addAction(item);
    }
    m_hostItems.clear();
    m_showsAppMenus = false;
}

// Both callers have checked that m_menuBar is alive. Only objects placed directly in the bar are
// listed, since nested ones are children of their menu and are deleted with it.
void PlatformMenuHost::clearAppMenus()
{
    for (const QPointer<QObject> &object : std::as_const(m_appObjects)) {
        if (!object)
            continue;
        if (auto *menu = qobject_cast<QMenu *>(object.data()))
            m_menuBar->removeAction(menu->menuAction());
        else if (auto *action = qobject_cast<QAction *>(object.data()))
            m_menuBar->removeAction(action);
        // Later: a menu of the old model may still be open while the new one arrives.
        object->deleteLater();
    }
    m_appObjects.clear();
    // The host's own items stay alive: they belong to its menus.
    for (const QPointer<QAction> &item : std::as_const(m_placedPlatformItems)) {
        if (item)
            m_menuBar->removeAction(item);
    }
    m_placedPlatformItems.clear();
}

// Calls itself for submenus, with the new menu as container. pairItems relies on the order and the
// omissions here, so the two must change together.
void PlatformMenuHost::addItems(QWidget *container, const std::vector<PlatformMenuItem> &items)
{
    const bool topLevel = container == m_menuBar;
    for (const PlatformMenuItem &item : items) {
        switch (item.kind) {
        case PlatformMenuItem::Kind::divider: {
            auto *separator = new QAction(container);
            separator->setSeparator(true);
            container->addAction(separator);
            if (topLevel)
                m_appObjects.append(separator);
            break;
        }
        case PlatformMenuItem::Kind::submenu: {
            auto *menu = new QMenu(item.label, container);
            menu->setEnabled(item.enabled);
            addItems(menu, item.children);
            container->addAction(menu->menuAction());
            if (topLevel)
                m_appObjects.append(menu);
            break;
        }
        case PlatformMenuItem::Kind::platform: {
            QAction *own = m_platformItems.value(item.role);
            if (!own)
                break;
            container->addAction(own);
            if (topLevel)
                m_placedPlatformItems.append(own);
            break;
        }
        case PlatformMenuItem::Kind::command: {
            auto *action = new QAction(item.label, container);
            action->setShortcut(item.shortcut);
            action->setEnabled(item.enabled);
            // Without this, Qt guesses a role from the text on macOS and may move an item with a
            // title like "Quit" into the application menu.
            action->setMenuRole(QAction::NoRole);
            action->setProperty("zembraMenuItemId", item.id);
            // Copied out, since the lambda outlives the model that item refers to.
            const qint64 id = item.id;
            connect(action, &QAction::triggered, this, [this, id]() { sendSelection(id); });
            container->addAction(action);
            if (topLevel)
                m_appObjects.append(action);
            break;
        }
        }
    }
}

void PlatformMenuHost::sendSelection(qint64 id)
{
    m_channel->invokeMethod(QStringLiteral("menuSelected"), QVariant(qlonglong(id)));
}

} // namespace zembra
