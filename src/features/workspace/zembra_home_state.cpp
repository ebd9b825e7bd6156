#include "features/workspace/zembra_home_state.h"

#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/library/app_preferences.h"
#include "data/store/repositories/project_search_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_trash_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/store/project_file_probe.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_comment_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/editor_version_commands.h"
#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "features/structure/book_structure_commands.h"
#include "features/structure/manuscript_subtree_import_service.h"
#include "features/structure/structure_prompts.h"
#include "features/workspace/coordinator_project_library.h"
#include "features/workspace/home_editor_mode_window.h"
#include "features/publishing/manuscript_export_commands.h"
#include "session/project_file_watch.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_geometry.h"
#include "ui_kit/workspace_prompts.h"
#include "features/workspace/workspace_services.h"
#include "features/editor/editor_mode_controller.h"
#include "features/editor/companion_commands.h"
#include "features/editor/editor_section_controller.h"
#include "features/settings/settings_controller.h"
#include "features/goals/writing_goals_controller.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/planning/planning_mode_controller.h"
#include "features/workspace/home_ai_commands.h"
#include "features/workspace/home_window_context.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/error_words.h"
#include "platform/document_channel_client.h"
#include "platform/file_panels.h"
#include "platform/platform_menu.h"
#include "session/recovery_copies.h"
#include "ui_kit/workspace_prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace zembra {

