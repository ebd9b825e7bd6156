#pragma once

#include "platform/method_channel.h"
#include "platform/method_codec.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace zembra {

class ChannelMessenger;

// The host's end of the document channel. Calls of the App go through a table
// of method handlers (methodHandlers): a method the table does not name is
// answered "not implemented", a wrong argument with the method's error code.
// What the calls act on (the launch file, the menus, the focused widget) the
// host hands in as Actions. Calls to the App: openFile, filesNotOpened,
// tellFilesNotOpened and menuCommand.
class DocumentChannelHost : public QObject
{
    Q_OBJECT
public:
    static const QString channelName;

    // What the App's calls act on; each must be set.
    struct Actions
    {
        // Hands over the launch file once: its path, then nothing.
        std::function<std::optional<QString>()> takeInitialFile;
        std::function<void(bool useRussian)> localizeMenus;
        std::function<void(bool projectOpen, bool canSave)> setMenuState;
        // The window whose focused widget performs the edit actions.
        std::function<QWidget *()> editWindow;
    };

    // A handler of one method: its argument in, its result out.
    using Handler = MethodResult (DocumentChannelHost::*)(const QVariant &argument);
    // Method name → handler.
    static const QHash<QString, Handler> &methodHandlers();

    DocumentChannelHost(ChannelMessenger *messenger, Actions actions, QObject *parent = nullptr);
    ~DocumentChannelHost() override;

    MethodChannel *channel() { return &m_channel; }

    // Tells the App to open a project file.
    void openFile(const QString &path);
    // Tells the App which files of a start were not opened (only one opens);
    // sent just before the openFile, or the answer to takeInitialFile, of the
    // path that start opens.
    void sendFilesNotOpened(const QStringList &paths);
    // Tells the App of files handed over that are not opened, with no book
    // to open instead: it names them at once.
    void tellFilesNotOpened(const QStringList &paths);
    // Passes a menu choice to the App.
    void sendMenuCommand(const QString &command);

private:
    MethodResult handleCall(const MethodCall &call);

    // The handlers of the table.
    MethodResult takeInitialFile(const QVariant &argument);
    MethodResult setMenuLanguage(const QVariant &argument);
    MethodResult setMenuState(const QVariant &argument);
    MethodResult performEditAction(const QVariant &argument);

    Actions m_actions;
    // Last: it goes first, and with it the handler that uses the actions.
    MethodChannel m_channel;
};

} // namespace zembra
