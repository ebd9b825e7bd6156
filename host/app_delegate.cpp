#include "app_delegate.h"

#include "app/app_entry.h"
#include "data/store/project_file_probe.h"
#include "data/util/canonical_path.h"
#include "document_channel_host.h"
#include "edit_responder.h"
#include "main_window.h"
#include "menu_titles.h"
#include "platform_menu_host.h"
#include "standard_menus.h"

#include "jobs/background_jobs.h"
#include "platform/credential_store.h"
#include "platform/document_channel_client.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "platform/url_opener.h"

#include <QAction>
#include <QApplication>
#include <QFileOpenEvent>
#include <QLocale>
#include <QMenuBar>
#include <QSet>

using namespace Qt::StringLiterals;

namespace zembra {

// From the App library, whose statics are set up before the host's.
const QString AppDelegate::documentChannelName = DocumentChannelClient::channelName;

namespace {

const QString projectExtension = u".zembra"_s;

bool isProjectPath(const QString &path)
{
    return path.toLower().endsWith(projectExtension);
}

} // namespace

AppDelegate::AppDelegate(AppStarter startApp, QObject *parent)
    : QObject(parent)
    , m_startApp(startApp ? std::move(startApp) : AppStarter(&startZembraApp))
{
    ChannelMessenger::link(m_hostMessenger, m_appMessenger);
}

AppDelegate::~AppDelegate()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The menus act on the window: they go before it. The window holds the
    // App, whose channels use the messengers: it goes before them.
    m_menus.reset();
    m_mainWindow.reset();
    // No background work of the App outlives it: what its screens left
    // running is stopped and waited for while the application object, whose
    // font database a layout uses, still exists.
    stopBackgroundJobs();
}

void AppDelegate::launch(const QStringList &arguments)
{
    loadMainWindow();
    finishLaunching(arguments);
}

void AppDelegate::loadMainWindow()
{
    if (m_mainWindow)
        return;
    m_mainWindow = std::make_unique<MainWindow>();
    // The plug-ins exist before the App starts, so it finds them at once.
    registerGeneratedPlugins(m_plugins);
    // The App starts before the menu bar is made: it sets the application's
    // style, under which the bar is then made once, instead of being made
    // under Qt's default style (which reads its pictures through every image
    // format plug-in of the system) and polished again. What the App sends
    // over its channels arrives on a later turn of the event loop, when the
    // menus below exist.
    QWidget *content = m_startApp(m_mainWindow->hostView(), &m_appMessenger, &m_plugins);
    m_menus = std::make_unique<StandardMenus>(m_mainWindow.get());
    connect(m_menus.get(), &StandardMenus::commandChosen, this, &AppDelegate::sendMenuCommand);
    m_platformMenus = new PlatformMenuHost(m_mainWindow->menuBar(), &m_hostMessenger, this);
    // The App's menu bar keeps the host's about, quit and window items.
    for (auto it = m_menus->platformItems().cbegin(); it != m_menus->platformItems().cend(); ++it)
        m_platformMenus->setPlatformItem(it.key(), it.value());
    m_mainWindow->setAppContent(content);
}