namespace {

// One slice of the end's wait for another program reading the book: well
// within what the desktop allows a window to answer its ping.
constexpr unsigned long kEndWaitSliceMs = 20;

std::optional<QString> trimmedPath(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = ecma::trim(*path);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// ---------------------------------------------------------------------------

std::unique_ptr<WorkspaceWindowState> makeWorkspaceWindowState(ZembraHomeInputs inputs,
                                                               ZembraHomeEnvironment environment, QObject *parent)
{
    return std::make_unique<ZembraHomeState>(std::move(inputs), std::move(environment), parent);
}

ZembraHomeState::ZembraHomeState(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QObject *parent)
    : WorkspaceWindowState(parent)
    , _inputs(std::move(inputs))
    , _environment(std::move(environment))
    , _workspaceModeId(EditorModeController::modeId())
{
    createServices();
    _controllers._menus->connectBridge(_inputs.documentBridge);
    _controllers._menus->connectPlatformMenus(_inputs.platformMenus);
    _updates.setService(_inputs.updateService);
    connect(&_panes, &WorkspacePanes::changed, this, &ZembraHomeState::changed);
    _editorWindow = std::make_unique<HomeEditorModeWindow>(_panes, _controllers, *_context);
    const EditorModeController::Services editor{_services->projectSession(), _services->editorController(),
                                                *_controllers._editorSection, *_controllers._display,
                                                *_context, _commands};
    registerBuiltInModes(_modes, *_context,
                         {_environment.filePanels, _environment.mediaPrompts, _environment.clipboard,
                          &_services->aiSettingsStore(), &_saves, &_services->backgroundJobs(), &editor,
                          _editorWindow.get()});
}

ZembraHomeState::~ZembraHomeState()
{
    teardown();
}

void ZembraHomeState::createServices()
{
    QPointer<ZembraHomeState> self(this);
    WorkspaceServices::Options options;
    options.libraryFolder = _environment.libraryFolder;
    options.credentials = _environment.credentials;
    options.makeProjectLibrary = _environment.makeProjectLibrary;
    options.makeAutosaveTimer = _environment.makeAutosaveTimer;
    options.exportAssets = _environment.exportAssets;
    options.autosave = [self]() -> QCoro::Task<> {
        return [](QPointer<ZembraHomeState> state) -> QCoro::Task<> {
            if (state && state->_controllers._navigation)
                co_await state->_controllers._navigation->saveCurrentNode(false);
        }(self);
    };
    _services = std::make_unique<WorkspaceServices>(std::move(options));
    // The host's menu state follows the book and the editor; the panes draw
    // again on the session's own signals.
    connect(&_services->projectSession(), &ProjectSessionController::changed, this, [this]() {
        _controllers._menus->syncMenuState();
        if (_controllers._navigation)
            _controllers._navigation->dropStalePin();
        if (_controllers._goals)
            _controllers._goals->updateCommands();
        if (_context)
            emit _context->projectChanged();
    });
    connect(&_services->editorController(), &EditorController::changed, this,
            [this]() { _controllers._menus->syncMenuState(); });
    connect(&_services->projectSession(), &ProjectSessionController::projectFileChanged, this,
            &ZembraHomeState::followProjectFile);
    // A book deleted or sent to the Trash while nothing is typed is written
    // back at once, not at the next save, so that a crash or a kill loses
    // nothing either; the window says so (followProjectFile), or why it
    // could not, in the message of a failed save, until it can.
    _fileWatch = std::make_unique<ProjectFileWatch>(_services->projectSession(), this);
    connect(_fileWatch.get(), &ProjectFileWatch::fileLost, this, [this](const std::exception_ptr &error) {
        if (!_tornDown && _controllers._navigation)
            _controllers._navigation->tellBookFileLost(errorWords(error));
    });
    // Said once per opening: the user can mend it, and the book is open.
    _services->projectLibrary().setBackupFolderNotice([self](const QString &message) {
        if (self && !self->_tornDown)
            self->showLastingMessage(UiText(message));
    });
    _context = std::make_unique<HomeWindowContext>(*this, *_services, _controllers, _panes, _saves);
    // The screens follow the session: a flush of unsaved text (the window
    // may be going) tells them only once it is over.
    _saves.holdDuringFlush(&_services->projectSession());
    // The end's wait for another program reading the book goes in short
    // slices, in which the window answers the desktop (its pings, its
    // paints) while the user's input, the timers and the program's channels
    // wait: no command runs, no save starts, a second signal stays for
    // later. Once the window is being taken down, it only waits.
    _saves.setEndWaitSlice([self]() {
        QThread::msleep(kEndWaitSliceMs);
        if (self && !self->_tornDown)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                            | QEventLoop::X11ExcludeTimers);
    });
    // The data layer answers at once, so these saves have ended when the
    // flush returns.
    _saves.add(&_services->editorController(), [self]() {
        if (!self)
            return;
        EditorController &editor = self->_services->editorController();
        if (editor.isSaved() || editor.isDisposed())
            return;
        const EditorSaveResult result = self->_services->editorSaveService().save();
        if (result.status == EditorSaveStatus::failed || result.status == EditorSaveStatus::heldBack)
            throw StateError(result.error.value_or(UiText()).english());
    });
    _saves.add(this, [self]() {
        if (!self || !self->_controllers._navigation->pinnedPaneKey().isAttached())
            return;
        // The pane answers at once: its answer is in when run() returns,
        // unless its save threw (run() has said why), and then its words
        // are in no file. Words it could not save count as unsaved, as the
        // editor's do; a pane that dropped what it may not keep (a locked
        // version) has nothing left to save when asked again.
        auto savePinned = [](WorkspaceSaveHandle key, std::shared_ptr<std::optional<bool>> saved) -> QCoro::Task<> {
            *saved = co_await key.saveIfNeeded();
        };
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto answer = std::make_shared<std::optional<bool>>();
            self->run(savePinned(self->_controllers._navigation->pinnedPaneKey(), answer));
            if (answer->value_or(false))
                return;
        }
        throw StateError(QStringLiteral("The pinned section could not be saved"));
    });
    _controllers._navigation = std::make_unique<WorkspaceNavigationController>(
        WorkspaceNavigationController::Services{_services->projectSession(), _services->editorController(),
                                                _services->editorSaveService(), _services->navigationCommands(),
                                                _services->projectLibrary()},
        _environment.prompts, *_context);
    connect(_controllers._navigation.get(), &WorkspaceNavigationController::changed, this, &ZembraHomeState::changed);
    _controllers._display = std::make_unique<EditorDisplayPreferences>(_services->library(), *_context);
    connect(_controllers._display.get(), &EditorDisplayPreferences::changed, this, &ZembraHomeState::changed);
    _controllers._editorSection = std::make_unique<EditorSectionController>(
        EditorSectionController::Services{_services->projectSession(), _services->editorController(),
                                          _services->versionCommands(), _services->commentCommands()},
        EditorSectionController::Prompts{_environment.editorPrompts, _environment.prompts, _environment.clipboard},
        *_context);
    makeCompanions({});
    _controllers._settings = std::make_unique<SettingsController>(
        SettingsController::Services{_services->library(), _services->aiSettingsStore(), _services->projectSession()},
        _environment.settingsPrompts, *_context);
    _controllers._structure = std::make_unique<StructureController>(
        StructureController::Services{_services->projectSession(), _services->structureCommands(),
                                      _services->editorController(), _services->backgroundJobs()},
        StructureController::Prompts{_environment.structurePrompts, _environment.prompts, _environment.filePanels},
        *_context);
    connect(_controllers._structure.get(), &StructureController::changed, this, &ZembraHomeState::changed);
    if (_environment.aiPrompts) {
        _controllers._ai = std::make_unique<HomeAiCommands>(
            HomeAiCommands::Services{_services->aiSettingsStore(), _services->projectSession(),
                                     _services->editorController(), _services->versionCommands(),
                                     *_controllers._structure, *_controllers._settings, _environment.clipboard},
            *_environment.aiPrompts, *_context);
    }
    if (!_environment.goalsPrompts)
        _controllers._ownGoalsPrompts = std::make_unique<DialogWritingGoalsPrompts>(nullptr, &_saves);
    _controllers._goals = std::make_unique<WritingGoalsController>(
        _environment.goalsPrompts ? *_environment.goalsPrompts : *_controllers._ownGoalsPrompts, *_context);
    _controllers._menus = std::make_unique<WorkspaceMenuController>(_commands, *_context);
    connect(_controllers._menus.get(), &WorkspaceMenuController::hostShowsMenusChanged, this, &ZembraHomeState::changed);
    _controllers._workspaceProjectCommands = std::make_unique<WorkspaceProjectCommands>(
        WorkspaceProjectCommands::Services{_services->projectSession(), _services->projectLibrary(),
                                           _services->navigationCommands(), _services->editorController(),
                                           _services->backgroundJobs()},
        WorkspaceProjectCommands::Prompts{_environment.dialogs, _environment.filePanels}, *_context);
    // A book the user chooses in a panel stands over whatever was handed
    // over before (the hand-over waited while the panel ran): the bridge
    // counts every hand-over it received, those still waiting too.
    connect(_controllers._workspaceProjectCommands.get(), &WorkspaceProjectCommands::bookChosen, this, [this]() {
        _handOversBeforeChoice =
            _inputs.documentBridge ? _inputs.documentBridge->projectPathSerial() : _inputs.projectPathSerial;
    });
    _controllers._workspaceExportCommands = std::make_unique<WorkspaceExportCommands>(
        WorkspaceExportCommands::Services{_services->manuscriptExportCommands(), _services->projectSession(),
                                          _services->editorController()},
        WorkspaceExportCommands::Prompts{_environment.dialogs, _environment.filePanels}, *_context);
    _controllers._startup = std::make_unique<WorkspaceStartup>(
        WorkspaceStartup::Services{_services->projectLibrary(), *_controllers._navigation,
                                   *_controllers._workspaceProjectCommands, *_controllers._display},
        *_context);
    connect(_controllers._startup.get(), &WorkspaceStartup::changed, this, &ZembraHomeState::changed);
    // Each owner registers its commands and keeps their enabled states.
    _controllers._settings->registerCommands(_commands);
    _controllers._goals->registerCommands(_commands);
    _controllers._workspaceProjectCommands->registerCommands(_commands);
    _controllers._navigation->registerCommands(_commands);
    _controllers._workspaceExportCommands->registerCommands(_commands);
    _controllers._menus->registerEditCommands();
    _controllers._structure->registerCommands(_commands);
    _panes.registerCommands(_commands, _services->projectSession(), [this] { run(toggleFocusMode()); });
    if (_controllers._ai)
        _controllers._ai->registerCommands(_commands);
    // "Add as a project branch" of the import command is the tree's import.
    _controllers._workspaceProjectCommands->importManuscriptSubtree = [self]() {
        return [](QPointer<ZembraHomeState> state) -> QCoro::Task<> {
            if (state)
                co_await state->controllers().structure().importManuscriptSubtree();
        }(self);
    };
}

