#pragma once

#include "data/util/enum_names.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zembra {

class ChannelMessenger;
class MethodChannel;

// The commands of the host's native menus; on the wire each is its name.
enum class MenuCommand {
    newProject,
    openProject,
    openDemoBooks,
    save,
    exportMarkdown,
    exportText,
    exportDocx,
    exportEpub,
    exportPdf,
    preferences,
};

template<>
struct EnumNames<MenuCommand>
{
    static constexpr const char *typeName = "MenuCommand";
    static constexpr std::array<const char *, 10> names{
        "newProject", "openProject", "openDemoBooks", "save", "exportMarkdown",
        "exportText", "exportDocx", "exportEpub", "exportPdf", "preferences"};
};

// The standard edit actions the host can perform on its focused widget.
enum class EditAction { undo, redo, cut, copy, paste, selectAll };

template<>
struct EnumNames<EditAction>
{
    static constexpr const char *typeName = "EditAction";
    static constexpr std::array<const char *, 6> names{"undo", "redo", "cut", "copy", "paste", "selectAll"};
};

// The two flags that decide which of the host's document items are enabled.
struct MenuState
{
    bool projectOpen = false;
    bool canSave = false;
};

// The App's end of the document channel. It receives the project file the
// program was started with, project files handed over later (each with the
// files of its start that were not opened) and the host's menu commands, and it tells the host the menu state and language and asks it
// for the standard edit actions. One instance serves the whole program.
//
// Listeners connect to changed() and read projectPath(), menuCommand() and
// menuCommandSerial(): one notification serves both paths and commands, so a
// listener that runs commands remembers the serial it handled last and acts
// only when the serial differs.
//
// Every outgoing call treats an error answer of the host and the absence of a
// host as a request not carried out, and goes on silently.
class DocumentChannelClient : public QObject
{
    Q_OBJECT
public:
    static const QString channelName;

    // Without a messenger (or one with no host behind it) the client works
    // alone: no launch path, and every outgoing call completes quietly.
    explicit DocumentChannelClient(ChannelMessenger *messenger, QObject *parent = nullptr);
    ~DocumentChannelClient() override;

    const std::optional<QString> &projectPath() const { return m_projectPath; }
    // The files of the same start as projectPath() that the host did not
    // open (one book opens at a time): the host sends them just before the
    // path it opens.
    const QStringList &notOpenedPaths() const { return m_notOpenedPaths; }
    // Files handed over that the host did not open, with no book to open
    // instead (the book open now is the later word): the window names them
    // at once. Raised serial by every such word of the host.
    const QStringList &notOpenedNotice() const { return m_notOpenedNotice; }
    qint64 notOpenedNoticeSerial() const { return m_notOpenedNoticeSerial; }
    // Raised by every project path handed over, a repeated one included.
    qint64 projectPathSerial() const { return m_projectPathSerial; }
    std::optional<MenuCommand> menuCommand() const { return m_menuCommand; }
    qint64 menuCommandSerial() const { return m_menuCommandSerial; }
    std::optional<bool> lastSentProjectOpen() const { return m_lastSentProjectOpen; }
    std::optional<bool> lastSentCanSave() const { return m_lastSentCanSave; }

    // Installs the handler for the host's calls, then asks the host for the
    // launch path. Throws FormatError when the host's answer is unreadable.
    QCoro::Task<> initialize();

    // Notifications: sent without waiting for the host's answer, which changes
    // nothing here (an unreadable one is logged). A call the host has not
    // answered when the client goes away leaves nothing behind.
    // The menu state is sent only when the pair differs from the one sent last.
    void setMenuState(MenuState state);
    void setMenuLanguage(const QString &languageCode);
    void performEditAction(EditAction action);

signals:
    void changed();

private:
    void handleCall(const QString &method, const QVariant &argument);
    void notifyHost(const QString &method, const QVariant &argument);
    void _setProjectPath(const std::optional<QString> &path);
    void _setMenuCommand(const QString &name);

    MethodChannel *m_channel = nullptr;
    std::optional<QString> m_projectPath;
    QStringList m_notOpenedPaths;
    // Received, waiting for the path they go with.
    QStringList m_pendingNotOpened;
    QStringList m_notOpenedNotice;
    qint64 m_notOpenedNoticeSerial = 0;
    std::optional<MenuCommand> m_menuCommand;
    qint64 m_menuCommandSerial = 0;
    qint64 m_projectPathSerial = 0;
    std::optional<bool> m_lastSentProjectOpen;
    std::optional<bool> m_lastSentCanSave;
};

} // namespace zembra
