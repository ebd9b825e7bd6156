#include "features/workspace/zembra_home_state.h"

#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/library/app_preferences.h"
#include "data/store/repositories/project_search_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_trash_repository.h"
#include "data/store/repositories/project_version_repository.h"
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
#include "session/project_session_controller.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_geometry.h"
#include "ui_kit/workspace_prompts.h"
#include "features/workspace/workspace_services.h"
#include "features/editor/editor_mode_controller.h"
#include "features/editor/editor_section_controller.h"
#include "features/settings/settings_controller.h"
#include "features/goals/writing_goals_controller.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/workspace_menu_controller.h"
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
    createServices();
    _menus->connectBridge(_inputs.documentBridge);
    _menus->connectPlatformMenus(_inputs.platformMenus);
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
    _context = std::make_unique<HomeWindowContext>(*this);
    _editorSection = std::make_unique<EditorSectionController>(
        EditorSectionController::Services{_services->projectSession(), _services->editorController(),
                                          _services->versionCommands(), _services->commentCommands()},
        EditorSectionController::Prompts{_environment.editorPrompts, _environment.prompts, _environment.clipboard},
        *_context);
    _settings = std::make_unique<SettingsController>(
        SettingsController::Services{_services->library(), _services->aiSettingsStore(), _services->projectSession()},
        _environment.settingsPrompts, *_context);
    _structure = std::make_unique<StructureController>(
        StructureController::Services{_services->projectSession(), _services->structureCommands(),
                                      _services->editorController()},
        StructureController::Prompts{_environment.structurePrompts, _environment.prompts, _environment.filePanels},
        *_context);
    connect(_structure.get(), &StructureController::changed, this, &ZembraHomeState::redraw);
    if (!_environment.goalsPrompts)
        _ownGoalsPrompts = std::make_unique<DialogWritingGoalsPrompts>();
    _goals = std::make_unique<WritingGoalsController>(
        _environment.goalsPrompts ? *_environment.goalsPrompts : *_ownGoalsPrompts, *_context);
    _menus = std::make_unique<WorkspaceMenuController>(_commands, *_context);
    connect(_menus.get(), &WorkspaceMenuController::hostShowsMenusChanged, this, &ZembraHomeState::redraw);
    _workspaceProjectCommands = std::make_unique<WorkspaceProjectCommands>(
        WorkspaceProjectCommands::Services{_services->projectSession(), _services->projectLibrary(),
                                           _services->navigationCommands(), _services->editorController()},
        WorkspaceProjectCommands::Prompts{_environment.dialogs, _environment.filePanels}, *_context);
    _workspaceExportCommands = std::make_unique<WorkspaceExportCommands>(*this);
    registerCommands();
    // "Add as a project branch" of the import command is the tree's import.
    _workspaceProjectCommands->importManuscriptSubtree = [self]() {
        return [](QPointer<ZembraHomeState> state) -> QCoro::Task<> {
            if (state)
                co_await state->structure().importManuscriptSubtree();
        }(self);
    };
}