void ZembraHomeState::setContinuousEditorPage(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show)
{
    makeCompanions(std::move(show));
}

void ZembraHomeState::makeCompanions(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show)
{
    _controllers._companions = std::make_unique<CompanionCommands>(
        CompanionCommands::Services{_services->projectSession(), _services->editorController(),
                                    _controllers._navigation->pinnedPaneKey(), _saves},
        *_context, std::move(show));
    connect(_controllers._companions.get(), &CompanionCommands::changed, this, &ZembraHomeState::changed);
}

void ZembraHomeState::start()
{
    if (_started)
        return;
    _started = true;
    announceRecoveryCopies();
    run(_controllers._startup->run({trimmedPath(_inputs.initialProjectPath), _inputs.welcomeAction, _environment.createProject,
                       _environment.systemLocale, _inputs.notOpenedPaths}));
    // The first check starts on the next turn of the event loop, once the
    // window has drawn what the start-up put into it: the network layer's
    // set-up (its TLS libraries) would otherwise delay the first section.
    QTimer::singleShot(0, this, [this]() {
        if (!_tornDown)
            run(_updates.checkForUpdates());
    });
    connect(&_updates, &UpdateOfferController::checkDue, this, [this]() { run(_updates.checkForUpdates()); });
    connect(&_updates, &UpdateOfferController::changed, this, &ZembraHomeState::changed);
    _updates.startTimer();
}

