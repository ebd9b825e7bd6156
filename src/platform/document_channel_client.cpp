#include "platform/document_channel_client.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "platform/method_channel.h"

#include <utility>

namespace zembra {

const QString DocumentChannelClient::channelName = QStringLiteral("com.tarnell.zembra/documents");

namespace {

// The host did not carry the request out: it answered with an error, does not
// know the method, or is not there. None of these concerns the user.
bool isIgnorable(const MethodResponse &response)
{
    using Status = MethodResponse::Status;
    return response.status == Status::error || response.status == Status::notImplemented
        || response.status == Status::noHandler;
}

void requireReadable(const MethodResponse &response)
{
    if (response.status == MethodResponse::Status::invalidReply)
        throw FormatError(QStringLiteral("The host's answer on the document channel is not readable."));
}

} // namespace

DocumentChannelClient::DocumentChannelClient(ChannelMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_channel(new MethodChannel(channelName, messenger, this))
{
}

DocumentChannelClient::~DocumentChannelClient() = default;

QCoro::Task<> DocumentChannelClient::initialize()
{
    m_channel->setMethodCallHandler([this](const MethodCall &call) {
        handleCall(call.method, call.arguments);
        return MethodResult::success();
    });

    const QString method = QStringLiteral("takeInitialFile");
    const MethodResponse response = co_await m_channel->call(method);
    requireReadable(response);
    if (isIgnorable(response))
        co_return;
    if (response.value.metaType().id() == QMetaType::QString)
        _setProjectPath(response.value.toString());
}

void DocumentChannelClient::setMenuState(MenuState state)
{
    if (m_lastSentProjectOpen == state.projectOpen && m_lastSentCanSave == state.canSave)
        return;
    // Recorded before sending: a state the host refused is not sent again.
    m_lastSentProjectOpen = state.projectOpen;
    m_lastSentCanSave = state.canSave;
    notifyHost(QStringLiteral("setMenuState"), QVariantMap{{QStringLiteral("projectOpen"), state.projectOpen},
                                                          {QStringLiteral("canSave"), state.canSave}});
}

void DocumentChannelClient::setMenuLanguage(const QString &languageCode)
{
    notifyHost(QStringLiteral("setMenuLanguage"), languageCode);
}

void DocumentChannelClient::performEditAction(EditAction action)
{
    notifyHost(QStringLiteral("performEditAction"), enumName(action));
}

void DocumentChannelClient::notifyHost(const QString &method, const QVariant &argument)
{
    // A callback rather than a suspended coroutine: when the channel closes
    // before the host answers, the callback is simply dropped with it.
    m_channel->invokeMethod(method, argument, [method](const MethodResponse &response) {
        if (response.status == MethodResponse::Status::invalidReply)
            qWarning("The host's answer to %s on the document channel is not readable.", qPrintable(method));
    });
}

void DocumentChannelClient::handleCall(const QString &method, const QVariant &argument)
{
    const auto pathsOf = [](const QVariant &list) {
        QStringList paths;
        for (const QVariant &path : list.toList()) {
            if (path.metaType().id() == QMetaType::QString && !path.toString().isEmpty())
                paths.append(path.toString());
        }
        return paths;
    };
    if (method == QLatin1String("filesNotOpened")) {
        m_pendingNotOpened = pathsOf(argument);
        return;
    }
    if (method == QLatin1String("tellFilesNotOpened")) {
        const QStringList paths = pathsOf(argument);
        if (paths.isEmpty())
            return;
        m_notOpenedNotice = paths;
        ++m_notOpenedNoticeSerial;
        emit changed();
        return;
    }
    if (argument.metaType().id() != QMetaType::QString)
        return;
    if (method == QLatin1String("openFile"))
        _setProjectPath(argument.toString());
    else if (method == QLatin1String("menuCommand"))
        _setMenuCommand(argument.toString());
}

void DocumentChannelClient::_setProjectPath(const std::optional<QString> &path)
{
    QStringList notOpened = std::exchange(m_pendingNotOpened, {});
    if (!path)
        return;
    const QString trimmed = ecma::trim(*path);
    if (trimmed.isEmpty())
        return;
    // Every hand-over counts, the same path again too: the user may have
    // opened another project since, and asks for this one once more.
    m_projectPath = trimmed;
    m_notOpenedPaths = std::move(notOpened);
    ++m_projectPathSerial;
    emit changed();
}

void DocumentChannelClient::_setMenuCommand(const QString &name)
{
    const std::optional<MenuCommand> command = enumFromName<MenuCommand>(name);
    if (!command)
        return;
    m_menuCommand = command;
    ++m_menuCommandSerial;
    emit changed();
}

} // namespace zembra
