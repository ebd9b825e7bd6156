#include "features/workspace/zembra_home_state.h"

#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/library/app_preferences.h"
#include "data/store/project_database.h"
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
#include "features/publishing/manuscript_export_commands.h"
#include "features/workspace/project_session_controller.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_geometry.h"
#include "features/workspace/workspace_prompts.h"
#include "features/workspace/workspace_services.h"
#include "features/editor/editor_mode_controller.h"
#include "features/planning/planning_mode_controller.h"
#include "features/workspace/home_window_context.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "platform/document_channel_client.h"
#include "platform/file_panels.h"
#include "platform/platform_menu.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace zembra {

namespace {

bool isAccepted(double value, const double *accepted, std::size_t count)
{
    return std::any_of(accepted, accepted + count, [value](double a) { return std::abs(a - value) < 1e-9; });
}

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

ZembraHomeState::ZembraHomeState(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QObject *parent)
    : QObject(parent)
    , _inputs(std::move(inputs))
    , _environment(std::move(environment))
    , _libraryPaneWidth(workspace_geometry::libraryPaneDefaultWidth)
    , _editorLineHeight(editor_preferences::defaultLineHeight)
    , _editorParagraphSpacing(editor_preferences::defaultParagraphSpacing)
    , _editorTextScale(editor_preferences::defaultTextScale)
    , _pinnedPaneWidth(workspace_geometry::pinnedPaneDefaultWidth)
    , _workspaceModeId(EditorModeController::modeId())
{
    connectBridge(_inputs.documentBridge);
    connectPlatformMenus(_inputs.platformMenus);
    createServices();
    _context = std::make_unique<HomeWindowContext>(*this);
    registerBuiltInModes(_modes, *_context, {_environment.filePanels, _environment.mediaPrompts});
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
            if (state)
                co_await state->saveCurrentNode(false);
        }(self);
    };
    _services = std::make_unique<WorkspaceServices>(std::move(options));
    connect(&_services->projectSession(), &ProjectSessionController::changed, this,
            &ZembraHomeState::onProjectSessionChanged);
    connect(&_services->editorController(), &EditorController::changed, this,
            &ZembraHomeState::onEditorStateChanged);
    // The data layer answers at once, so these saves have ended when the
    // flush returns.
    _editorFlushes.add(&_services->editorController(), [self]() {
        if (!self || self->editorController().isSaved() || self->editorController().isDisposed())
            return;
        const EditorSaveResult result = self->editorSaveService().save();
        if (result.status == EditorSaveStatus::failed)
            throw StateError(result.error.value_or(QString()));
    });
    _editorFlushes.add(this, [self]() {
        if (!self || !self->_pinnedPaneKey.isAttached())
            return;
        auto savePinned = [](WorkspaceSaveHandle key) -> QCoro::Task<> { co_await key.saveIfNeeded(); };
        self->run(savePinned(self->_pinnedPaneKey));
    });
    _workspaceProjectCommands = std::make_unique<WorkspaceProjectCommands>(*this);
    _workspaceExportCommands = std::make_unique<WorkspaceExportCommands>(*this);
    // The menus reach the project, export and check commands through their
    // hooks. Each hook hands back the command's own task (no coroutine of its
    // own), and the command objects live as long as this state.
    WorkspaceProjectCommands *project = _workspaceProjectCommands.get();
    WorkspaceExportCommands *exports = _workspaceExportCommands.get();
    _commandHooks.createProject = [project]() { return project->createProject(); };
    _commandHooks.openProjectFromDialog = [project]() { return project->openProjectFromDialog(); };
    _commandHooks.showDemoBookPicker = [project]() { return project->showDemoBookPicker(); };
    _commandHooks.importManuscript = [project]() { return project->importManuscript(); };
    _commandHooks.backupProject = [project]() { return project->backupProject(true); };
    _commandHooks.showBackupManager = [project]() { return project->showBackupManager(); };
    _commandHooks.showTrash = [project]() { return project->showTrash(); };
    _commandHooks.showManuscriptCheck = [exports]() -> QCoro::Task<> {
        co_await exports->showManuscriptCheck();
    };
    _commandHooks.showFullBookPreview = [exports]() { return exports->showFullBookPreview(); };
    _commandHooks.exportMarkdown = [exports]() { return exports->exportProject(true); };
    _commandHooks.exportText = [exports]() { return exports->exportProject(false); };
    _commandHooks.exportPublication = [exports](int format) {
        return exports->exportPublication(ManuscriptExportFormat(format));
    };
    // Find and replace belongs to the structure commands of this window.
    _commandHooks.showFindReplace = [self]() {
        return [](QPointer<ZembraHomeState> state) -> QCoro::Task<> {
            if (state)
                co_await state->showFindReplace();
        }(self);
    };
    // "Add as a project branch" of the import command is the tree's import.
    project->importManuscriptSubtree = [self]() {
        return [](QPointer<ZembraHomeState> state) -> QCoro::Task<> {
            if (state)
                co_await state->importManuscriptSubtree();
        }(self);
    };
}

void ZembraHomeState::connectBridge(DocumentChannelClient *bridge)
{
    if (_bridge == bridge)
        return;
    if (_bridge)
        disconnect(_bridge, nullptr, this, nullptr);
    _bridge = bridge;
    if (_bridge)
        connect(_bridge, &DocumentChannelClient::changed, this, &ZembraHomeState::handleMacOSMenuCommand);
}

void ZembraHomeState::connectPlatformMenus(PlatformMenuClient *menus)
{
    if (_platformMenus == menus)
        return;
    if (_platformMenus)
        disconnect(_platformMenus, nullptr, this, nullptr);
    _platformMenus = menus;
    _publishedMenus.reset();
    _hostShowsMenus = false;
    if (_platformMenus) {
        connect(_platformMenus, &PlatformMenuClient::itemSelected, this, [this](qint64 id) {
            if (const std::optional<WorkspaceMenuAction> action = workspace_menus::actionOf(id))
                runMenuAction(*action);
        });
    }
}

void ZembraHomeState::start()
{
    if (_started)
        return;
    _started = true;
    run(initializeWorkspace());
    run(checkForUpdates());
    connect(&_updates, &UpdateOfferController::checkDue, this, [this]() { run(checkForUpdates()); });
    connect(&_updates, &UpdateOfferController::changed, this, &ZembraHomeState::redraw);
    _updates.startTimer();
}

void ZembraHomeState::afterFirstFrame()
{
    handleMacOSMenuCommand();
    syncMacOSMenuState();
}

void ZembraHomeState::updateInputs(ZembraHomeInputs inputs)
{
    const std::optional<QString> previousPath = trimmedPath(_inputs.initialProjectPath);
    const qint64 previousSerial = _inputs.projectPathSerial;
    connectBridge(inputs.documentBridge);
    connectPlatformMenus(inputs.platformMenus);
    _inputs = std::move(inputs);
    const std::optional<QString> path = trimmedPath(_inputs.initialProjectPath);
    // Every new hand-over is a request, the same path as an earlier one too
    // (the user may have opened another book since); only the book that is
    // open now is not opened again.
    const bool handedOver = path != previousPath || _inputs.projectPathSerial != previousSerial;
    if (path && handedOver && path != projectPath())
        run(openExternalProjectPath(*path));
    redraw();
}

void ZembraHomeState::applicationActivated()
{
    run(checkForUpdates());
}