void ZembraHomeState::afterFirstFrame()
{
    // The host enables its command items on this first state.
    _controllers._menus->syncMenuState();
}

void ZembraHomeState::updateInputs(ZembraHomeInputs inputs)
{
    const std::optional<QString> previousPath = trimmedPath(_inputs.initialProjectPath);
    const qint64 previousSerial = _inputs.projectPathSerial;
    _controllers._menus->connectBridge(inputs.documentBridge);
    _controllers._menus->connectPlatformMenus(inputs.platformMenus);
    _inputs = std::move(inputs);
    _updates.setService(_inputs.updateService);
    const std::optional<QString> path = trimmedPath(_inputs.initialProjectPath);
    // Every new hand-over is a request, the same path as an earlier one too
    // (the user may have opened another book since); only the book that is
    // open now is not opened again.
    const bool handedOver = path != previousPath || _inputs.projectPathSerial != previousSerial;
    if (path && handedOver) {
        // The open book by any of its names (a link the user gave).
        const std::optional<QString> open = _services->projectSession().projectPath();
        if (open && bookIdentity(*path) == bookIdentity(*open)) {
            _controllers._navigation->tellNotOpened(_inputs.notOpenedPaths);
        } else if (_inputs.projectPathSerial <= _handOversBeforeChoice) {
            // The user chose another book after this one was handed over.
            QStringList notOpened = _inputs.notOpenedPaths;
            notOpened.prepend(*path);
            _controllers._navigation->tellNotOpened(std::move(notOpened));
        } else {
            run(_controllers._navigation->openExternalProjectPath(*path, _inputs.notOpenedPaths));
        }
    }
    emit changed();
}

