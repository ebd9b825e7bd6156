#include "features/workspace/zembra_home.h"

#include "data/util/error_text.h"
#include "data/util/start_timing.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_mode_controller.h"
#include "features/editor/editor_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_tree_view.h"
#include "features/update/app_update_banner.h"
#include "features/workspace/home_body_inputs.h"
#include "features/workspace/home_default_prompts.h"
#include "features/workspace/home_library_actions.h"
#include "features/workspace/home_window_context.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/workspace_panes.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/workspace/zembra_loader.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "features/workspace/zembra_workspace_body.h"
#include "jobs/background_jobs.h"
#include "jobs/job_progress_bar.h"
#include "l10n/app_localizations.h"
#include "session/project_session_controller.h"
#include "session/workspace_save_registry.h"
#include "session/workspace_window_context.h"
#include "theme/app_theme.h"
#include "ui_kit/dialog_input_keeper.h"
#include "ui_kit/keyboard_keeper.h"
#include "ui_kit/message_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QSessionManager>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace zembra {

namespace {

constexpr int busyIndicatorHeight = 3;

// The selection is a text-bearing node (no folder) with a version to edit.
bool selectionIsTextNode(const ProjectSessionController &session)
{
    const std::optional<BookNode> node = session.selectedNode();
    return node && node->nodeType != BookNodeType::folder && session.currentVersionId().has_value();
}

// The title the app bar shows: the section, else the book, else "Zembra".
QString appBarTitle(const ProjectSessionController &session)
{
    if (const std::optional<BookNode> node = session.selectedNode())
        return node->title;
    if (const std::optional<ProjectMetadata> &meta = session.metadata())
        return meta->title;
    return QStringLiteral("Zembra");
}

} // namespace

ZembraHome::ZembraHome(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZembraHome"));
    // The editor's dialogs report through the message bar, which exists only
    // after the state: the callback looks the state up when it runs.
    _defaultPrompts = std::make_unique<HomeDefaultPrompts>(environment, this, [this](const QString &text) {
        if (_state)
            _state->showMessage(text);
    });
    _state = makeWorkspaceWindowState(std::move(inputs), std::move(environment), this).release();
    _defaultPrompts->connectState(*_state);
    // A dialog of typed input open over the window when the program ends
    // keeps what it holds through the window's saves.
    keepDialogInputIn(this, &_state->saves());

    _pages = new QStackedLayout(this);
    _loader = new ZembraLoader(QStringLiteral("Opening library"), this);
    _pages->addWidget(_loader);

    _workspacePage = new QWidget(this);
    _workspacePage->setObjectName(QStringLiteral("WorkspacePage"));
    _column = new QVBoxLayout(_workspacePage);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _appBar = new ZembraWorkspaceAppBar(_state->commands(), {}, _workspacePage);
    _column->addWidget(_appBar);
    // A thin running bar under the app bar while work runs in the background.
    QProgressBar *busy = makeJobsBusyBar(_state->services().backgroundJobs(), busyIndicatorHeight, _workspacePage);
    busy->setObjectName(QStringLiteral("WorkspaceBusyIndicator"));
    _column->addWidget(busy);
    _body = new ZembraWorkspaceBody(_workspacePage);
    _column->addWidget(_body, 1);
    _pages->addWidget(_workspacePage);

    // The panes of the editor mode live as long as the window; the body
    // places them.
    _editorMode = dynamic_cast<EditorModeController *>(_state->modes().find(EditorModeController::modeId()));
    _editorPane = static_cast<EditorPane *>(_editorMode->createWidget(_body));
    _inspector = _editorMode->inspector();
    _libraryPane = new LibraryPane({}, _body);
    _libraryActions = std::make_unique<HomeLibraryActions>(_state->controllers(), _state->services().projectSession(),
                                                           static_cast<HomeWindowContext &>(_state->windowContext()));
    _messageBar = new MessageBar(this);
    // A widget of the window always holds the keys: one that goes (a
    // message's button, a row of the tree, a pane of another mode) hands
    // them to the section's text, else to the tree.
    new KeyboardKeeper(this, [this]() { return keyboardHeir(); });

    // Ctrl+comma opens the application settings; Ctrl+S saves the section.
    // While the host shows the App's menu bar its items carry these keys.
    // The keys are the commands' own; each runs whatever the command's
    // enabled state, which it checks itself.
    for (const WorkspaceMenuAction command : {WorkspaceMenuAction::save, WorkspaceMenuAction::settings}) {
        const QString id = workspace_menus::commandId(command);
        auto *shortcut = new QShortcut(_state->commands().find(id)->shortcut(), _workspacePage);
        shortcut->setObjectName(command == WorkspaceMenuAction::settings ? QStringLiteral("SettingsShortcut") : id);
        connect(shortcut, &QShortcut::activated, this, [this, id]() { _state->commands().run(id); });
        _menuShortcuts.append(shortcut);
    }

    connect(_state, &WorkspaceWindowState::messageShown, _messageBar, &MessageBar::showMessage);
    connect(_state, &WorkspaceWindowState::lastingMessageShown, _messageBar, &MessageBar::showLastingMessage);
    connect(_state, &WorkspaceWindowState::lastingMessageCleared, _messageBar,
            qOverload<const UiText &>(&MessageBar::clearLastingMessage));
    // Asked for once the session has the section selected: the editor draws
    // it on this window's next redraw, and only then takes the keyboard.
    connect(_state, &WorkspaceWindowState::sectionTextFocusRequested, this, [this]() {
        _focusTextWhenShown = true;
        queueRefresh(editorPart | bodyPart);
    });
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { queueRefresh(allParts); });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this]() { queueRefresh(allParts); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            _state->run(_state->updates().checkForUpdates());
    });
    // Quitting saves typed text before the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, _state, &WorkspaceWindowState::teardown);
    // A quit request (a termination signal) closes every window, an open
    // dialog too, before the loop ends: what they hold is saved first.
    qApp->installEventFilter(this);