void ZembraHomeState::teardown()
{
    if (_tornDown)
        return;
    _tornDown = true;
    // Typed text is never lost: whatever the editors hold unsaved is written
    // before the project is closed.
    saveOpenEditors();
    connectBridge(nullptr);
    _updates.stop();
    if (_services) {
        disconnect(&_services->editorController(), nullptr, this, nullptr);
        disconnect(&_services->projectSession(), nullptr, this, nullptr);
        _services->shutDown();
    }
}

int ZembraHomeState::saveOpenEditors()
{
    return _editorFlushes.flushAll();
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

// ---- services --------------------------------------------------------------

LibraryDatabase &ZembraHomeState::library() { return _services->library(); }
AiSettingsStore &ZembraHomeState::aiSettingsStore() { return _services->aiSettingsStore(); }
ProjectSessionController &ZembraHomeState::projectSession() { return _services->projectSession(); }
EditorVersionCommands &ZembraHomeState::versionCommands() { return _services->versionCommands(); }
EditorCommentCommands &ZembraHomeState::commentCommands() { return _services->commentCommands(); }
EditorController &ZembraHomeState::editorController() { return _services->editorController(); }
EditorSaveService &ZembraHomeState::editorSaveService() { return _services->editorSaveService(); }
WorkspaceNavigationCommands &ZembraHomeState::navigationCommands() { return _services->navigationCommands(); }
BookStructureCommands &ZembraHomeState::structureCommands() { return _services->structureCommands(); }
WorkspaceProjectLibrary &ZembraHomeState::projectLibrary() { return _services->projectLibrary(); }
ManuscriptExportService &ZembraHomeState::exportService() { return _services->exportService(); }
BackgroundJobs &ZembraHomeState::backgroundJobs() { return _services->backgroundJobs(); }
ManuscriptExportCommands &ZembraHomeState::manuscriptExportCommands() { return _services->manuscriptExportCommands(); }

// ---- derived values --------------------------------------------------------

std::shared_ptr<ProjectDatabase> ZembraHomeState::projectDatabase() const
{
    return _services->projectSession().database();
}

std::optional<QString> ZembraHomeState::projectPath() const
{
    return _services->projectSession().projectPath();
}

std::optional<ProjectMetadata> ZembraHomeState::metadata() const
{
    return _services->projectSession().metadata();
}

const std::vector<BookNode> &ZembraHomeState::nodes() const
{
    return _services->projectSession().nodes();
}

std::optional<BookNode> ZembraHomeState::selectedNode() const
{
    return _services->projectSession().selectedNode();
}

std::optional<qint64> ZembraHomeState::selectedNodeId() const
{
    return _services->projectSession().selectedNodeId();
}

const std::vector<NodeVersion> &ZembraHomeState::versions() const
{
    return _services->projectSession().versions();
}

std::optional<NodeVersion> ZembraHomeState::currentVersion() const
{
    return _services->projectSession().currentVersion();
}

std::optional<qint64> ZembraHomeState::currentVersionId() const
{
    return _services->projectSession().currentVersionId();
}

bool ZembraHomeState::currentVersionLocked() const
{
    const std::optional<NodeVersion> version = _services->projectSession().currentVersion();
    return version && version->locked;
}

const std::vector<VersionComment> &ZembraHomeState::versionComments() const
{
    return _services->projectSession().comments();
}

const std::vector<PlanningItem> &ZembraHomeState::selectedNodePlanningItems() const
{
    return _services->projectSession().linkedPlanningItems();
}

EditorTextModel &ZembraHomeState::titleController()
{
    return _services->editorController().titleController();
}

EditorTextModel &ZembraHomeState::bodyController()
{
    return _services->editorController().contentController();
}

bool ZembraHomeState::saving() const
{
    return _services->editorController().isSaving();
}

bool ZembraHomeState::saved() const
{
    return _services->editorController().isSaved();
}

EditorTextMetrics ZembraHomeState::currentTextMetrics() const
{
    return EditorSaveService::calculateMetrics(_services->editorController().contentController().text());
}

bool ZembraHomeState::canGoToPreviousNode() const
{
    return _services->navigationCommands().selectedNodeIndex() > 0;
}

bool ZembraHomeState::canGoToNextNode() const
{
    return _services->navigationCommands().canGoNext();
}

bool ZembraHomeState::selectionIsTextNode() const
{
    const std::optional<BookNode> node = selectedNode();
    return node && node->nodeType != BookNodeType::folder && _services->projectSession().currentVersionId().has_value();
}

QString ZembraHomeState::windowTitle() const
{
    if (const std::optional<BookNode> node = selectedNode())
        return node->title;
    if (const std::optional<ProjectMetadata> meta = metadata())
        return meta->title;
    return QStringLiteral("Zembra");
}

bool ZembraHomeState::menuProjectOpen() const
{
    return _services && _services->projectSession().hasProject();
}

bool ZembraHomeState::menuCanSave() const
{
    if (!_services)
        return false;
    const std::optional<BookNode> node = selectedNode();
    if (!node || node->nodeType == BookNodeType::folder)
        return false;
    const std::optional<NodeVersion> version = currentVersion();
    return version && !version->locked && !_services->editorController().isSaving();
}

// ---- start-up --------------------------------------------------------------

QCoro::Task<> ZembraHomeState::initializeWorkspace()
{
    QPointer<ZembraHomeState> self(this);
    co_await loadLibrary();
    if (!self)
        co_return;
    co_await loadEditorPreferences();
    if (!self)
        co_return;
    if (const std::optional<QString> path = trimmedPath(_inputs.initialProjectPath)) {
        co_await openProjectPath(*path);
        if (!self)
            co_return;
        // The guide is never offered after a start with a document.
        _services->projectLibrary().markFirstRunGuideHandled();
    } else if (_inputs.welcomeAction) {
        _services->projectLibrary().markFirstRunGuideHandled();
        if (_environment.createProject)
            co_await _environment.createProject(*_inputs.welcomeAction);
        else
            co_await _workspaceProjectCommands->createProject(*_inputs.welcomeAction);
    } else {
        co_await openFirstRunGuide();
    }
}

QCoro::Task<> ZembraHomeState::loadLibrary()
{
    _loadingLibrary = true;
    redraw();
    try {
        std::vector<LibraryProject> projects = _services->projectLibrary().loadProjects();
        _recentProjects = std::move(projects);
        _loadingLibrary = false;
        redraw();
    } catch (...) {
        const QString error = currentErrorText();
        _loadingLibrary = false;
        redraw();
        showMessage(UiText("Library could not be loaded: ") + error);
    }
    co_return;
}

QCoro::Task<> ZembraHomeState::loadEditorPreferences()
{
    try {
        const std::optional<QString> lineHeight = _services->library().getPreference(QStringLiteral("editor.line_height"));
        const std::optional<QString> spacing = _services->library().getPreference(QStringLiteral("editor.paragraph_spacing"));
        const std::optional<QString> scale = _services->library().getPreference(QStringLiteral("editor.text_scale"));
        _editorLineHeight = editorNumberFromText(lineHeight, editor_preferences::lineHeights, _editorLineHeight);
        _editorParagraphSpacing =
            editorNumberFromText(spacing, editor_preferences::paragraphSpacings, _editorParagraphSpacing);
        _editorTextScale = editorNumberFromText(scale, editor_preferences::textScales, _editorTextScale);
        redraw();
    } catch (...) {
        showMessage(UiText("Editor preferences could not be loaded: ") + currentErrorText());
    }
    co_return;
}

QCoro::Task<> ZembraHomeState::openFirstRunGuide()
{
    _loadingLibrary = true;
    redraw();
    const QLocale locale = _environment.systemLocale ? _environment.systemLocale() : QLocale::system();
    const WorkspaceGuideResult result = _services->projectLibrary().openFirstRunGuideIfNeeded(_recentProjects, locale);
    switch (result.status) {
    case WorkspaceGuideStatus::opened:
        if (result.library) {
            applyProjectLibraryState(*result.library);
            break;
        }
        _loadingLibrary = false;
        redraw();
        break;
    case WorkspaceGuideStatus::skipped:
        _loadingLibrary = false;
        redraw();
        break;
    case WorkspaceGuideStatus::failed:
        _loadingLibrary = false;
        redraw();
        showMessage(QStringLiteral("The getting-started guide could not be opened"));
        break;
    }
    co_return;
}

// ---- listeners -------------------------------------------------------------

void ZembraHomeState::onProjectSessionChanged()
{
    syncMacOSMenuState();
    if (_services->projectSession().database() != _observedDatabase) {
        _observedDatabase = _services->projectSession().database();
        // A newly opened book shows its tree with every parent collapsed.
        _collapsedNodeIds.clear();
        for (const BookNode &node : _services->projectSession().nodes()) {
            if (node.parentId)
                _collapsedNodeIds.insert(*node.parentId);
        }
    }
    if (_pinnedNodeId && !_services->projectSession().findNode(*_pinnedNodeId)) {
        _pinnedNodeId.reset();
        _pinnedProjectPath.reset();
    }
    if (_context)
        emit _context->projectChanged();
    redraw();
}

void ZembraHomeState::onEditorStateChanged()
{
    syncMacOSMenuState();
    redraw();
}

void ZembraHomeState::syncMacOSMenuState()
{
    if (!_bridge || _tornDown)
        return;
    MenuState state{menuProjectOpen(), menuCanSave()};
    run(_bridge->setMenuState(state));
}

void ZembraHomeState::handleMacOSMenuCommand()
{
    if (!_bridge)
        return;
    const qint64 serial = _bridge->menuCommandSerial();
    const std::optional<MenuCommand> command = _bridge->menuCommand();
    // The client also notifies for handed-over paths: a serial handled
    // already runs nothing.
    if (!command || serial == _lastMenuCommandSerial)
        return;
    _lastMenuCommandSerial = serial;
    // The host disables its items from the menu state; each command guards
    // itself, so the enabled rules are not checked again here.
    std::optional<WorkspaceMenuAction> action;
    switch (*command) {
    case MenuCommand::newProject: action = WorkspaceMenuAction::newProject; break;
    case MenuCommand::openProject: action = WorkspaceMenuAction::openProject; break;
    case MenuCommand::openDemoBooks: action = WorkspaceMenuAction::openDemoBooks; break;
    case MenuCommand::save: action = WorkspaceMenuAction::save; break;
    case MenuCommand::exportMarkdown: action = WorkspaceMenuAction::exportMarkdown; break;
    case MenuCommand::exportText: action = WorkspaceMenuAction::exportText; break;
    case MenuCommand::exportDocx: action = WorkspaceMenuAction::exportDocx; break;
    case MenuCommand::exportEpub: action = WorkspaceMenuAction::exportEpub; break;
    case MenuCommand::exportPdf: action = WorkspaceMenuAction::exportPdf; break;
    case MenuCommand::preferences: action = WorkspaceMenuAction::settings; break;
    }
    if (action && hasMenuCommand(*action)) {
        runMenuAction(*action);
        return;
    }
    if (_environment.menuCommand)
        _environment.menuCommand(enumName(*command));
}

// ---- menus -----------------------------------------------------------------

bool ZembraHomeState::hasMenuCommand(WorkspaceMenuAction action) const
{
    const WorkspaceCommandHooks &h = _commandHooks;
    switch (action) {
    case WorkspaceMenuAction::newProject: return bool(h.createProject);
    case WorkspaceMenuAction::openProject: return bool(h.openProjectFromDialog);
    case WorkspaceMenuAction::openDemoBooks: return bool(h.showDemoBookPicker);
    case WorkspaceMenuAction::exportMarkdown: return bool(h.exportMarkdown);
    case WorkspaceMenuAction::exportText: return bool(h.exportText);
    case WorkspaceMenuAction::exportDocx:
    case WorkspaceMenuAction::exportEpub:
    case WorkspaceMenuAction::exportPdf: return bool(h.exportPublication);
    case WorkspaceMenuAction::findReplace: return bool(h.showFindReplace);
    case WorkspaceMenuAction::settings:
    case WorkspaceMenuAction::save:
    case WorkspaceMenuAction::undo:
    case WorkspaceMenuAction::redo:
    case WorkspaceMenuAction::cut:
    case WorkspaceMenuAction::copy:
    case WorkspaceMenuAction::paste:
    case WorkspaceMenuAction::selectAll:
    case WorkspaceMenuAction::toggleStructure:
    case WorkspaceMenuAction::toggleFocusMode:
    case WorkspaceMenuAction::whatsNew: return true;
    }
    return false;
}

std::vector<PlatformMenuItem> ZembraHomeState::buildMenus() const
{
    // While only the loader shows, the App publishes no menu bar.
    if (_loadingLibrary)
        return {};
    WorkspaceMenuState state;
    state.projectOpen = menuProjectOpen();
    state.canSave = menuCanSave();
    state.structurePanelVisible = _structurePanelVisible;
    state.focusMode = _focusMode;
    state.hasCommand = [this](WorkspaceMenuAction action) { return hasMenuCommand(action); };
    return workspace_menus::build(state);
}

void ZembraHomeState::syncPlatformMenus()
{
    if (!_platformMenus || _tornDown)
        return;
    std::vector<PlatformMenuItem> menus = buildMenus();
    // The host shows its own menus until a first menu bar arrives.
    if (_publishedMenus ? *_publishedMenus == menus : menus.empty())
        return;
    _publishedMenus = menus;
    const qint64 publishSerial = ++_menuPublishSerial;
    QPointer<ZembraHomeState> guard(this);
    [](QCoro::Task<bool> call, QPointer<ZembraHomeState> self, qint64 serial, bool empty) -> QCoro::Task<> {
        bool shown = false;
        try {
            shown = co_await std::move(call);
        } catch (const std::exception &error) {
            qWarning("Publishing the menu bar failed: %s", error.what());
        }
        // Only the answer to the latest menu bar counts.
        if (!self || serial != self->_menuPublishSerial)
            co_return;
        const bool showsMenus = shown && !empty;
        if (showsMenus != self->_hostShowsMenus) {
            self->_hostShowsMenus = showsMenus;
            self->redraw();
        }
    }(_platformMenus->setMenus(std::move(menus)), guard, publishSerial, _publishedMenus->empty());
}

void ZembraHomeState::runCommand(const WorkspaceCommandHooks::Command &command)
{
    if (command)
        run(command());
}

void ZembraHomeState::runMenuAction(WorkspaceMenuAction action)
{
    if (_tornDown)
        return;
    const WorkspaceCommandHooks &h = _commandHooks;
    const auto exportAs = [this](ManuscriptExportFormat format) {
        if (_commandHooks.exportPublication)
            run(_commandHooks.exportPublication(int(format)));
    };
    switch (action) {
    case WorkspaceMenuAction::settings: run(showApplicationSettings()); break;
    case WorkspaceMenuAction::newProject: runCommand(h.createProject); break;
    case WorkspaceMenuAction::openProject: runCommand(h.openProjectFromDialog); break;
    case WorkspaceMenuAction::openDemoBooks: runCommand(h.showDemoBookPicker); break;
    case WorkspaceMenuAction::save: run(saveCurrentNode(true)); break;
    case WorkspaceMenuAction::exportMarkdown: runCommand(h.exportMarkdown); break;
    case WorkspaceMenuAction::exportText: runCommand(h.exportText); break;
    case WorkspaceMenuAction::exportDocx: exportAs(ManuscriptExportFormat::docx); break;
    case WorkspaceMenuAction::exportEpub: exportAs(ManuscriptExportFormat::epub); break;
    case WorkspaceMenuAction::exportPdf: exportAs(ManuscriptExportFormat::pdf); break;
    case WorkspaceMenuAction::undo: performEditAction(EditAction::undo); break;
    case WorkspaceMenuAction::redo: performEditAction(EditAction::redo); break;
    case WorkspaceMenuAction::cut: performEditAction(EditAction::cut); break;
    case WorkspaceMenuAction::copy: performEditAction(EditAction::copy); break;
    case WorkspaceMenuAction::paste: performEditAction(EditAction::paste); break;
    case WorkspaceMenuAction::selectAll: performEditAction(EditAction::selectAll); break;
    case WorkspaceMenuAction::findReplace: runCommand(h.showFindReplace); break;
    case WorkspaceMenuAction::toggleStructure: toggleStructurePanel(); break;
    case WorkspaceMenuAction::toggleFocusMode: run(toggleFocusMode()); break;
    case WorkspaceMenuAction::whatsNew: run(showWhatsNew()); break;
    }
}

void ZembraHomeState::performEditAction(EditAction action)
{
    // The host sends the standard action to whichever field has the focus.
    if (_bridge)
        run(_bridge->performEditAction(action));
}

// ---- settings --------------------------------------------------------------

QCoro::Task<> ZembraHomeState::showApplicationSettings()
{
    SettingsPrompts *prompts = _environment.settingsPrompts;
    // One Settings dialog at a time: the host's item or its shortcut pressed
    // again while it (or the dialog chosen from it) is open does nothing.
    if (_settingsDialogOpen || _tornDown || !prompts)
        co_return;
    _settingsDialogOpen = true;
    QPointer<ZembraHomeState> self(this);
    try {
        std::vector<SettingsChoiceEntry> entries(3);
        entries[0].answer = QStringLiteral("appearance");
        entries[0].label = QStringLiteral("Appearance");
        entries[0].icon = QStringLiteral("palette");
        entries[1].answer = QStringLiteral("languages");
        entries[1].label = QStringLiteral("Languages");
        entries[1].icon = QStringLiteral("translate");
        // The AI connection dialog comes with the AI commands.
        entries[2].answer = QStringLiteral("ai");
        entries[2].label = QStringLiteral("GPT settings");
        entries[2].icon = QStringLiteral("auto_awesome");
        entries[2].enabled = bool(_commandHooks.showAiSettings);
        const std::optional<QString> answer =
            co_await prompts->chooseEntry(QStringLiteral("Settings"), std::move(entries));
        if (!self)
            co_return;
        if (answer == QLatin1String("appearance"))
            co_await showAppearanceSettings();
        else if (answer == QLatin1String("languages"))
            co_await showLanguageSettings();
        else if (answer == QLatin1String("ai"))
            co_await showAiSettings();
    } catch (...) {
        if (self)
            self->_settingsDialogOpen = false;
        throw;
    }
    if (self)
        _settingsDialogOpen = false;
}

namespace {

QString interfaceLanguageLabel(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return QStringLiteral("System default");
    case AppLanguage::english: return QStringLiteral("English");
    case AppLanguage::russian: return QStringLiteral("Russian");
    }
    return {};
}

struct TextLanguage
{
    const char *code;
    const char *label;
};

// The text languages in the order shown.
const TextLanguage textLanguages[] = {{"ru", uiKey("Russian")}, {"en", uiKey("English")}};

// The project's text language code, lower-cased; "en" without metadata.
QString textLanguageCode(const std::optional<ProjectMetadata> &meta)
{
    return meta ? meta->languageCode.toLower() : QStringLiteral("en");
}

} // namespace

