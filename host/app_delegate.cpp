#include "app_delegate.h"

#include "app/app_entry.h"
#include "data/canonical_path.h"
#include "edit_responder.h"
#include "main_window.h"
#include "menu_titles.h"
#include "platform_menu_host.h"

#include "platform/credential_store.h"
#include "platform/document_channel_client.h"
#include "platform/file_panels.h"
#include "platform/method_channel.h"
#include "platform/rich_clipboard.h"
#include "platform/url_opener.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace zembra {

const QString AppDelegate::documentChannelName = DocumentChannelClient::channelName;

namespace {

const QString projectExtension = u".zembra"_s;

// Commands whose items are enabled from the start; the others wait for the
// App's menu state.
bool enabledAtCreation(const QString &command)
{
    return command == u"newProject"_s || command == u"openProject"_s || command == u"openDemoBooks"_s;
}

bool isProjectPath(const QString &path)
{
    return path.toLower().endsWith(projectExtension);
}

bool isOfType(const QVariant &value, QMetaType::Type type)
{
    return value.metaType().id() == type;
}

bool flag(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return isOfType(value, QMetaType::Bool) && value.toBool();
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
    // The window holds the App, whose channels use the messengers: it goes first.
    m_mainWindow.reset();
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
    buildStandardMenus();
    m_platformMenus = new PlatformMenuHost(m_mainWindow->menuBar(), &m_hostMessenger, this);
    // The plug-ins exist before the App starts, so it finds them at once.
    registerGeneratedPlugins(m_plugins);
    m_mainWindow->setAppContent(m_startApp(m_mainWindow->hostView(), &m_appMessenger, &m_plugins));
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
    connect(qApp, &QApplication::focusChanged, this, &AppDelegate::updateEditItems, Qt::UniqueConnection);
    if (m_mainWindow) {
        m_mainWindow->show();
        updateEditItems();
    }
}

// ----- Document channel -----

void AppDelegate::configureDocumentChannel()
{
    if (m_documentChannel)
        return;
    if (!m_mainWindow || !m_mainWindow->appContent())
        return;
    auto *channel = new MethodChannel(documentChannelName, &m_hostMessenger, this);
    QPointer<AppDelegate> self(this);
    channel->setMethodCallHandler([self](const MethodCall &call) -> MethodResult {
        static const QStringList knownMethods{u"takeInitialFile"_s, u"setMenuLanguage"_s, u"setMenuState"_s,
                                              u"performEditAction"_s};
        if (!knownMethods.contains(call.method))
            return MethodResult::notImplemented();
        if (!self)
            return MethodResult::success();
        return self->handleDocumentCall(call);
    });
    m_documentChannel = channel;
}

MethodResult AppDelegate::handleDocumentCall(const MethodCall &call)
{
    if (call.method == u"takeInitialFile"_s) {
        const std::optional<QString> path = std::exchange(m_pendingProjectPath, std::nullopt);
        return MethodResult::success(path ? QVariant(*path) : QVariant());
    }
    if (call.method == u"setMenuLanguage"_s) {
        if (!isOfType(call.arguments, QMetaType::QString))
            return MethodResult::error(u"invalid-language"_s);
        localizeMenus(prefersRussian(call.arguments.toString()));
        return MethodResult::success();
    }
    if (call.method == u"setMenuState"_s) {
        if (!isOfType(call.arguments, QMetaType::QVariantMap))
            return MethodResult::error(u"invalid-menu-state"_s);
        const QVariantMap state = call.arguments.toMap();
        const bool projectOpen = flag(state, u"projectOpen"_s);
        const bool canSave = flag(state, u"canSave"_s);
        if (QAction *save = menuItem(u"save"_s))
            save->setEnabled(canSave);
        for (const QString &command : {u"exportMarkdown"_s, u"exportText"_s, u"exportDocx"_s, u"exportEpub"_s,
                                       u"exportPdf"_s}) {
            if (QAction *item = menuItem(command))
                item->setEnabled(projectOpen);
        }
        return MethodResult::success();
    }
    if (call.method == u"performEditAction"_s) {
        const std::optional<QString> slot = isOfType(call.arguments, QMetaType::QString)
                                                ? edit_responder::slotForEditAction(call.arguments.toString())
                                                : std::nullopt;
        if (!slot)
            return MethodResult::error(u"invalid-edit-action"_s);
        return MethodResult::success(
            edit_responder::perform(*slot, edit_responder::firstResponder(m_mainWindow.get())));
    }
    return MethodResult::notImplemented();
}

void AppDelegate::sendMenuCommand(const QString &command)
{
    // Without a channel the command is dropped: a menu choice is not kept for later.
    if (m_documentChannel)
        m_documentChannel->invokeMethod(u"menuCommand"_s, command);
}

void AppDelegate::performMenuCommand(QAction *item)
{
    if (item && isOfType(item->data(), QMetaType::QString))
        sendMenuCommand(item->data().toString());
}

void AppDelegate::openPreferences()
{
    sendMenuCommand(u"preferences"_s);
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
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (isProjectPath(*it)) {
            openProject(*it);
            return true;
        }
    }
    return false;
}