void ZembraHomeState::registerCommands()
{
    using A = WorkspaceMenuAction;
    // Each command runs its operation without waiting for it; the command
    // objects live as long as this state.
    const auto task = [this](auto make) { return [this, make]() { run(make()); }; };
    WorkspaceProjectCommands *project = _workspaceProjectCommands.get();
    WorkspaceExportCommands *exports = _workspaceExportCommands.get();
    _settings->registerCommands(_commands);
    _goals->registerCommands(_commands);
    workspace_menus::add(_commands, A::newProject, task([project] { return project->createProject(); }));
    workspace_menus::add(_commands, A::openProject, task([project] { return project->openProjectFromDialog(); }));
    workspace_menus::add(_commands, A::openDemoBooks, task([project] { return project->showDemoBookPicker(); }));
    workspace_menus::add(_commands, A::save, task([this] { return saveCurrentNode(true); }));
    workspace_menus::add(_commands, A::exportMarkdown, task([exports] { return exports->exportProject(true); }));
    workspace_menus::add(_commands, A::exportText, task([exports] { return exports->exportProject(false); }));
    const std::pair<A, ManuscriptExportFormat> publications[] = {
        {A::exportDocx, ManuscriptExportFormat::docx},
        {A::exportEpub, ManuscriptExportFormat::epub},
        {A::exportPdf, ManuscriptExportFormat::pdf}};
    for (const auto &[action, format] : publications)
        workspace_menus::add(_commands, action, task([exports, format] { return exports->exportPublication(format); }));
    _menus->registerEditCommands();
    workspace_menus::add(_commands, A::findReplace, task([this] { return _structure->showFindReplace(); }));
    workspace_menus::add(_commands, A::toggleStructure, [this] { toggleStructurePanel(); });
    workspace_menus::add(_commands, A::toggleFocusMode, task([this] { return toggleFocusMode(); }));

    // The app bar's commands beyond the menu bar's.
    const auto add = [this](const char *id, const char *text, CommandRegistry::Handler handler) {
        _commands.add(QString::fromLatin1(id), QString::fromUtf8(text), std::move(handler));
    };
    add(workspace_commands::importManuscript, uiKey("Import manuscript"),
        task([project] { return project->importManuscript(); }));
    add(workspace_commands::backupProject, uiKey("Create backup"), task([project] { return project->backupProject(true); }));
    add(workspace_commands::showBackupManager, uiKey("Backup history"), task([project] { return project->showBackupManager(); }));
    add(workspace_commands::showTrash, uiKey("Trash"), task([project] { return project->showTrash(); }));
    add(workspace_commands::showManuscriptCheck, uiKey("Check manuscript"), task([exports]() -> QCoro::Task<> {
            return [](WorkspaceExportCommands *commands) -> QCoro::Task<> {
                co_await commands->showManuscriptCheck();
            }(exports);
        }));
    add(workspace_commands::showFullBookPreview, uiKey("Full book preview"),
        task([exports] { return exports->showFullBookPreview(); }));
    add(workspace_commands::previousNode, uiKey("Previous structure item"), task([this] { return goToAdjacentNode(-1); }));
    add(workspace_commands::nextNode, uiKey("Next structure item"), task([this] { return goToAdjacentNode(1); }));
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
    _menus->handleMenuCommand();
    _menus->syncMenuState();
}

void ZembraHomeState::updateInputs(ZembraHomeInputs inputs)
{
    const std::optional<QString> previousPath = trimmedPath(_inputs.initialProjectPath);
    const qint64 previousSerial = _inputs.projectPathSerial;
    _menus->connectBridge(inputs.documentBridge);
    _menus->connectPlatformMenus(inputs.platformMenus);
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
    _menus->connectBridge(nullptr);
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

std::shared_ptr<ProjectFileRepository> ZembraHomeState::project() const
{
    return _services->projectSession().project();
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

workspace_menus::MenuRules ZembraHomeState::menuRules() const
{
    workspace_menus::MenuRules rules;
    rules.projectOpen = _services && _services->projectSession().hasProject();
    rules.structurePanelVisible = _structurePanelVisible;
    rules.focusMode = _focusMode;
    if (!rules.projectOpen)
        return rules;
    const std::optional<BookNode> node = selectedNode();
    const std::optional<NodeVersion> version = currentVersion();
    rules.canSave = node && node->nodeType != BookNodeType::folder && version && !version->locked
        && !_services->editorController().isSaving();
    return rules;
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
    _menus->syncMenuState();
    if (_pinnedNodeId && !_services->projectSession().findNode(*_pinnedNodeId)) {
        _pinnedNodeId.reset();
        _pinnedProjectPath.reset();
    }
    // The panes draw again on the session's own signals.
    if (_context)
        emit _context->projectChanged();
}

void ZembraHomeState::onEditorStateChanged()
{
    _menus->syncMenuState();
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
    _structure->setSearchText(QString());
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
    const std::shared_ptr<ProjectStructureRepository> database = repository<ProjectStructureRepository>();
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

// ---- the inspector ----------------------------------------------------------

void ZembraHomeState::setInspectorTab(EditorInspectorTab tab)
{
    _inspectorTab = tab;
    redraw();
}

void ZembraHomeState::showCommentsPane()
{
    _inspectorVisible = true;
    _inspectorTab = EditorInspectorTab::comments;
    _focusMode = false;
    redraw();
}

void ZembraHomeState::toggleCommentsVisible()
{
    if (!currentVersionId())
        return;
    if (_inspectorVisible && _inspectorTab == EditorInspectorTab::comments) {
        setInspectorVisible(false);
        return;
    }
    showCommentsPane();
}

} // namespace zembra