QCoro::Task<> ZembraHomeState::showLanguageSettings()
{
    SettingsPrompts *prompts = _environment.settingsPrompts;
    if (!prompts)
        co_return;
    const bool open = _services->projectSession().hasProject();
    const QString textLabel = !open ? QStringLiteral("Open a book first")
        : textLanguageCode(metadata()).startsWith(QLatin1String("ru")) ? QStringLiteral("Russian")
                                                                     : QStringLiteral("English");
    std::vector<SettingsChoiceEntry> entries(2);
    entries[0].answer = QStringLiteral("application");
    entries[0].label = QStringLiteral("Application language");
    entries[0].icon = QStringLiteral("translate");
    entries[0].subtitle = interfaceLanguageLabel(_inputs.language);
    entries[1].answer = QStringLiteral("text");
    entries[1].label = QStringLiteral("Text language");
    entries[1].icon = QStringLiteral("spellcheck");
    entries[1].subtitle = textLabel;
    entries[1].enabled = open;
    QPointer<ZembraHomeState> self(this);
    const std::optional<QString> answer = co_await prompts->chooseEntry(QStringLiteral("Languages"), std::move(entries));
    if (!self)
        co_return;
    if (answer == QLatin1String("application"))
        co_await showApplicationLanguageSettings();
    else if (answer == QLatin1String("text"))
        co_await showTextLanguageSettings();
}

