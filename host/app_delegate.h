#pragma once

#include "platform/channel_messenger.h"
#include "platform/platform_plugins.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace zembra {

class DocumentChannelHost;
class MainWindow;
class MethodChannel;
class PlatformMenuHost;
class StandardMenus;

// The host's application object: it builds the main window with its menus
// (StandardMenus), starts the App inside it, owns the host's end of the
// document channel (DocumentChannelHost) and the files handed over to the
// program, and passes native menu choices to the App as commands.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    static const QString documentChannelName;

    // Starts the App inside the host view; answers its root screen.
    using AppStarter = std::function<QWidget *(QWidget *hostView, ChannelMessenger *messenger,
                                               PlatformPlugins *plugins)>;

    explicit AppDelegate(AppStarter startApp = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The whole start-up: loadMainWindow, then finishLaunching.
    void launch(const QStringList &arguments);
    // Builds the main window with the standard menus, registers the platform
    // plug-ins and starts the App inside the window.
    void loadMainWindow();
    // Takes the files of the command line (before the channel exists, so the
    // App receives them as its launch file), creates the document channel,
    // adds the File menu and the Settings item, chooses the menu language from
    // the system, listens for file-open events and shows the window.
    void finishLaunching(const QStringList &arguments);

    // Creates the document channel once; does nothing without a main window
    // holding the App.
    void configureDocumentChannel();
    // Adds the File menu (unless there is one) and wires the Settings item.
    void configureApplicationMenus();
    void localizeMenus(bool useRussian);

    // Hand-over of files: the last file of the list that can be a book
    // opens (probeProjectFile); with none among them the last project file,
    // or else the last path, goes to the App all the same, which tells the
    // user what it is. The App hears of the others as not opened, just
    // before the path it opens; the same book named twice is one. openFiles
    // answers whether a project file was found.
    bool openFiles(const QStringList &paths);
    // The local files among the addresses, as openFiles takes them.
    void openUrls(const QList<QUrl> &urls);
    // Sends the path to the App, or keeps it for the App's launch file: a
    // path that cannot be a book does not replace a book kept before.
    // canBeBook tells what the path is when the caller has looked.
    void openProject(const QString &path, const QStringList &notOpened = {},
                     std::optional<bool> canBeBook = std::nullopt);
    // Files another start of the program handed over: taken as openFiles
    // takes them; with no project file among them the window is only
    // brought forward. From a start that began before this program
    // (startedEarlier: the two raced to run, and this one won) they are
    // older than the book this program was started with: that book stays,
    // and they are named as not opened.
    void takeHandedOverFiles(const QStringList &paths, bool startedEarlier = false);

    // Command-line arguments as handed over files: paths and file URLs;
    // options (beginning with "-") are skipped until a "--".
    static QStringList filesFromArguments(const QStringList &arguments);

    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    MethodChannel *documentChannel() const;
    PlatformMenuHost *platformMenus() const { return m_platformMenus; }
    const PlatformPlugins &plugins() const { return m_plugins; }
    const std::optional<QString> &pendingProjectPath() const { return m_pendingProjectPath; }
    // The files of the pending path's start that were not opened.
    const QStringList &pendingNotOpened() const { return m_pendingNotOpened; }
    QAction *menuItem(const QString &command) const;
    QMenu *applicationMenu() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendMenuCommand(const QString &command);
    void bringMainWindowForward();
    void updateEditItems();

    AppStarter m_startApp;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<StandardMenus> m_menus;
    ChannelMessenger m_hostMessenger;
    ChannelMessenger m_appMessenger;
    PlatformPlugins m_plugins;
    std::unique_ptr<DocumentChannelHost> m_documentHost;
    PlatformMenuHost *m_platformMenus = nullptr;
    std::optional<QString> m_pendingProjectPath;
    QStringList m_pendingNotOpened;
    // The book this program was started with, when it can be one: the
    // launch file the App takes.
    std::optional<QString> m_launchBook;
};

// Registers the desktop's services with the registry.
void registerGeneratedPlugins(PlatformPlugins &plugins);

} // namespace zembra