void ZembraHomeState::teardown()
{
    if (_tornDown)
        return;
    _tornDown = true;
    // The window may be being destroyed: from here on no screen follows the
    // session, so the saves and the closing of the project below make, move
    // or delete no widget. What they change is told on a later turn, when
    // the window (if it still stands) may draw again.
    ProjectSessionController &session = _services->projectSession();
    session.holdNotifications();
    const auto release = qScopeGuard([&session]() { session.releaseNotifications(); });
    disconnect(&_services->editorController(), nullptr, this, nullptr);
    disconnect(&session, nullptr, this, nullptr);
    // The end looks at the book's file itself, once, before its saves.
    _fileWatch->setActive(false);
    // Typed text is never lost: whatever the screens hold unsaved is written
    // before the project is closed.
    saveBeforeEnd();
    _controllers._menus->connectBridge(nullptr);
    _updates.stop();
    _services->shutDown();
}

// ---- the book's file and the program's end ----------------------------------

void ZembraHomeState::followProjectFile(const ProjectFileChange &change)
{
    // Heard in the middle of a store operation, perhaps a save as the
    // program ends: the library follows at once, the window on a later turn.
    if (change.kind == ProjectFileChange::Kind::moved) {
        std::optional<std::vector<LibraryProject>> projects =
            _services->projectLibrary().followMovedProject(change.previousPath, change.path);
        const QPointer<ZembraHomeState> self(this);
        QTimer::singleShot(0, this, [self, projects = std::move(projects), path = change.path]() mutable {
            if (!self || self->_tornDown)
                return;
            if (projects)
                self->_controllers._startup->setRecentProjects(std::move(*projects));
            self->showMessage(UiText::withValues(
                QStringLiteral("The book's file was renamed or moved; Zembra now saves it at {path}"),
                {{QStringLiteral("path"), path}}));
        });
        return;
    }
    const QPointer<ZembraHomeState> self(this);
    QTimer::singleShot(0, this, [self, path = change.path]() {
        if (self)
            self->showLastingMessage(UiText::withValues(
                QStringLiteral("The book's file was deleted or moved to the Trash; Zembra wrote it back at {path}"),
                {{QStringLiteral("path"), path}}));
    });
}

bool ZembraHomeState::saveBeforeEnd()
{
    // The window is going (or the desktop session asks for the words): the
    // saves may wait a bounded time for another program reading the book,
    // and words they still cannot write go into a recovery copy.
    if (_saves.flushAllAtEnd() == 0)
        return true;
    if (_quitWithoutUnsaved)
        return true;
    if (keepInRecoveryCopy())
        return true;
    // Only an end that goes on loses them: the desktop session's question
    // may still be cancelled, and the window keeps them until it is gone.
    if (_tornDown)
        qCritical("Typed words could not be saved, nor kept in a recovery copy, and are lost.");
    return false;
}

bool ZembraHomeState::keepInRecoveryCopy()
{
    ProjectSessionController &session = _services->projectSession();
    // Once: a copy that cannot take the words either is not made again.
    if (_endFailed || _recoveryCopy || !session.hasProject()) {
        _endFailed = true;
        return false;
    }
    try {
        const QString copy = continueInRecoveryCopy();
        _recoveryCopy = copy;
        if (_saves.flushAll() != 0)
            throw StateError(QStringLiteral("the copy did not take them"));
        recovery_copies::remember(_environment.libraryFolder, copy);
        qWarning("The book could not be saved; the words typed since the last save are kept in %s",
                 qPrintable(copy));
        return true;
    } catch (...) {
        _endFailed = true;
        _recoveryCopyError = currentErrorWords();
        // The window still holds them; whether they are lost is for the end
        // to say.
        qCritical("Typed words could not be saved, nor kept in a recovery copy in %s: %s",
                  qPrintable(recovery_copies::folder(_environment.libraryFolder)), qPrintable(currentErrorText()));
        return false;
    }
}

QString ZembraHomeState::continueInRecoveryCopy()
{
    ProjectSessionController &session = _services->projectSession();
    // A program starting meanwhile leaves this copy's unfinished files be.
    const recovery_copies::CopyInProgress writing(_environment.libraryFolder);
    const QString copy =
        recovery_copies::newCopyPath(_environment.libraryFolder, session.projectPath().value_or(QString()));
    session.continueInCopy(copy);
    return copy;
}