QCoro::Task<> ZembraHomeState::showApplicationLanguageSettings()
{
    SettingsPrompts *prompts = _environment.settingsPrompts;
    if (!prompts)
        co_return;
    const AppLanguage current = _inputs.language;
    std::vector<SettingsChoiceEntry> entries;
    for (const AppLanguage language : {AppLanguage::system, AppLanguage::english, AppLanguage::russian}) {
        SettingsChoiceEntry entry;
        entry.answer = enumName(language);
        entry.label = interfaceLanguageLabel(language);
        entry.icon = QStringLiteral("language");
        entry.checked = language == current;
        entries.push_back(entry);
    }
    QPointer<ZembraHomeState> self(this);
    const std::optional<QString> answer = co_await prompts->chooseEntry(QStringLiteral("Application language"),
                                                                       std::move(entries));
    if (!self || !answer)
        co_return;
    const AppLanguage chosen = appLanguageFromPreference(*answer);
    if (chosen == current)
        co_return;
    try {
        _services->library().setPreference(QString::fromLatin1(preference_keys::appLanguage), enumName(chosen));
        if (!_inputs.setLanguage)
            throw StateError(QStringLiteral("The interface language cannot be changed here"));
        _inputs.setLanguage(chosen);
    } catch (...) {
        const QString error = currentErrorText();
        if (self)
            showMessage(uiText(QStringLiteral("Language preference could not be saved: ")) + error);
    }
}

