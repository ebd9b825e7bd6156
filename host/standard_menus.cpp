/*
 * Builds the menu bar in two steps: the constructor makes the menus that can work at once, and a
 * later addFileMenuAndSettings puts File among them and wires Settings. Platform items act on the
 * window directly, Edit items look up the focused widget when clicked, and command items only emit
 * their string. setDocumentState finds the command items again through m_itemsByCommand.
 * m_appTakesCommands lets that call and addFileMenuAndSettings come in either order: New Project,
 * Open, Open Demo Books and Settings are enabled once both have run.
 */
#include "standard_menus.h"

#include "data/util/app_version.h"
#include "edit_responder.h"
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace zembra {
namespace {

// Commands whose items are enabled as soon as the App takes commands (its
// first menu state); the others follow that state.
bool enabledWhileCommandsAreTaken(const QString &command)
{
    return command == u"newProject"_s || command == u"openProject"_s || command == u"openDemoBooks"_s
           || command == u"preferences"_s;
}

// These strings must equal the ones addFileMenuAndSettings gives to commandItem. A mismatch raises
// no error: menuItem answers null and setDocumentState skips the entry.
const QString exportCommands[] = {u"exportMarkdown"_s, u"exportText"_s, u"exportDocx"_s, u"exportEpub"_s,
                                  u"exportPdf"_s};

} // namespace

// The build order is the order in the bar. The application menu has to come first, since File is
// later inserted at index 1.
StandardMenus::StandardMenus(MainWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    buildApplicationMenu();
    buildEditMenu();
    buildViewMenu();
    buildWindowMenu();
    // With its default role, Qt on macOS may move an item to the system's application menu on the
    // strength of its text, such as "About" or "Settings". NoRole keeps the entries where they
    // were put; items made later set it themselves.
    for (QAction *item : m_window->menuBar()->actions()) {
        if (QMenu *menu = item->menu()) {
            for (QAction *entry : menu->actions())
                entry->setMenuRole(QAction::NoRole);
        }
    }
}

StandardMenus::~StandardMenus() = default;

QString StandardMenus::aboutText()
{
    return u"Zembra %1"_s.arg(app_version::versionLine());
}

void StandardMenus::buildApplicationMenu()
{
    m_applicationMenu = m_window->menuBar()->addMenu(u"Zembra"_s);
    QAction *about = m_applicationMenu->addAction(u"About Zembra"_s);
    m_platformItems.insert(u"about"_s, about);
    connect(about, &QAction::triggered, this, [this, about]() {
        QMessageBox::about(m_window, about->text(), aboutText());
    });
    m_applicationMenu->addSeparator();
    // No handler is connected here. addSettingsItem later finds this item by its comma key or its
    // text, connects it and registers it as "preferences".
    QAction *settings = m_applicationMenu->addAction(u"Settings…"_s);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_applicationMenu->addSeparator();
    QAction *quit = m_applicationMenu->addAction(u"Quit Zembra"_s);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_platformItems.insert(u"quit"_s, quit);
    // The user's quit closes the main window first, as its close button
    // does: the App may keep it open to ask about words it cannot save.
    // Then a quit request, as a termination signal makes: the App saves what
    // is typed anywhere (an open dialog's fields too) before the windows
    // close, each finishing its work, and the program ends.
    connect(
        quit, &QAction::triggered, this,
        [this]() {
            // A false from close() means the window refused, so the program goes on running. If
            // the window is already destroyed, the QPointer is null and the quit goes ahead
            // without asking. The queued connection runs this from the event loop, after the click
            // that triggered it has been handled.
            if (!m_window || m_window->close())
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void StandardMenus::addEditItem(QMenu *menu, const QString &title, const QKeySequence &key, const QString &action)
{
    QAction *item = menu->addAction(title);
    item->setShortcut(key);
    // The list holds a QPointer to the item, so one that is destroyed turns null and
    // updateEditItems passes over it.
    m_editItems.append({item, action});
    connect(item, &QAction::triggered, this, [this, action]() {
        // The action runs a slot of the App's widget from a menu click,
        // where no exception may pass into the event loop.
        try {
            // The responder is looked up now, not taken from m_responderSeen, so the action
            // reaches the widget focused at the click even if the focus moved after the items were
            // last enabled.
            edit_responder::perform(action, edit_responder::firstResponder(m_window));
        } catch (const std::exception &error) {
            qCritical("The edit action %s failed: %s", qPrintable(action), error.what());
        } catch (...) {
            qCritical("The edit action %s failed.", qPrintable(action));
        }
    });
}

void StandardMenus::buildEditMenu()
{
    QMenu *edit = m_window->menuBar()->addMenu(u"Edit"_s);
    addEditItem(edit, u"Undo"_s, QKeySequence::Undo, u"undo"_s);
    addEditItem(edit, u"Redo"_s, QKeySequence::Redo, u"redo"_s);
    edit->addSeparator();
    addEditItem(edit, u"Cut"_s, QKeySequence::Cut, u"cut"_s);
    addEditItem(edit, u"Copy"_s, QKeySequence::Copy, u"copy"_s);
    addEditItem(edit, u"Paste"_s, QKeySequence::Paste, u"paste"_s);
    addEditItem(edit, u"Paste and Match Style"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V),
                u"pasteAndMatchStyle"_s);
    // An empty key sequence leaves the Delete key itself to the focused widget instead of claiming
    // it as a menu shortcut.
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
    // The Find items are refreshed here too, as they are in m_editItems and their submenu opens
    // from this menu.
    connect(edit, &QMenu::aboutToShow, this, &StandardMenus::updateEditItems);
}

void StandardMenus::buildViewMenu()
{
    QMenu *view = m_window->menuBar()->addMenu(u"View"_s);
    QAction *fullScreen = view->addAction(u"Enter Full Screen"_s);
    fullScreen->setShortcut(QKeySequence::FullScreen);
    fullScreen->setCheckable(true);
    m_platformItems.insert(u"fullScreen"_s, fullScreen);
    connect(fullScreen, &QAction::triggered, this, [this](bool on) {
        if (on)
            m_window->showFullScreen();
        else
            m_window->showNormal();
    });
    // The window can enter or leave full screen by other means than this item, so the check mark
    // is read from the window each time the menu opens.
    connect(view, &QMenu::aboutToShow, this, [this, fullScreen]() { fullScreen->setChecked(m_window->isFullScreen()); });
}

void StandardMenus::buildWindowMenu()
{
    QMenu *window = m_window->menuBar()->addMenu(u"Window"_s);
    QAction *minimize = window->addAction(u"Minimize"_s);
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_platformItems.insert(u"minimize"_s, minimize);
    connect(minimize, &QAction::triggered, this, [this]() { m_window->showMinimized(); });
    QAction *zoom = window->addAction(u"Zoom"_s);
    m_platformItems.insert(u"zoom"_s, zoom);
    connect(zoom, &QAction::triggered, this, [this]() {
        if (m_window->isMaximized())
            m_window->showNormal();
        else
            m_window->showMaximized();
    });
    window->addSeparator();
    QAction *bringAll = window->addAction(u"Bring All to Front"_s);
    m_platformItems.insert(u"bringAllToFront"_s, bringAll);
    connect(bringAll, &QAction::triggered, this, []() {
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            // The top-level list also holds hidden windows and popup menus, which must not be
            // raised.
            if (topLevel->isVisible() && topLevel->isWindow() && !topLevel->inherits("QMenu"))
                topLevel->raise();
        }
        // Raising changes the stacking only; activating the active window last keeps it in front
        // with the keyboard focus.
        if (QWidget *active = QApplication::activeWindow())
            active->activateWindow();
    });
}

void StandardMenus::updateEditItems()
{
    const QPointer<QWidget> responder = edit_responder::firstResponder(m_window);
    m_responderSeen = responder;
    // as_const keeps the range loop from detaching, and so copying, the shared list. With no
    // responder every item is disabled.
    for (const auto &[item, action] : std::as_const(m_editItems)) {
        if (item)
            item->setEnabled(responder && edit_responder::canPerform(action, responder));
    }
}

void StandardMenus::updateEditItemsIfFocusMoved()
{
    // Only the widget's identity is compared. A change inside the same widget, such as a new
    // selection, is picked up when the Edit menu opens.
    if (edit_responder::firstResponder(m_window) != m_responderSeen)
        updateEditItems();
}

void StandardMenus::setDocumentState(bool projectOpen, bool canSave)
{
    // The first menu state says the App's workspace is there to run the
    // commands: before it (the loading screen, the welcome pages) an item
    // chosen would do nothing then and act on a later screen.
    if (!m_appTakesCommands) {
        // Never set back to false. For example, a first call with (true, false) enables the four
        // start commands and the exports and leaves Save disabled; later calls touch only Save and
        // the exports.
        m_appTakesCommands = true;
        for (auto it = m_itemsByCommand.cbegin(); it != m_itemsByCommand.cend(); ++it) {
            if (enabledWhileCommandsAreTaken(it.key()))
                it.value()->setEnabled(true);
        }
    }
    // Null until addFileMenuAndSettings has made the item, or when the bar already had a File
    // menu.
    if (QAction *save = menuItem(u"save"_s))
        save->setEnabled(canSave);
    for (const QString &command : exportCommands) {
        if (QAction *item = menuItem(command))
            item->setEnabled(projectOpen);
    }
}

QAction *StandardMenus::commandItem(const QString &title, const QKeySequence &key, const QString &command)
{
    // Owned by this object: QMenu::addAction with an existing action only shows it and takes no
    // ownership.
    auto *item = new QAction(title, this);
    item->setShortcut(key);
    item->setData(command);
    item->setMenuRole(QAction::NoRole);
    // Save and the exports start disabled whatever the flag says, and wait for the next
    // setDocumentState.
    item->setEnabled(m_appTakesCommands && enabledWhileCommandsAreTaken(command));
    connect(item, &QAction::triggered, this, [this, command]() { emit commandChosen(command); });
    m_itemsByCommand.insert(command, item);
    return item;
}

void StandardMenus::addFileMenuAndSettings()
{
    if (!m_window)
        return;
    QMenuBar *menuBar = m_window->menuBar();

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
        // With Zembra, Edit, View and Window in the bar, index 1 is Edit and File goes before it.
        // With a single entry, value() gives null and insertMenu appends.
        menuBar->insertMenu(topLevel.value(1, nullptr), file);
    }
    addSettingsItem();
}

void StandardMenus::addSettingsItem()
{
    QMenuBar *menuBar = m_window->menuBar();
    QMenu *applicationMenu = m_applicationMenu;
    if (!applicationMenu && !menuBar->actions().isEmpty())
        applicationMenu = menuBar->actions().constFirst()->menu();

    QAction *settings = nullptr;
    if (applicationMenu) {
        for (QAction *item : applicationMenu->actions()) {
            const QKeySequence key = item->shortcut();
            // The emptiness test must come first, as key[0] needs at least one key. key() drops
            // the modifiers, so a comma with any modifier matches.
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
    connect(settings, &QAction::triggered, this, &StandardMenus::choosePreferences, Qt::UniqueConnection);
    // From here on the first setDocumentState can enable Settings along with the File items.
    m_itemsByCommand.insert(u"preferences"_s, settings);

    if (applicationMenu) {
        for (QAction *item : applicationMenu->actions()) {
            // Settings follows the flag, while every other entry of the menu is enabled whatever
            // its state was.
            if (!item->isSeparator())
                item->setEnabled(item != settings || m_appTakesCommands);
        }
    }
}

// A member function and not a lambda, because Qt::UniqueConnection works only with member
// functions. It keeps a repeated addSettingsItem from emitting the command twice for one click.
void StandardMenus::choosePreferences()
{
    emit commandChosen(u"preferences"_s);
}

} // namespace zembra