bool ZembraHomeState::keepWordsInRecoveryCopy()
{
    if (_tornDown || !_services->projectSession().hasProject())
        return false;
    QString copy;
    try {
        copy = continueInRecoveryCopy();
    } catch (...) {
        qWarning("The words could not be kept in a recovery copy: %s", qPrintable(currentErrorText()));
        showLastingMessage(UiText("The words could not be kept in a recovery copy: ") + currentErrorWords());
        return false;
    }
    // The window goes on in the copy: the words go into it as any save.
    if (_saves.flushAll() != 0) {
        showLastingMessage(UiText::withValues(QStringLiteral("The words could not be saved in the recovery copy {path}"),
                                              {{QStringLiteral("path"), copy}}));
        return false;
    }
    qInfo("The words the book could not take are kept in %s", qPrintable(copy));
    // Said until read, with an Open of the copy once another book is open.
    const UiText message = UiText::withValues(
        QStringLiteral("The words you typed are kept in a recovery copy of the book: {path}"),
        {{QStringLiteral("path"), copy}});
    const QPointer<ZembraHomeState> self(this);
    MessageAction open;
    open.label = UiText("Open");
    open.run = [self, copy, message]() {
        QTimer::singleShot(0, self, [self, copy, message]() {
            if (self && !self->_tornDown)
                self->run(self->openRecoveryCopy(copy, message));
        });
    };
    showLastingMessageOffering(message, open);
    return true;
}

void ZembraHomeState::announceRecoveryCopies()
{
    QStringList copies;
    try {
        // An end killed while it wrote a copy left its unfinished file; the
        // copies it did finish are named below.
        for (const QString &removed : recovery_copies::removeUnfinished(_environment.libraryFolder))
            qInfo("An unfinished recovery copy was removed: %s", qPrintable(removed));
        copies = recovery_copies::takeRemembered(_environment.libraryFolder);
    } catch (...) {
        qWarning("The recovery copies could not be looked up: %s", qPrintable(currentErrorText()));
    }
    if (copies.isEmpty())
        return;
    // The newest copy is the last noted; the message names every one.
    const QString newest = copies.back();
    const UiText message = copies.size() == 1
                               ? UiText::withValues(QStringLiteral("Words that could not be saved when Zembra last "
                                                                   "ended are kept in a recovery copy: {path}"),
                                                    {{QStringLiteral("path"), newest}})
                               : UiText::withValues(QStringLiteral("Words that could not be saved when Zembra last "
                                                                   "ended are kept in recovery copies: {paths}"),
                                                    {{QStringLiteral("paths"), copies.join(QStringLiteral(", "))}});
    const QPointer<ZembraHomeState> self(this);
    MessageAction open;
    open.label = copies.size() == 1 ? UiText("Open") : UiText("Open the newest");
    open.run = [self, newest, message]() {
        // After the click has been handled: the open may ask first.
        QTimer::singleShot(0, self, [self, newest, message]() {
            if (self && !self->_tornDown)
                self->run(self->openRecoveryCopy(newest, message));
        });
    };
    showLastingMessageOffering(message, open);
}

QCoro::Task<> ZembraHomeState::openRecoveryCopy(QString path, UiText message)
{
    const QPointer<ZembraHomeState> self(this);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The usual open of a book handed over: refused with a message when the
    // copy is gone, asking first about unsaved changes.
    if (canonical.isEmpty() || _services->projectSession().projectPath() != canonical)
        co_await _controllers._navigation->openExternalProjectPath(path);
    if (self && !canonical.isEmpty() && self->_services->projectSession().projectPath() == canonical)
        self->clearLastingMessage(message);
}

UiText unsavedWordsQuestionTitle()
{
    return QStringLiteral("Unsaved words");
}

UiText unsavedWordsQuestionText()
{
    return QStringLiteral("Some words you typed could not be saved into the book. Zembra can keep them in a recovery "
                          "copy of the book, which it names at the next start, and quit. If you quit without saving, "
                          "they are lost.");
}