void AppDelegate::finishLaunching(const QStringList &arguments)
{
    // The files of the command line are the launch file: taken before the
    // channel exists, they wait for the App's "takeInitialFile".
    const QStringList files = filesFromArguments(arguments);
    if (!files.isEmpty())
        openFiles(files);

    configureDocumentChannel();
    configureApplicationMenus();
    const QStringList languages = QLocale::system().uiLanguages();
    localizeMenus(prefersRussian(languages.isEmpty() ? u"en"_s : languages.constFirst()));

    qApp->installEventFilter(this);
    // The focus also moves while a window is destroyed (a closing dialog's
    // focused field): queued, the Edit items are updated on a later turn of
    // the event loop, never inside that destruction.
    connect(qApp, &QApplication::focusChanged, this, &AppDelegate::updateEditItems,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    if (m_mainWindow) {
        m_mainWindow->show();
        updateEditItems();
    }
}

// ----- Document channel -----

void AppDelegate::configureDocumentChannel()
{
    if (m_documentHost)
        return;
    if (!m_mainWindow || !m_mainWindow->appContent())
        return;
    // What this program was started with: the files later starts hand over
    // arrive as "openFile" from now on.
    if (m_pendingProjectPath && probeProjectFile(*m_pendingProjectPath) == ProjectFileKind::book)
        m_launchBook = m_pendingProjectPath;
    DocumentChannelHost::Actions actions{
        .takeInitialFile =
            [this]() {
                // The files of the launch file's start that were not opened
                // reach the App just before its answer.
                if (!m_pendingNotOpened.isEmpty() && m_documentHost)
                    m_documentHost->sendFilesNotOpened(std::exchange(m_pendingNotOpened, {}));
                return std::exchange(m_pendingProjectPath, std::nullopt);
            },
        .localizeMenus = [this](bool useRussian) { localizeMenus(useRussian); },
        .setMenuState =
            [this](bool projectOpen, bool canSave) {
                if (m_menus)
                    m_menus->setDocumentState(projectOpen, canSave);
            },
        .editWindow = [this]() -> QWidget * { return m_mainWindow.get(); },
    };
    m_documentHost = std::make_unique<DocumentChannelHost>(&m_hostMessenger, std::move(actions));
}

MethodChannel *AppDelegate::documentChannel() const
{
    return m_documentHost ? m_documentHost->channel() : nullptr;
}

void AppDelegate::sendMenuCommand(const QString &command)
{
    // Without a channel the command is dropped: a menu choice is not kept for later.
    if (m_documentHost)
        m_documentHost->sendMenuCommand(command);
}

// ----- Files handed over -----

QStringList AppDelegate::filesFromArguments(const QStringList &arguments)
{
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (!optionsEnded && argument == u"--"_s) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(u'-'))
            continue;
        if (argument.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isValid() && url.isLocalFile())
                files.append(url.toLocalFile());
            continue;
        }
        if (argument.contains(u"://"_s))
            continue; // addresses of other kinds are not files
        files.append(argument);
    }
    return files;
}

bool AppDelegate::openFiles(const QStringList &paths)
{
    // Absolute, each named as the user named it (a link by its own name),
    // the same book named twice once (where it was named last).
    QStringList files;
    QSet<QString> seen;
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        if (paths[i].isEmpty())
            continue;
        const QString file = canonicalFolderPath(paths[i]);
        const QString identity = bookIdentity(file);
        if (!seen.contains(identity)) {
            seen.insert(identity);
            files.prepend(file);
        }
    }
    if (files.isEmpty())
        return false;
    // The last file that can be a book opens. With none, the last project
    // file, or else the last path, goes on all the same, so that the App
    // can say what it is.
    qsizetype opened = -1;
    for (qsizetype i = files.size() - 1; i >= 0 && opened < 0; --i) {
        if (probeProjectFile(files[i]) == ProjectFileKind::book)
            opened = i;
    }
    const bool book = opened >= 0;
    for (qsizetype i = files.size() - 1; i >= 0 && opened < 0; --i) {
        if (isProjectPath(files[i]))
            opened = i;
    }
    if (opened < 0)
        opened = files.size() - 1;
    const QString path = files.takeAt(opened);
    openProject(path, files, book);
    return isProjectPath(path);
}

void AppDelegate::openUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    openFiles(paths);
}