#ifndef QT_NO_SESSIONMANAGER
    // At logout the desktop session asks for unsaved work before it ends the
    // program, which may then get no further chance to save.
    const auto saveOpenEditors = [this](QSessionManager &) { _state->saveBeforeEnd(); };
    connect(qApp, &QGuiApplication::commitDataRequest, _state, saveOpenEditors);
    connect(qApp, &QGuiApplication::saveStateRequest, _state, saveOpenEditors);
#endif

    connectSession();
    // The loader shows until the first redraw, which the start below asks
    // for: drawing the panes now, before a book is open, would be undone at
    // once.
    queueRefresh(allParts);
    start_timing::mark("workspace window built");
    _state->start();
    start_timing::mark("start-up sequence begun");
}

ZembraHome::~ZembraHome()
{
    // Saves typed text and closes the project while the panes still exist.
    _state->teardown();
    keepDialogInputIn(this, nullptr);
    if (_topWindow)
        _topWindow->removeEventFilter(this);
}

void ZembraHome::updateInputs(ZembraHomeInputs inputs)
{
    _state->updateInputs(std::move(inputs));
}

bool ZembraHome::showsLoader() const
{
    return _pages->currentWidget() == _loader;
}

void ZembraHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The user's close of the window this one fills asks first about words
    // that cannot be saved.
    if (window() != this && _topWindow != window()) {
        if (_topWindow)
            _topWindow->removeEventFilter(this);
        _topWindow = window();
        _topWindow->installEventFilter(this);
    }
    if (!_firstFrameDone) {
        _firstFrameDone = true;
        // After the first frame: a menu command that came early runs now.
        QPointer<WorkspaceWindowState> state(_state);
        QTimer::singleShot(0, this, [state]() {
            if (state)
                state->afterFirstFrame();
        });
    }
}

bool ZembraHome::event(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        _messageBar->reposition();
    return QWidget::event(event);
}