QCoro::Task<> ZembraHomeState::showTextLanguageSettings()
{
    SettingsPrompts *prompts = _environment.settingsPrompts;
    const std::shared_ptr<ProjectDatabase> database = projectDatabase();
    if (!prompts || !database)
        co_return;
    const QString current = textLanguageCode(metadata());
    std::vector<SettingsChoiceEntry> entries;
    for (const TextLanguage &language : textLanguages) {
        SettingsChoiceEntry entry;
        entry.answer = QString::fromLatin1(language.code);
        entry.label = QString::fromUtf8(language.label);
        entry.icon = QStringLiteral("spellcheck");
        entry.checked = current.startsWith(entry.answer);
        entries.push_back(entry);
    }
    QPointer<ZembraHomeState> self(this);
    const std::optional<QString> answer = co_await prompts->chooseEntry(QStringLiteral("Text language"),
                                                                       std::move(entries));
    if (!self || !answer || current.startsWith(*answer))
        co_return;
    try {
        MetadataChanges changes;
        changes.languageCode = *answer;
        database->updateMetadata(changes);
        if (_services->projectSession().isCurrentProject(database))
            _services->projectSession().refreshProject();
    } catch (const std::exception &error) {
        // Nothing changed that the user sees; the command ends quietly.
        qWarning("The text language could not be changed: %s", error.what());
        co_return;
    }
    showMessage(QStringLiteral("Text language changed"));
}

QCoro::Task<> ZembraHomeState::showAppearanceSettings()
{
    SettingsPrompts *prompts = _environment.settingsPrompts;
    if (!prompts)
        co_return;
    const AppThemeSettings current = _inputs.themeSettings;
    QPointer<ZembraHomeState> self(this);
    const std::optional<AppThemeSettings> chosen = co_await prompts->chooseAppearance(current);
    if (!self || !chosen || *chosen == current)
        co_return;
    try {
        _services->library().setPreference(QString::fromLatin1(preference_keys::themeMode), enumName(chosen->mode));
        _services->library().setPreference(QString::fromLatin1(preference_keys::themePalette), enumName(chosen->palette));
        if (!_inputs.setThemeSettings)
            throw StateError(QStringLiteral("The appearance cannot be changed here"));
        _inputs.setThemeSettings(*chosen);
    } catch (...) {
        const QString error = currentErrorText();
        if (self)
            showMessage(uiText(QStringLiteral("Appearance preference could not be saved: ")) + error);
    }
}

QCoro::Task<> ZembraHomeState::showAiSettings()
{
    // The AI connection dialog belongs to the AI commands; without it
    // there is nothing to show.
    if (_commandHooks.showAiSettings) {
        const WorkspaceCommandHooks::Command command = _commandHooks.showAiSettings;
        co_await command();
    }
}

QCoro::Task<std::optional<AiSettings>> ZembraHomeState::resolveAiSettings()
{
    QPointer<ZembraHomeState> self(this);
    // Loading failed: the message has been shown.
    const auto load = [](QPointer<ZembraHomeState> owner) -> QCoro::Task<std::optional<AiSettings>> {
        try {
            co_return co_await owner->_services->aiSettingsStore().load();
        } catch (...) {
            const QString error = currentErrorText();
            if (owner)
                owner->showMessage(UiText("Settings could not be loaded: ") + error);
        }
        co_return std::nullopt;
    };
    std::optional<AiSettings> settings = co_await load(self);
    if (!settings)
        co_return std::nullopt;
    if (!settings->validate())
        co_return settings;
    if (!self)
        co_return std::nullopt;
    // One chance to fix them.
    co_await showAiSettings();
    if (!self)
        co_return std::nullopt;
    settings = co_await load(self);
    if (!settings || !self)
        co_return std::nullopt;
    if (!settings->validate())
        co_return settings;
    showMessage(uiText(QStringLiteral("Configure GPT before using an AI structure action")));
    co_return std::nullopt;
}

QCoro::Task<> ZembraHomeState::showWhatsNew()
{
    // The slides are shown again without touching the seen list.
    if (SettingsPrompts *prompts = _environment.settingsPrompts)
        co_await prompts->showWhatsNew();
}

// ---- selection and callbacks -----------------------------------------------

QCoro::Task<bool> ZembraHomeState::savePinnedSection()
{
    const std::optional<bool> saved = co_await _pinnedPaneKey.saveIfNeeded();
    co_return saved.value_or(true);
}

QCoro::Task<> ZembraHomeState::selectNode(qint64 nodeId, bool markSaved)
{
    QPointer<ZembraHomeState> self(this);
    if (!co_await savePinnedSection()) {
        if (self)
            showMessage(QStringLiteral("Pinned section could not be saved"));
        co_return;
    }
    if (!self)
        co_return;
    try {
        // Named, not a temporary: a temporary argument of an awaited call is
        // not destroyed reliably by every compiler.
        AsyncDecision confirm = [self]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->confirmLeaveUnsaved();
        };
        const WorkspaceNavigationResult result =
            co_await _services->navigationCommands().selectNode(nodeId, std::move(confirm), markSaved);
        if (!self)
            co_return;
        if (result.status == WorkspaceNavigationStatus::unavailable) {
            showMessage(QStringLiteral("Chapter version could not be loaded"));
            co_return;
        }
        applyNavigationResult(result);
    } catch (...) {
        qWarning("Selecting a node failed: %s", qPrintable(currentErrorText()));
        if (self)
            showMessage(QStringLiteral("Chapter version could not be loaded"));
    }
}

void ZembraHomeState::applyNavigationResult(const WorkspaceNavigationResult &result)
{
    if (result.status != WorkspaceNavigationStatus::completed)
        return;
    applyEditorText(result.version ? result.version->content : QString(),
                    result.node ? result.node->title : QString());
}

void ZembraHomeState::applyEditorText(const QString &content, const QString &title)
{
    _services->editorController().load(title, content);
}

QCoro::Task<> ZembraHomeState::openNodeFromWorkspace(qint64 nodeId)
{
    QPointer<ZembraHomeState> self(this);
    if (selectedNodeId() != nodeId)
        co_await selectNode(nodeId);
    if (self && selectedNodeId() == nodeId)
        showModeDirectly(EditorModeController::modeId());
}

QCoro::Task<> ZembraHomeState::refreshWorkspaceNodes()
{
    if (!_services->projectSession().hasProject())
        co_return;
    _services->projectSession().refreshNodes();
    if (_pinnedNodeId && !_services->projectSession().findNode(*_pinnedNodeId)) {
        _pinnedNodeId.reset();
        _pinnedProjectPath.reset();
    }
    if (selectedNodeId() && _services->editorController().isSaved()) {
        _services->projectSession().refreshProject();
        const std::optional<BookNode> node = selectedNode();
        const std::optional<NodeVersion> version = currentVersion();
        if (node && version)
            applyEditorText(version->content, node->title);
    }
    redraw();
    co_return;
}

QCoro::Task<> ZembraHomeState::refreshSelectedNodePlanningItems()
{
    _services->projectSession().refreshPlanningItems();
    co_return;
}

void ZembraHomeState::openPlanningItemFromWorkspace(const PlanningItem &item)
{
    showModeDirectly(PlanningModeController::modeIdFor(item.type), {.planningItemId = item.id});
}

QCoro::Task<> ZembraHomeState::showPlanningItemOnIdeaMap(PlanningItem item)
{
    co_await switchMode(QStringLiteral("ideaMap"), {.planningItemId = item.id});
}