void AppDelegate::openUrls(const QList<QUrl> &urls)
{
    for (auto it = urls.crbegin(); it != urls.crend(); ++it) {
        if (it->isLocalFile() && QFileInfo(it->path()).suffix().toLower() == u"zembra"_s) {
            openProject(it->toLocalFile());
            return;
        }
    }
}

void AppDelegate::openProject(const QString &path)
{
    const QString absolutePath = canonicalPath(path);
    if (m_documentChannel)
        m_documentChannel->invokeMethod(u"openFile"_s, absolutePath);
    else
        m_pendingProjectPath = absolutePath;
    bringMainWindowForward();
}

void AppDelegate::bringMainWindowForward()
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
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
    return QObject::eventFilter(watched, event);
}

// ----- Menus -----

void AppDelegate::buildStandardMenus()
{
    QMenuBar *menuBar = m_mainWindow->menuBar();

    // The application menu.
    m_applicationMenu = menuBar->addMenu(u"Zembra"_s);
    QAction *about = m_applicationMenu->addAction(u"About Zembra"_s);
    connect(about, &QAction::triggered, this, [this, about]() {
        QMessageBox::about(m_mainWindow.get(), about->text(),
                           u"Zembra %1"_s.arg(QCoreApplication::applicationVersion()));
    });
    m_applicationMenu->addSeparator();
    QAction *settings = m_applicationMenu->addAction(u"Settings…"_s);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_applicationMenu->addSeparator();
    QAction *quit = m_applicationMenu->addAction(u"Quit Zembra"_s);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closing the windows lets each one finish its work; the last one closed ends the program.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);

    // Edit: each item goes to the focused widget (see edit_responder).
    QMenu *edit = menuBar->addMenu(u"Edit"_s);
    auto addEditItem = [this](QMenu *menu, const QString &title, const QKeySequence &key, const QString &action) {
        QAction *item = menu->addAction(title);
        item->setShortcut(key);
        m_editItems.append({item, action});
        connect(item, &QAction::triggered, this, [this, action]() {
            // The action runs a slot of the App's widget from a menu click,
            // where no exception may pass into the event loop.
            try {
                edit_responder::perform(action, edit_responder::firstResponder(m_mainWindow.get()));
            } catch (const std::exception &error) {
                qCritical("The edit action %s failed: %s", qPrintable(action), error.what());
            } catch (...) {
                qCritical("The edit action %s failed.", qPrintable(action));
            }
        });
    };
    addEditItem(edit, u"Undo"_s, QKeySequence::Undo, u"undo"_s);
    addEditItem(edit, u"Redo"_s, QKeySequence::Redo, u"redo"_s);
    edit->addSeparator();
    addEditItem(edit, u"Cut"_s, QKeySequence::Cut, u"cut"_s);
    addEditItem(edit, u"Copy"_s, QKeySequence::Copy, u"copy"_s);
    addEditItem(edit, u"Paste"_s, QKeySequence::Paste, u"paste"_s);
    addEditItem(edit, u"Paste and Match Style"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V),
                u"pasteAndMatchStyle"_s);
    addEditItem(edit, u"Delete"_s, QKeySequence(), u"delete"_s);
    addEditItem(edit, u"Select All"_s, QKeySequence::SelectAll, u"selectAll"_s);
    edit->addSeparator();
    QMenu *find = edit->addMenu(u"Find"_s);
    addEditItem(find, u"Find…"_s, QKeySequence::Find, u"find"_s);
    addEditItem(find, u"Find and Replace…"_s, QKeySequence::Replace, u"findAndReplace"_s);
    addEditItem(find, u"Find Next"_s, QKeySequence::FindNext, u"findNext"_s);
    addEditItem(find, u"Find Previous"_s, QKeySequence::FindPrevious, u"findPrevious"_s);
    addEditItem(find, u"Use Selection for Find"_s, QKeySequence(Qt::CTRL | Qt::Key_E), u"useSelectionForFind"_s);
    addEditItem(find, u"Jump to Selection"_s, QKeySequence(Qt::CTRL | Qt::Key_J), u"jumpToSelection"_s);
    connect(edit, &QMenu::aboutToShow, this, &AppDelegate::updateEditItems);

    // View.
    QMenu *view = menuBar->addMenu(u"View"_s);
    QAction *fullScreen = view->addAction(u"Enter Full Screen"_s);
    fullScreen->setShortcut(QKeySequence::FullScreen);
    fullScreen->setCheckable(true);
    connect(fullScreen, &QAction::triggered, this, [this](bool on) {
        if (on)
            m_mainWindow->showFullScreen();
        else
            m_mainWindow->showNormal();
    });
    connect(view, &QMenu::aboutToShow, this,
            [this, fullScreen]() { fullScreen->setChecked(m_mainWindow->isFullScreen()); });

    // Window.
    QMenu *window = menuBar->addMenu(u"Window"_s);
    QAction *minimize = window->addAction(u"Minimize"_s);
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimize, &QAction::triggered, this, [this]() { m_mainWindow->showMinimized(); });
    QAction *zoom = window->addAction(u"Zoom"_s);
    connect(zoom, &QAction::triggered, this, [this]() {
        if (m_mainWindow->isMaximized())
            m_mainWindow->showNormal();
        else
            m_mainWindow->showMaximized();
    });
    window->addSeparator();
    QAction *bringAll = window->addAction(u"Bring All to Front"_s);
    connect(bringAll, &QAction::triggered, this, []() {
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->isVisible() && topLevel->isWindow() && !topLevel->inherits("QMenu"))
                topLevel->raise();
        }
        if (QWidget *active = QApplication::activeWindow())
            active->activateWindow();
    });

    for (QAction *item : menuBar->actions()) {
        if (QMenu *menu = item->menu()) {
            for (QAction *entry : menu->actions())
                entry->setMenuRole(QAction::NoRole);
        }
    }
}