bool ZembraHome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit && _state) {
        // A quit closes every window next; none of those closes asks.
        _quitting = true;
        if (!_state->saveBeforeEnd()) {
            // Typed words are in no file: the program says so and ends
            // with a failure.
            QCoreApplication::exit(EXIT_FAILURE);
            return true;
        }
    }
    if (watched == _topWindow && event->type() == QEvent::Close && _state && !_quitting)
        return closeAsked(static_cast<QCloseEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool ZembraHome::closeAsked(QCloseEvent *event)
{
    // The user closes the window or quits: what cannot be saved is asked
    // about first, and the window stays while the question is open.
    // A close asked for again while the saves wait for a reader (the window
    // answers meanwhile) is the same close.
    if (_asking || _flushingToClose) {
        event->ignore();
        return true;
    }
    // The window is going: its saves may wait a while for another program
    // reading the book before anything is asked.
    _flushingToClose = true;
    const int unsaved = _state->saves().flushAllAtEnd();
    _flushingToClose = false;
    if (unsaved == 0 || !_state->environment().prompts)
        return false;
    event->ignore();
    _asking = true;
    // Asked after the close has been answered, outside its event.
    const QPointer<ZembraHome> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (self)
            self->_state->run(askBeforeQuit(self));
    });
    return true;
}

QCoro::Task<> ZembraHome::askBeforeQuit(QPointer<ZembraHome> home)
{
    bool quit = false;
    try {
        quit = co_await home->_state->confirmQuit();
    } catch (...) {
        qWarning("Asking before the end failed: %s", qPrintable(currentErrorText()));
    }
    if (!home)
        co_return;
    home->_asking = false;
    if (quit)
        QCoreApplication::quit();
}

void ZembraHome::queueRefresh(int parts)
{
    // Several changes in one turn of the event loop draw once.
    const bool queued = _queuedParts != 0;
    _queuedParts |= parts;
    if (queued)
        return;
    QTimer::singleShot(0, this, [this]() { refreshNow(std::exchange(_queuedParts, 0)); });
}

void ZembraHome::refreshNow(int parts)
{
    _pages->setCurrentWidget(_state->controllers().startup().loadingLibrary() ? static_cast<QWidget *>(_loader) : _workspacePage);
    // The stack raises the page it shows; the message bar stays above it, so
    // a message shown while the library loaded is still seen.
    _messageBar->raise();
    // The app bar, the menus and the library pane skip what they show already.
    int drawn = parts & ~(appBarPart | menusPart | libraryPart);
    if ((parts & appBarPart) && refreshAppBar())
        drawn |= appBarPart;
    if ((parts & menusPart) && refreshMenus())
        drawn |= menusPart;
    if (parts & bannerPart)
        refreshBanner();
    if (parts & editorPart)
        _editorMode->refreshPanes();
    if ((parts & libraryPart) && refreshLibraryPane())
        drawn |= libraryPart;
    if (parts & pinnedPart)
        _pinnedPane = _editorMode->updatePinnedPane(_body);
    if (parts & bodyPart)
        refreshBody();
    for (int part = 0; part < partCount; ++part)
        _redraws[std::size_t(part)] += (drawn >> part) & 1;
    checkSectionShown();
    if (std::exchange(_focusTextWhenShown, false))
        focusSectionText();
}

void ZembraHome::focusSectionText()
{
    // A section without text (a folder) or another mode leaves the keyboard
    // where it is. In a window that is not active now the text becomes the
    // window's focus, which it takes when it is active again.
    if (!_editorPane->isVisible() || !selectionIsTextNode(_state->services().projectSession()))
        return;
    _editorPane->bodyField()->setFocus(Qt::OtherFocusReason);
}

QWidget *ZembraHome::keyboardHeir() const
{
    if (_editorPane->isVisible() && _editorPane->bodyField()->isVisible()
        && selectionIsTextNode(_state->services().projectSession()))
        return _editorPane->bodyField();
    QWidget *tree = _libraryPane->structurePane()->tree();
    return tree->isVisible() ? tree : nullptr;
}