void AppDelegate::openProject(const QString &path, const QStringList &notOpened, std::optional<bool> canBeBook)
{
    const QString absolutePath = canonicalFolderPath(path);
    if (m_documentHost) {
        if (!notOpened.isEmpty())
            m_documentHost->sendFilesNotOpened(notOpened);
        m_documentHost->openFile(absolutePath);
        bringMainWindowForward();
        return;
    }
    // Before the App asks for its launch file, the last book handed over is
    // the one it gets, whenever it came: a later hand-over without one
    // keeps it, and is named with the others that were not opened.
    QStringList waiting = m_pendingNotOpened;
    QString pending = absolutePath;
    const bool book = canBeBook ? *canBeBook : probeProjectFile(absolutePath) == ProjectFileKind::book;
    if (m_pendingProjectPath && !book && probeProjectFile(*m_pendingProjectPath) == ProjectFileKind::book) {
        pending = *m_pendingProjectPath;
        waiting.append(absolutePath);
    } else if (m_pendingProjectPath) {
        waiting.append(*m_pendingProjectPath);
    }
    waiting.append(notOpened);
    QSet<QString> seen{bookIdentity(pending)};
    waiting.removeIf([&seen](const QString &file) {
        const QString identity = bookIdentity(file);
        const bool named = seen.contains(identity);
        seen.insert(identity);
        return named;
    });
    m_pendingProjectPath = pending;
    m_pendingNotOpened = waiting;
    bringMainWindowForward();
}

void AppDelegate::takeHandedOverFiles(const QStringList &paths, bool startedEarlier)
{
    if (startedEarlier && m_launchBook && m_documentHost) {
        // Its files would replace a book the user asked for after them.
        QStringList files;
        QSet<QString> seen{bookIdentity(*m_launchBook)};
        for (const QString &path : paths) {
            const QString file = path.isEmpty() ? QString() : canonicalFolderPath(path);
            if (!file.isEmpty() && !seen.contains(bookIdentity(file))) {
                seen.insert(bookIdentity(file));
                files.append(file);
            }
        }
        if (!files.isEmpty())
            m_documentHost->tellFilesNotOpened(files);
        bringMainWindowForward();
        return;
    }
    if (!openFiles(paths))
        bringMainWindowForward();
}

void AppDelegate::bringMainWindowForward()
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    // Out of the taskbar as it was put there: a maximized or full-screen
    // window comes back so, not at its normal size.
    if (m_mainWindow->isMinimized())
        m_mainWindow->setWindowState((m_mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen && watched == qApp) {
        const auto *open = static_cast<QFileOpenEvent *>(event);
        if (open->url().isLocalFile())
            openUrls({open->url()});
        else if (!open->file().isEmpty())
            openFiles({open->file()});
        return true;
    }
    // A key is about to be matched against the shortcuts, which only act
    // through enabled items: the Edit items follow the focus of this moment.
    if (event->type() == QEvent::ShortcutOverride && m_menus)
        m_menus->updateEditItemsIfFocusMoved();
    if (event->type() == QEvent::Show)
        edit_responder::noteShownWidget(watched);
    return QObject::eventFilter(watched, event);
}

// ----- Menus -----

void AppDelegate::configureApplicationMenus()
{
    if (m_menus)
        m_menus->addFileMenuAndSettings();
}

void AppDelegate::localizeMenus(bool useRussian)
{
    if (!m_mainWindow || !m_platformMenus)
        return;
    for (QAction *item : m_platformMenus->hostMenuItems())
        localizeMenuItem(item, useRussian);
}

void AppDelegate::updateEditItems()
{
    if (m_menus)
        m_menus->updateEditItems();
}

QAction *AppDelegate::menuItem(const QString &command) const
{
    return m_menus ? m_menus->menuItem(command) : nullptr;
}

QMenu *AppDelegate::applicationMenu() const
{
    return m_menus ? m_menus->applicationMenu() : nullptr;
}

// ----- Plug-ins -----

void registerGeneratedPlugins(PlatformPlugins &plugins)
{
    plugins.registerPlugin(std::make_shared<QtFilePanels>());
    plugins.registerPlugin(std::make_shared<KeychainCredentialStore>(u"Zembra"_s));
    plugins.registerPlugin(std::make_shared<SystemRichClipboard>());
    plugins.registerPlugin(std::make_shared<DesktopUrlOpener>());
}

} // namespace zembra
