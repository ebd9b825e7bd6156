/*
 * Connects the document channel to the host in both directions. A call from the App arrives at
 * handleCall, which finds its handler by method name in one static table. The handler checks the
 * argument's type, then reaches the menus, the launch file or the edit widgets through the
 * callbacks in m_actions. Calls to the App are one invokeMethod each, and nothing here waits for
 * an answer.
 */
#include "document_channel_host.h"

#include "edit_responder.h"
#include "menu_titles.h"

#include "platform/document_channel_client.h"

using namespace Qt::StringLiterals;

namespace zembra {

// From the App library, whose statics are set up before the host's.
const QString DocumentChannelHost::channelName = DocumentChannelClient::channelName;

namespace {

bool isOfType(const QVariant &value, QMetaType::Type type)
{
    // The stored type must match exactly, because QVariant would otherwise convert: the number 1
    // would pass as the text "1".
    return value.metaType().id() == type;
}

// A flag of the menu state: true only for a boolean true.
bool flag(const QVariantMap &map, const QString &key)
{
    // A missing key gives an invalid QVariant and so reads as false, as do the number 1 and the
    // text "true".
    const QVariant value = map.value(key);
    return isOfType(value, QMetaType::Bool) && value.toBool();
}

} // namespace

const QHash<QString, DocumentChannelHost::Handler> &DocumentChannelHost::methodHandlers()
{
    static const QHash<QString, Handler> handlers{
        {u"takeInitialFile"_s, &DocumentChannelHost::takeInitialFile},
        {u"setMenuLanguage"_s, &DocumentChannelHost::setMenuLanguage},
        {u"setMenuState"_s, &DocumentChannelHost::setMenuState},
        {u"performEditAction"_s, &DocumentChannelHost::performEditAction},
    };
    return handlers;
}

DocumentChannelHost::DocumentChannelHost(ChannelMessenger *messenger, Actions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
    , m_channel(channelName, messenger)
{
    m_channel.setMethodCallHandler([this](const MethodCall &call) { return handleCall(call); });
}

DocumentChannelHost::~DocumentChannelHost() = default;

MethodResult DocumentChannelHost::handleCall(const MethodCall &call)
{
    // An unknown name yields a null member pointer, which must be caught before the call below.
    const Handler handler = methodHandlers().value(call.method, nullptr);
    if (!handler)
        return MethodResult::notImplemented();
    return (this->*handler)(call.arguments);
}

MethodResult DocumentChannelHost::takeInitialFile(const QVariant &)
{
    const std::optional<QString> path = m_actions.takeInitialFile();
    // No launch file is still a success, carrying an empty value rather than an error.
    return MethodResult::success(path ? QVariant(*path) : QVariant());
}

MethodResult DocumentChannelHost::setMenuLanguage(const QVariant &argument)
{
    if (!isOfType(argument, QMetaType::QString))
        return MethodResult::error(u"invalid-language"_s);
    m_actions.localizeMenus(prefersRussian(argument.toString()));
    return MethodResult::success();
}

MethodResult DocumentChannelHost::setMenuState(const QVariant &argument)
{
    if (!isOfType(argument, QMetaType::QVariantMap))
        return MethodResult::error(u"invalid-menu-state"_s);
    const QVariantMap state = argument.toMap();
    // Both flags are passed on every call: a map holding only projectOpen also sets canSave to
    // false.
    m_actions.setMenuState(flag(state, u"projectOpen"_s), flag(state, u"canSave"_s));
    return MethodResult::success();
}

MethodResult DocumentChannelHost::performEditAction(const QVariant &argument)
{
    // Only names slotForEditAction knows get through, so "delete" is refused here although
    // edit_responder can perform it.
    const std::optional<QString> slot =
        isOfType(argument, QMetaType::QString) ? edit_responder::slotForEditAction(argument.toString()) : std::nullopt;
    if (!slot)
        return MethodResult::error(u"invalid-edit-action"_s);
    // The result is true or false: an action that no widget took is not an error.
    return MethodResult::success(edit_responder::perform(*slot, edit_responder::firstResponder(m_actions.editWindow())));
}

void DocumentChannelHost::openFile(const QString &path)
{
    m_channel.invokeMethod(u"openFile"_s, path);
}

void DocumentChannelHost::sendFilesNotOpened(const QStringList &paths)
{
    m_channel.invokeMethod(u"filesNotOpened"_s, paths);
}

void DocumentChannelHost::tellFilesNotOpened(const QStringList &paths)
{
    m_channel.invokeMethod(u"tellFilesNotOpened"_s, paths);
}

void DocumentChannelHost::sendMenuCommand(const QString &command)
{
    m_channel.invokeMethod(u"menuCommand"_s, command);
}

} // namespace zembra