void ZembraHome::connectSession()
{
    // Each pane draws again on what it shows; the window's own state (mode,
    // panes, display values) draws everything.
    const ProjectSessionController &session = _state->services().projectSession();
    const auto on = [this](auto signal, const auto *sender, int parts) {
        connect(sender, signal, this, [this, parts]() { queueRefresh(parts); });
    };
    // The editor mode's panes follow the session themselves.
    constexpr int selectionParts = appBarPart | menusPart | libraryPart | pinnedPart | bodyPart;
    on(&ProjectSessionController::metadataChanged, &session, appBarPart | menusPart | libraryPart);
    on(&ProjectSessionController::selectionChanged, &session, selectionParts);
    on(&ProjectSessionController::versionsChanged, &session, appBarPart);
    on(&ProjectSessionController::searchHitsChanged, &session, libraryPart);
    on(&EditorController::changed, &_state->services().editorController(), appBarPart | menusPart);
    // A change of the nodes (a save among them) asks the tree and the title
    // to redraw, which they skip when what they show is unchanged; the body
    // redraws only when the selected node became another kind.
    connect(&session, &ProjectSessionController::nodesChanged, this, [this, &session]() {
        const std::optional<BookNode> node = session.selectedNode();
        const bool kindChanged = (node ? std::optional(node->nodeType) : std::nullopt) != _bodyNodeType;
        queueRefresh(appBarPart | libraryPart | (kindChanged ? bodyPart : 0));
    });
    on(&WorkspaceWindowState::changed, _state, allParts);
}

bool ZembraHome::refreshAppBar()
{
    // The bar's controls follow the registered commands themselves; it is
    // given what it shows.
    auto &s = *_state;
    const ProjectSessionController &session = s.services().projectSession();
    ZembraWorkspaceAppBarInputs bar;
    bar.focusMode = s.panes().focusMode();
    bar.title = appBarTitle(session);
    if (const auto meta = session.metadata()) {
        bar.projectTitle = meta->title;
        bar.writingMood = meta->writingMood;
    }
    bar.projectOpen = session.project() != nullptr;
    bar.selectionIsTextNode = selectionIsTextNode(session);
    bar.currentVersionLocked = session.currentVersionLocked();
    bar.readOnly = s.controllers().navigation().bookOpenReadOnly();
    QPointer<WorkspaceWindowState> state(_state);
    bar.setWritingMood = [state](WritingMood mood) {
        if (state)
            state->run(state->setWritingMood(mood));
    };
    return _appBar->refreshIfChanged(std::move(bar));
}

bool ZembraHome::refreshMenus()
{
    // The App's menu bar in the host, and the window's own shortcuts while
    // the host does not carry them.
    auto &s = *_state;
    bool drawn = s.controllers().menus().syncPlatformMenus();
    for (QShortcut *shortcut : std::as_const(_menuShortcuts)) {
        drawn |= shortcut->isEnabled() == s.controllers().menus().hostShowsMenus();
        shortcut->setEnabled(!s.controllers().menus().hostShowsMenus());
    }
    return drawn;
}

void ZembraHome::refreshBanner()
{
    QPointer<WorkspaceWindowState> state(_state);
    _banner = showUpdateOffer(_banner, _state->updates(), _column, 1, [state]() {
        if (state)
            state->showMessage(QStringLiteral("Update link could not be opened"));
    });
}

void ZembraHome::refreshBody()
{
    ZembraWorkspaceBodyInputs body = homeBodyInputs(*_state);
    _bodyNodeType = body.selectedNode ? std::optional(body.selectedNode->nodeType) : std::nullopt;
    body.editorPane = _editorPane;
    body.inspector = _inspector;
    body.libraryPane = _libraryPane;
    body.pinnedPane = _pinnedPane;
    _body->setInputs(std::move(body));
}

bool ZembraHome::refreshLibraryPane()
{
    return _libraryActions->refresh(*_libraryPane, _state->controllers().startup().recentProjects(),
                             _state->environment().prompts);
}

void ZembraHome::checkSectionShown()
{
    if (_sectionShownReported || _state->controllers().startup().loadingLibrary() || !selectionIsTextNode(_state->services().projectSession()))
        return;
    _sectionShownReported = true;
    // The section is on screen and the text field takes the keyboard: the
    // user can type at once.
    if (_editorPane->isVisible()) {
        _editorPane->bodyField()->setFocus(Qt::OtherFocusReason);
        window()->repaint();
    }
    start_timing::mark("first section shown, ready to type");
    emit sectionShown();
    if (_quitWhenSectionShown)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace zembra