std::vector<PromptAction> unsavedWordsQuestionActions()
{
    std::vector<PromptAction> actions(3);
    actions[std::size_t(UnsavedWordsAnswer::quitWithoutSaving)] = {QStringLiteral("Quit without saving"),
                                                                    PromptActionKind::text, QString(), true};
    actions[std::size_t(UnsavedWordsAnswer::cancel)] = {QStringLiteral("Cancel"), PromptActionKind::text, QString()};
    // The main answer, yet it ends the program: the focus stays on Cancel.
    actions[std::size_t(UnsavedWordsAnswer::keepInCopy)] = {
        QStringLiteral("Keep in a recovery copy and quit"), PromptActionKind::filled, QStringLiteral("save"), false,
        true};
    return actions;
}

QCoro::Task<bool> ZembraHomeState::confirmQuit()
{
    if (_tornDown || _saves.flushAll() == 0)
        co_return true;
    // No one to ask: the end keeps the words in a recovery copy.
    WorkspacePrompts *prompts = _environment.prompts;
    if (!prompts)
        co_return true;
    const QPointer<ZembraHomeState> self(this);
    const UiText title = unsavedWordsQuestionTitle();
    const UiText question = unsavedWordsQuestionText();
    const std::optional<int> choice = co_await prompts->choose(title, question, unsavedWordsQuestionActions());
    if (!self || self->_tornDown || !choice)
        co_return false;
    switch (UnsavedWordsAnswer(*choice)) {
    case UnsavedWordsAnswer::quitWithoutSaving:
        self->_quitWithoutUnsaved = true;
        co_return true;
    case UnsavedWordsAnswer::keepInCopy: {
        // The words may have reached the book while the question was open.
        self->_recoveryCopyError.reset();
        if (self->_saves.flushAll() == 0 || self->keepInRecoveryCopy())
            co_return true;
        // Not even a copy takes them: the window stays with the words, and a
        // later end tries again.
        if (!self->_recoveryCopy)
            self->_endFailed = false;
        // Said until the user closes it: the words are in no file, and the
        // folder named is where the user can make room.
        const UiText failed = UiText::withValues(
            QStringLiteral("The words could not be kept in a recovery copy either (in the folder {folder}); "
                           "Zembra stays open with them"),
            {{QStringLiteral("folder"), recovery_copies::folder(self->_environment.libraryFolder)}});
        if (self->_recoveryCopyFailure)
            self->clearLastingMessage(*self->_recoveryCopyFailure);
        self->_recoveryCopyFailure =
            self->_recoveryCopyError ? failed + QStringLiteral(": ") + *self->_recoveryCopyError : failed;
        qWarning("The window keeps the words that could not be saved.");
        self->showLastingMessage(*self->_recoveryCopyFailure);
        co_return false;
    }
    case UnsavedWordsAnswer::cancel:
        break;
    }
    co_return false;
}

void ZembraHomeState::run(QCoro::Task<> task, const QString &what)
{
    QPointer<ZembraHomeState> self(this);
    [](QCoro::Task<> work, QPointer<ZembraHomeState> guard, QString action) -> QCoro::Task<> {
        QString message;
        try {
            co_await std::move(work);
            co_return;
        } catch (...) {
            message = currentErrorText();
        }
        qWarning("%s", qPrintable(action.isEmpty() ? message : action + QStringLiteral(": ") + message));
        if (guard)
            guard->showMessage(action.isEmpty() ? UiText::verbatim(message) : UiText(action) + QStringLiteral(": ") + message);
    }(std::move(task), self, what);
}

void ZembraHomeState::setLanguage(AppLanguage language)
{
    if (!_inputs.setLanguage)
        throw StateError(QStringLiteral("The interface language cannot be changed here"));
    // A copy: the App answers a new language with new inputs.
    const auto setLanguageOfApp = _inputs.setLanguage;
    setLanguageOfApp(language);
}