QCoro::Task<> ZembraHomeState::showSelectedNodeOnIdeaMap()
{
    const std::optional<qint64> nodeId = selectedNodeId();
    if (!nodeId)
        co_return;
    co_await switchMode(QStringLiteral("ideaMap"), {.nodeId = *nodeId});
}

QCoro::Task<> ZembraHomeState::goToAdjacentNode(int step)
{
    QPointer<ZembraHomeState> self(this);
    if (!co_await savePinnedSection()) {
        if (self)
            showMessage(QStringLiteral("Pinned section could not be saved"));
        co_return;
    }
    if (!self)
        co_return;
    AsyncDecision save = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_await self->saveCurrentNode(false);
        co_return self && self->_services->editorController().isSaved();
    };
    const WorkspaceNavigationResult result =
        co_await _services->navigationCommands().selectAdjacent(step, _services->editorController().isSaved(), std::move(save));
    if (!self)
        co_return;
    if (result.status == WorkspaceNavigationStatus::saveFailed) {
        showMessage(QStringLiteral("Save the current section before navigating"));
        co_return;
    }
    applyNavigationResult(result);
}

QCoro::Task<std::optional<UnsavedChangesChoice>> ZembraHomeState::askUnsavedChanges()
{
    if (!_environment.prompts)
        co_return std::nullopt;
    std::vector<PromptAction> actions;
    actions.push_back({QStringLiteral("Discard"), PromptActionKind::text, QString()});
    actions.push_back({QStringLiteral("Cancel"), PromptActionKind::text, QString()});
    actions.push_back({QStringLiteral("Save"), PromptActionKind::filled, QStringLiteral("save")});
    const std::optional<int> choice = co_await _environment.prompts->choose(
        QStringLiteral("Unsaved changes"), QStringLiteral("Save the current chapter before continuing?"),
        std::move(actions));
    if (!choice)
        co_return std::nullopt;
    switch (*choice) {
    case 0: co_return UnsavedChangesChoice::discard;
    case 2: co_return UnsavedChangesChoice::save;
    default: co_return UnsavedChangesChoice::cancel;
    }
}

QCoro::Task<bool> ZembraHomeState::confirmLeaveUnsaved()
{
    QPointer<ZembraHomeState> self(this);
    if (!co_await savePinnedSection()) {
        if (self)
            showMessage(QStringLiteral("Pinned section could not be saved"));
        co_return false;
    }
    if (!self)
        co_return false;
    UnsavedChangesPrompt ask = [self]() -> QCoro::Task<std::optional<UnsavedChangesChoice>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await self->askUnsavedChanges();
    };
    std::function<QCoro::Task<>()> save = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->saveCurrentNode(true);
    };
    co_return co_await zembra::confirmLeaveUnsaved(_services->editorController(), std::move(ask), std::move(save));
}

QCoro::Task<> ZembraHomeState::saveCurrentNode(bool showFeedback)
{
    const EditorSaveResult result = _services->editorSaveService().save();
    switch (result.status) {
    case EditorSaveStatus::saved:
        if (showFeedback)
            showMessage(QStringLiteral("Saved"));
        maybeCreateAutomaticBackup();
        break;
    case EditorSaveStatus::unavailable:
        if (showFeedback)
            showMessage(QStringLiteral("Open or create a project first"));
        break;
    case EditorSaveStatus::locked:
        if (showFeedback)
            showMessage(QStringLiteral("This version is locked"));
        break;
    case EditorSaveStatus::failed:
        if (showFeedback)
            showMessage(UiText("Save failed: ") + result.error.value_or(QString()));
        break;
    case EditorSaveStatus::alreadySaving:
    case EditorSaveStatus::superseded:
        break;
    }
    co_return;
}

void ZembraHomeState::maybeCreateAutomaticBackup()
{
    _services->projectLibrary().createAutomaticBackup();
}

void ZembraHomeState::showMessage(const UiText &text)
{
    if (_tornDown)
        return;
    emit messageShown(text.translated());
}

void ZembraHomeState::showTranslatedMessage(const QString &text)
{
    if (_tornDown)
        return;
    emit messageShown(text);
}

void ZembraHomeState::setRecentProjects(std::vector<LibraryProject> projects)
{
    _recentProjects = std::move(projects);
    redraw();
}

void ZembraHomeState::enterEditorMode()
{
    showModeDirectly(EditorModeController::modeId());
}

QCoro::Task<> ZembraHomeState::openExternalProjectPath(QString path)
{
    QPointer<ZembraHomeState> self(this);
    if (!co_await confirmLeaveUnsaved())
        co_return;
    if (self)
        co_await openProjectPath(path);
}

QCoro::Task<> ZembraHomeState::openProjectPath(QString path)
{
    const WorkspaceLibraryResult result = _services->projectLibrary().openProject(path);
    handleProjectLibraryResult(result, QStringLiteral("Project could not be opened"),
                               QStringLiteral("Project opened"));
    co_return;
}

void ZembraHomeState::handleProjectLibraryResult(const WorkspaceLibraryResult &result,
                                                 const QString &failureMessage, const QString &successMessage)
{
    switch (result.status) {
    case WorkspaceLibraryStatus::completed:
        applyProjectLibraryState(result);
        showMessage(successMessage);
        break;
    case WorkspaceLibraryStatus::unavailable:
    case WorkspaceLibraryStatus::saveFailed:
        showMessage(failureMessage);
        break;
    case WorkspaceLibraryStatus::fileNotFound:
        showMessage(QStringLiteral("Project file was not found"));
        break;
    case WorkspaceLibraryStatus::fileAlreadyExists:
        showMessage(QStringLiteral("Choose a new project file; this file already exists"));
        break;
    case WorkspaceLibraryStatus::failed:
        showMessage(uiText(failureMessage) + QStringLiteral(": ") + result.error.value_or(QString()));
        break;
    }
}

void ZembraHomeState::applyProjectLibraryState(const WorkspaceLibraryResult &result)
{
    _searchText.clear();
    applyNavigationResult(result.navigation.value_or(WorkspaceNavigationResult{}));
    // Jumps asked for in the previous book are void.
    emit _context->projectReplaced();
    if (_pinnedProjectPath != projectPath()) {
        _pinnedNodeId.reset();
        _pinnedProjectPath.reset();
    }
    _recentProjects = result.projects;
    _loadingLibrary = false;
    redraw();
}

// ---- modes and layout ------------------------------------------------------

QCoro::Task<> ZembraHomeState::setWorkspaceMode(WorkspaceMode target)
{
    co_await switchMode(enumName(target));
}