void AppDelegate::updateEditItems()
{
    QWidget *responder = edit_responder::firstResponder(m_mainWindow.get());
    for (const auto &[item, action] : std::as_const(m_editItems)) {
        if (item)
            item->setEnabled(edit_responder::canPerform(action, responder));
    }
}

QAction *AppDelegate::commandItem(const QString &title, const QKeySequence &key, const QString &command)
{
    auto *item = new QAction(title, this);
    item->setShortcut(key);
    item->setData(command);
    item->setMenuRole(QAction::NoRole);
    item->setEnabled(enabledAtCreation(command));
    connect(item, &QAction::triggered, this, [this, item]() { performMenuCommand(item); });
    m_menuItemsByCommand.insert(command, item);
    return item;
}

void AppDelegate::configureApplicationMenus()
{
    if (!m_mainWindow)
        return;
    QMenuBar *menuBar = m_mainWindow->menuBar();

    bool hasFileMenu = false;
    for (QAction *item : menuBar->actions()) {
        if (item->text() == u"File"_s || item->text() == u"Файл"_s)
            hasFileMenu = true;
    }
    if (!hasFileMenu) {
        auto *file = new QMenu(u"File"_s, menuBar);
        file->addAction(commandItem(u"New Project"_s, QKeySequence(Qt::CTRL | Qt::Key_N), u"newProject"_s));
        file->addAction(commandItem(u"Open…"_s, QKeySequence(Qt::CTRL | Qt::Key_O), u"openProject"_s));
        file->addAction(commandItem(u"Open Demo Books…"_s, QKeySequence(), u"openDemoBooks"_s));
        file->addSeparator();
        file->addAction(commandItem(u"Save"_s, QKeySequence(Qt::CTRL | Qt::Key_S), u"save"_s));
        file->addSeparator();
        QMenu *exportMenu = file->addMenu(u"Export"_s);
        exportMenu->addAction(commandItem(u"Markdown…"_s, QKeySequence(), u"exportMarkdown"_s));
        exportMenu->addAction(commandItem(u"Plain Text…"_s, QKeySequence(), u"exportText"_s));
        exportMenu->addSeparator();
        exportMenu->addAction(commandItem(u"Word Document…"_s, QKeySequence(), u"exportDocx"_s));
        exportMenu->addAction(commandItem(u"EPUB…"_s, QKeySequence(), u"exportEpub"_s));
        exportMenu->addAction(commandItem(u"PDF…"_s, QKeySequence(), u"exportPdf"_s));
        // Directly after the application menu.
        const QList<QAction *> topLevel = menuBar->actions();
        menuBar->insertMenu(topLevel.value(1, nullptr), file);
    }

    QMenu *applicationMenu = m_applicationMenu;
    if (!applicationMenu && !menuBar->actions().isEmpty())
        applicationMenu = menuBar->actions().constFirst()->menu();

    QAction *settings = nullptr;
    if (applicationMenu) {
        for (QAction *item : applicationMenu->actions()) {
            const QKeySequence key = item->shortcut();
            const bool commaKey = !key.isEmpty() && key[0].key() == Qt::Key_Comma;
            if (commaKey || item->text() == u"Preferences…"_s || item->text() == u"Settings…"_s
                || item->text() == u"Настройки…"_s) {
                settings = item;
                break;
            }
        }
    }
    if (!settings) {
        settings = new QAction(u"Preferences…"_s, applicationMenu ? static_cast<QObject *>(applicationMenu) : this);
        settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        if (applicationMenu) {
            // The third position, or the end of a shorter menu.
            applicationMenu->insertAction(applicationMenu->actions().value(2, nullptr), settings);
        }
    }
    settings->setText(u"Settings…"_s);
    settings->setMenuRole(QAction::NoRole);
    connect(settings, &QAction::triggered, this, &AppDelegate::openPreferences, Qt::UniqueConnection);
    settings->setEnabled(true);
    m_menuItemsByCommand.insert(u"preferences"_s, settings);

    if (applicationMenu) {
        for (QAction *item : applicationMenu->actions()) {
            if (!item->isSeparator())
                item->setEnabled(true);
        }
    }
}

void AppDelegate::localizeMenus(bool useRussian)
{
    if (!m_mainWindow || !m_platformMenus)
        return;
    for (QAction *item : m_platformMenus->hostMenuItems())
        localizeMenuItem(item, useRussian);
}

// ----- Plug-ins -----

void registerGeneratedPlugins(PlatformPlugins &plugins)
{
    plugins.registerPlugin(u"file_panels"_s, std::make_shared<QtFilePanels>());
    plugins.registerPlugin(u"credential_store"_s, std::make_shared<KeychainCredentialStore>(u"Zembra"_s));
    plugins.registerPlugin(u"pdf_engine"_s);
    plugins.registerPlugin(u"rich_clipboard"_s, std::make_shared<SystemRichClipboard>());
    plugins.registerPlugin(u"sqlite"_s);
    plugins.registerPlugin(u"url_opener"_s, std::make_shared<DesktopUrlOpener>());
}

} // namespace zembra