void ZembraHomeState::setThemeSettings(const AppThemeSettings &settings)
{
    if (!_inputs.setThemeSettings)
        throw StateError(QStringLiteral("The appearance cannot be changed here"));
    const auto setThemeOfApp = _inputs.setThemeSettings;
    setThemeOfApp(settings);
}

void ZembraHomeState::runHostMenuCommand(const QString &name)
{
    if (_environment.menuCommand)
        _environment.menuCommand(name);
}

void ZembraHomeState::showMessage(const UiText &text)
{
    if (_tornDown)
        return;
    emit messageShown(text);
}

void ZembraHomeState::showLastingMessage(const UiText &text)
{
    showLastingMessageOffering(text, MessageAction{});
}

void ZembraHomeState::showLastingMessageOffering(const UiText &text, const MessageAction &action)
{
    if (_tornDown)
        return;
    emit lastingMessageShown(text, action);
}

void ZembraHomeState::clearLastingMessage(const UiText &text)
{
    if (_tornDown)
        return;
    emit lastingMessageCleared(text);
}

void ZembraHomeState::focusSectionText()
{
    if (!_tornDown)
        emit sectionTextFocusRequested();
}

// ---- modes and layout ------------------------------------------------------

QCoro::Task<bool> ZembraHomeState::switchMode(QString modeId, WorkspaceModeRequest request)
{
    QPointer<ZembraHomeState> self(this);
    if (!_modes.find(modeId))
        co_return false;
    // The editor keeps the selected section's text in every mode, so its
    // text and the pinned section are saved before any other mode shows.
    if (modeId != EditorModeController::modeId()) {
        const bool saved = co_await _controllers._navigation->saveBeforeLeavingEditor();
        if (!saved || !self)
            co_return false;
    }
    if (modeId != _workspaceModeId) {
        WorkspaceModeController *current = _modes.find(_workspaceModeId);
        if (current) {
            const bool mayLeave = co_await current->aboutToLeave();
            if (!mayLeave)
                co_return false;
        }
        if (!self)
            co_return false;
    }
    showModeDirectly(modeId, request);
    co_return true;
}

void ZembraHomeState::showModeDirectly(const QString &modeId, const WorkspaceModeRequest &request)
{
    WorkspaceModeController *target = _modes.find(modeId);
    if (!target)
        return;
    if (modeId != _workspaceModeId) {
        if (WorkspaceModeController *current = _modes.find(_workspaceModeId))
            current->deactivate();
        _workspaceModeId = modeId;
    }
    target->activate(request);
    emit changed();
}

WorkspaceMode ZembraHomeState::workspaceMode() const
{
    return enumFromName<WorkspaceMode>(_workspaceModeId).value_or(WorkspaceMode::editor);
}

WorkspaceWindowContext &ZembraHomeState::windowContext()
{
    return *_context;
}

QCoro::Task<> ZembraHomeState::toggleFocusMode()
{
    if (!_services->projectSession().hasProject()) {
        showMessage(QStringLiteral("Open or create a project first"));
        co_return;
    }
    QPointer<ZembraHomeState> self(this);
    if (!_panes.focusMode()) {
        const bool saved = co_await _controllers._navigation->savePinnedSection();
        if (!saved)
            co_return;
    }
    if (!self)
        co_return;
    _panes.setFocusMode(!_panes.focusMode());
}

QCoro::Task<> ZembraHomeState::setWritingMood(WritingMood mood)
{
    ProjectSessionController &session = _services->projectSession();
    const std::shared_ptr<ProjectStructureRepository> database = session.repository<ProjectStructureRepository>();
    if (!database)
        co_return;
    const std::optional<ProjectMetadata> &meta = session.metadata();
    if (meta && meta->writingMood == mood)
        co_return;
    try {
        database->updateMetadata(MetadataChanges{std::nullopt, mood});
        if (session.isCurrentProject(database))
            session.refreshProject();
    } catch (...) {
        showMessage(UiText("Writing atmosphere could not be saved: ") + currentErrorText());
    }
}

} // namespace zembra