QCoro::Task<bool> ZembraHomeState::switchMode(QString modeId, WorkspaceModeRequest request)
{
    QPointer<ZembraHomeState> self(this);
    if (!_modes.find(modeId))
        co_return false;
    // The editor keeps the selected section's text in every mode, so its
    // text and the pinned section are saved before any other mode shows.
    if (modeId != EditorModeController::modeId()) {
        if (!co_await savePinnedSection()) {
            if (self)
                showMessage(QStringLiteral("Pinned section could not be saved"));
            co_return false;
        }
        if (!self)
            co_return false;
        if (!_services->editorController().isSaved()) {
            co_await saveCurrentNode(false);
            if (!self || !_services->editorController().isSaved())
                co_return false;
        }
    }
    if (modeId != _workspaceModeId) {
        WorkspaceModeController *current = _modes.find(_workspaceModeId);
        if (current && !co_await current->aboutToLeave())
            co_return false;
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
    redraw();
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
    if (!_focusMode && !co_await savePinnedSection()) {
        if (self)
            showMessage(QStringLiteral("Pinned section could not be saved"));
        co_return;
    }
    if (!self)
        co_return;
    _focusMode = !_focusMode;
    redraw();
}

void ZembraHomeState::toggleStructurePanel()
{
    _structurePanelVisible = !_structurePanelVisible;
    redraw();
}

void ZembraHomeState::toggleInspector()
{
    setInspectorVisible(!_inspectorVisible);
}

void ZembraHomeState::setInspectorVisible(bool visible)
{
    _inspectorVisible = visible;
    redraw();
}

void ZembraHomeState::setLibraryPaneWidth(double width)
{
    _libraryPaneWidth = width;
    redraw();
}

void ZembraHomeState::dragLibraryPane(double dx)
{
    setLibraryPaneWidth(workspace_geometry::libraryPaneWidthAfterDrag(_libraryPaneWidth, dx));
}

void ZembraHomeState::setPinnedPaneWidth(double width)
{
    _pinnedPaneWidth = width;
    redraw();
}

void ZembraHomeState::dragPinnedPane(double dx)
{
    setPinnedPaneWidth(workspace_geometry::pinnedPaneWidthAfterDrag(_pinnedPaneWidth, dx));
}

QCoro::Task<> ZembraHomeState::setEditorNumber(double value, const double *accepted, std::size_t count,
                                               double *field, QString key)
{
    if (!isAccepted(value, accepted, count))
        co_return;
    *field = value;
    redraw();
    try {
        _services->library().setPreference(key, editorNumberText(value));
    } catch (...) {
        showMessage(UiText("Editor preference could not be saved: ") + currentErrorText());
    }
}

QCoro::Task<> ZembraHomeState::setEditorLineHeight(double value)
{
    return setEditorNumber(value, std::data(editor_preferences::lineHeights),
                           std::size(editor_preferences::lineHeights), &_editorLineHeight,
                           QStringLiteral("editor.line_height"));
}

QCoro::Task<> ZembraHomeState::setEditorParagraphSpacing(double value)
{
    return setEditorNumber(value, std::data(editor_preferences::paragraphSpacings),
                           std::size(editor_preferences::paragraphSpacings), &_editorParagraphSpacing,
                           QStringLiteral("editor.paragraph_spacing"));
}

QCoro::Task<> ZembraHomeState::setEditorTextScale(double value)
{
    return setEditorNumber(value, std::data(editor_preferences::textScales),
                           std::size(editor_preferences::textScales), &_editorTextScale,
                           QStringLiteral("editor.text_scale"));
}

QCoro::Task<> ZembraHomeState::setWritingMood(WritingMood mood)
{
    const std::shared_ptr<ProjectDatabase> database = projectDatabase();
    if (!database)
        co_return;
    const std::optional<ProjectMetadata> meta = metadata();
    if (meta && meta->writingMood == mood)
        co_return;
    try {
        database->updateMetadata(MetadataChanges{std::nullopt, mood});
        if (_services->projectSession().isCurrentProject(database))
            _services->projectSession().refreshProject();
    } catch (...) {
        showMessage(UiText("Writing atmosphere could not be saved: ") + currentErrorText());
    }
}

void ZembraHomeState::toggleNodeCollapsed(qint64 nodeId)
{
    if (!_collapsedNodeIds.remove(nodeId))
        _collapsedNodeIds.insert(nodeId);
    redraw();
}

void ZembraHomeState::setSearchText(const QString &text)
{
    _searchText = text;
}

void ZembraHomeState::setPinnedNode(std::optional<qint64> nodeId)
{
    _pinnedNodeId = nodeId;
    _pinnedProjectPath = nodeId ? projectPath() : std::nullopt;
    if (!_pinnedProjectPath)
        _pinnedNodeId.reset();
    redraw();
}

// ---- updates ---------------------------------------------------------------

QCoro::Task<> ZembraHomeState::checkForUpdates()
{
    _updates.setService(_inputs.updateService);
    co_await _updates.checkForUpdates();
}

void ZembraHomeState::dismissAvailableUpdate()
{
    _updates.dismiss();
}

QCoro::Task<> ZembraHomeState::openAvailableUpdate()
{
    if (!_updates.open())
        showMessage(QStringLiteral("Update link could not be opened"));
    co_return;
}

// ---- structure ---------------------------------------------------------------

void ZembraHomeState::handleBookStructureResult(const BookStructureCommandResult &result,
                                                const std::optional<QString> &successMessage,
                                                const std::optional<QString> &unavailableMessage)
{
    if (_tornDown)
        return;
    switch (result.status) {
    case BookStructureCommandStatus::completed:
        if (result.navigation)
            applyNavigationResult(*result.navigation);
        if (result.targetNodeId) {
            // The moved item shows inside its opened target.
            _collapsedNodeIds.remove(*result.targetNodeId);
            redraw();
        }
        if (successMessage)
            showMessage(*successMessage);
        break;
    case BookStructureCommandStatus::unchanged:
    case BookStructureCommandStatus::cancelled:
        break;
    case BookStructureCommandStatus::unavailable:
        if (unavailableMessage)
            showMessage(*unavailableMessage);
        break;
    case BookStructureCommandStatus::wouldCreateCycle:
        showMessage(QStringLiteral("Cannot move a node into its own child"));
        break;
    case BookStructureCommandStatus::stale:
        showMessage(QStringLiteral("The open project changed; repeat the structure action"));
        break;
    case BookStructureCommandStatus::failed:
        showMessage(UiText("Structure could not be changed: ") + result.error.value_or(QString()));
        break;
    }
}

QCoro::Task<> ZembraHomeState::createNode(bool asChild)
{
    QPointer<ZembraHomeState> self(this);
    BookStructureCommands::ConfirmStep confirm = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->confirmLeaveUnsaved();
    };
    BookStructureCommands::DraftStep draft = [self](QString title,
                                                    BookNodeType type) -> QCoro::Task<std::optional<NodeDraft>> {
        if (!self || !self->_environment.structurePrompts)
            co_return std::nullopt;
        StructurePrompts *prompts = self->_environment.structurePrompts;
        co_return co_await prompts->askNodeDraft(title, type);
    };
    const BookStructureCommandResult result =
        co_await _services->structureCommands().createNode(asChild, std::move(confirm), std::move(draft));
    if (self)
        handleBookStructureResult(result, std::nullopt, QStringLiteral("Create or open a project first"));
}

bool ZembraHomeState::rootActionAvailable(RootNodeCreationAction action)
{
    return action == RootNodeCreationAction::empty;
}

QCoro::Task<> ZembraHomeState::createRootNode(RootNodeCreationAction action)
{
    // Copying, translating and generating a branch wait for their dialogs;
    // the tree does not offer them yet.
    if (action == RootNodeCreationAction::empty)
        co_await createNode(false);
}

QCoro::Task<> ZembraHomeState::deleteSelectedNode()
{
    QPointer<ZembraHomeState> self(this);
    BookStructureCommands::TrashConfirmStep confirm = [self](BookNode node) -> QCoro::Task<bool> {
        if (!self || !self->_environment.prompts)
            co_return false;
        WorkspacePrompts *prompts = self->_environment.prompts;
        std::vector<PromptAction> actions;
        actions.push_back(PromptAction{QStringLiteral("Cancel")});
        actions.push_back(PromptAction{QStringLiteral("Move to trash"), PromptActionKind::filled, QStringLiteral("delete")});
        const UiText question = UiText("Move \"") + node.title + UiText("\" and its children to trash?");
        const std::optional<int> answer =
            co_await prompts->choose(QStringLiteral("Move to trash"), question, std::move(actions));
        co_return answer == 1;
    };
    const BookStructureCommandResult result = co_await _services->structureCommands().trashSelectedNode(std::move(confirm));
    if (self)
        handleBookStructureResult(result, QStringLiteral("Moved to trash"));
}

void ZembraHomeState::toggleSelectedNodeExport()
{
    handleBookStructureResult(_services->structureCommands().toggleFlag(BookStructureFlag::includeInExport));
}

void ZembraHomeState::toggleSelectedNodeTitleExport()
{
    handleBookStructureResult(_services->structureCommands().toggleFlag(BookStructureFlag::includeTitleInExport));
}

void ZembraHomeState::toggleSelectedNodePageBreak()
{
    handleBookStructureResult(_services->structureCommands().toggleFlag(BookStructureFlag::startOnNewPage));
}

void ZembraHomeState::changeNodeStatus(qint64 nodeId, BookNodeStatus status)
{
    handleBookStructureResult(_services->structureCommands().updateNodeStatus(nodeId, status));
}

void ZembraHomeState::moveNodeByDrop(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone)
{
    handleBookStructureResult(_services->structureCommands().moveNodeByDrop(draggedNodeId, targetNodeId, zone));
}

QCoro::Task<> ZembraHomeState::exportSelectedNode(StructureExportFormat format)
{
    const std::optional<BookNode> node = selectedNode();
    if (!node)
        co_return;
    if (node->nodeType == BookNodeType::folder) {
        showMessage(QStringLiteral("Folders are for organization and cannot be exported"));
        co_return;
    }
    if (node->nodeType == BookNodeType::note) {
        showMessage(QStringLiteral("Notes are for work and cannot be exported"));
        co_return;
    }
    // One item of the tree goes out through the same road as the book: its
    // check, its template and its destination.
    WorkspaceExportCommands &exports = *_workspaceExportCommands;
    switch (format) {
    case StructureExportFormat::markdown:
        co_await exports.exportProject(true, node->title, node->id);
        co_return;
    case StructureExportFormat::plainText:
        co_await exports.exportProject(false, node->title, node->id);
        co_return;
    case StructureExportFormat::docx:
        co_await exports.exportPublication(ManuscriptExportFormat::docx, node->title, node->id);
        co_return;
    case StructureExportFormat::epub:
        co_await exports.exportPublication(ManuscriptExportFormat::epub, node->title, node->id);
        co_return;
    case StructureExportFormat::pdf:
        break;
    }
    co_await exports.exportPublication(ManuscriptExportFormat::pdf, node->title, node->id);
}

QCoro::Task<> ZembraHomeState::importManuscriptSubtree()
{
    QPointer<ZembraHomeState> self(this);
    if (!_services->projectSession().hasProject())
        co_return;
    if (!co_await confirmLeaveUnsaved() || !self)
        co_return;
    FilePanels *panels = _environment.filePanels;
    StructurePrompts *prompts = _environment.structurePrompts;
    if (!panels || !prompts)
        co_return;
    const std::optional<QString> path = panels->chooseFileToOpen(
        uiText(QStringLiteral("Import chapter with subsections")),
        {FileType{QStringLiteral("Manuscript"),
                  {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("docx")}}});
    if (!path || !self)
        co_return;
    const std::shared_ptr<ProjectDatabase> project = projectDatabase();
    ManuscriptDocument document;
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(file.errorString());
        document = ManuscriptExchange::importBytes(file.readAll(), QFileInfo(*path).fileName());
    } catch (...) {
        showMessage(UiText("Chapter could not be read: ") + currentErrorText());
        co_return;
    }
    const std::optional<BookNode> selected = selectedNode();
    const std::optional<StructureImportPlacement> placement =
        co_await prompts->askImportPlacement(int(document.sections.size()), selected, document.title);
    if (!placement || !self || !_services->projectSession().isCurrentProject(project))
        co_return;

    std::optional<qint64> parentId;
    std::optional<qint64> afterNodeId;
    if (selected) {
        if (*placement == StructureImportPlacement::insideSelected) {
            parentId = selected->id;
        } else if (*placement == StructureImportPlacement::afterSelected) {
            parentId = selected->parentId;
            afterNodeId = selected->id;
        }
    }
    try {
        const ManuscriptSubtreeImportResult result =
            ManuscriptSubtreeImportService::importDocument(*project, document, parentId, afterNodeId);
        _services->projectSession().refreshNodes();
        if (parentId) {
            _collapsedNodeIds.remove(*parentId);
            redraw();
        }
        co_await selectNode(result.primaryNodeId(), true);
        if (!self)
            co_return;
        maybeCreateAutomaticBackup();
        showMessage(UiText("Imported ")
                    + UiText(QString::number(result.allNodeIds.size()) + QStringLiteral(" structure items")));
    } catch (...) {
        if (self)
            showMessage(UiText("Chapter could not be imported: ") + currentErrorText());
    }
}

void ZembraHomeState::runSearch()
{
    if (!_services->projectSession().hasProject())
        return;
    try {
        _services->projectSession().search(_searchText);
    } catch (...) {
        showMessage(UiText("Search failed: ") + currentErrorText());
    }
}

QCoro::Task<> ZembraHomeState::showFindReplace()
{
    QPointer<ZembraHomeState> self(this);
    const std::shared_ptr<ProjectDatabase> project = projectDatabase();
    if (!project || !_environment.structurePrompts)
        co_return;
    // The dialog works on stored text: the section is saved first, and
    // while it stays unsaved the dialog does not open.
    if (!_services->editorController().isSaved()) {
        co_await saveCurrentNode(false);
        if (!self || !_services->editorController().isSaved())
            co_return;
    }
    StructurePrompts *prompts = _environment.structurePrompts;
    const FindReplaceResult result = co_await prompts->findAndReplace(project);
    if (!self || !_services->projectSession().isCurrentProject(project))
        co_return;
    if (result.changed) {
        // The editor shows the replaced text of the open item.
        _services->projectSession().refreshProject();
        const std::optional<BookNode> node = selectedNode();
        const std::optional<NodeVersion> version = currentVersion();
        if (node)
            applyEditorText(version ? version->content : QString(), node->title);
        redraw();
    }
    if (result.nodeId && result.nodeId != selectedNodeId())
        co_await selectNode(*result.nodeId, true);
}

QCoro::Task<std::vector<LibraryProject>> ZembraHomeState::forgetLibraryProject(LibraryProject project)
{
    try {
        std::vector<LibraryProject> remaining = _services->projectLibrary().forgetProject(project);
        _recentProjects = remaining;
        redraw();
        showMessage(QStringLiteral("Book removed from recent"));
        co_return remaining;
    } catch (...) {
        showMessage(UiText("Book could not be removed from recent: ") + currentErrorText());
    }
    co_return _recentProjects;
}

} // namespace zembra
