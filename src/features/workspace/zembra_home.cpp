#include "features/workspace/zembra_home.h"

#include "features/editor/editor_dialog_prompts.h"
#include "features/media/media_prompts.h"
#include "features/settings/dialog_settings_prompts.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"

#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/update/app_update_banner.h"
#include "features/workspace/library_pane.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/message_bar.h"
#include "features/workspace/structure_dialog_prompts.h"
#include "features/workspace/project_session_controller.h"
#include "features/workspace/workspace_dialog_prompts.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_widget_dialogs.h"
#include "features/workspace/zembra_loader.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "features/workspace/zembra_workspace_body.h"
#include "session/workspace_window_context.h"
#include "jobs/background_jobs.h"
#include "jobs/job_progress_bar.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSessionManager>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

namespace {
constexpr int busyIndicatorHeight = 3;
} // namespace

template<typename Make>
std::function<void()> ZembraHome::action(Make make)
{
    QPointer<ZembraHomeState> state(_state);
    return [state, make]() {
        if (state)
            state->run(make(*state));
    };
}

ZembraHome::ZembraHome(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZembraHome"));
    if (!environment.prompts) {
        _ownPrompts = std::make_unique<WorkspaceDialogPrompts>(this);
        environment.prompts = _ownPrompts.get();
    }
    if (!environment.filePanels) {
        _ownFilePanels = std::make_unique<QtFilePanels>();
        environment.filePanels = _ownFilePanels.get();
    }
    if (!environment.mediaPrompts) {
        _ownMediaPrompts = std::make_unique<DialogMediaPrompts>();
        environment.mediaPrompts = _ownMediaPrompts.get();
    }
    if (!environment.clipboard) {
        _ownClipboard = std::make_unique<SystemRichClipboard>();
        environment.clipboard = _ownClipboard.get();
    }
    // The editor's dialogs report through the message bar, which exists only
    // after the state: the callback looks the state up when it runs.
    if (!environment.editorPrompts) {
        _ownEditorPrompts = std::make_unique<DialogEditorPrompts>(
            this, environment.filePanels, environment.mediaPrompts, [this](const QString &text) {
                if (_state)
                    _state->showMessage(text);
            });
        environment.editorPrompts = _ownEditorPrompts.get();
    }
    if (!environment.dialogs) {
        _ownDialogs = std::make_unique<WorkspaceWidgetDialogs>(this, *environment.prompts);
        environment.dialogs = _ownDialogs.get();
    }
    if (!environment.structurePrompts) {
        _ownStructurePrompts = std::make_unique<StructureDialogPrompts>(this, environment.prompts);
        environment.structurePrompts = _ownStructurePrompts.get();
    }
    if (!environment.settingsPrompts) {
        _ownSettingsPrompts = std::make_unique<DialogSettingsPrompts>(this);
        environment.settingsPrompts = _ownSettingsPrompts.get();
    }
    _state = new ZembraHomeState(std::move(inputs), std::move(environment), this);

    _pages = new QStackedLayout(this);
    _loader = new ZembraLoader(QStringLiteral("Opening library"), this);
    _pages->addWidget(_loader);

    _workspacePage = new QWidget(this);
    _workspacePage->setObjectName(QStringLiteral("WorkspacePage"));
    _column = new QVBoxLayout(_workspacePage);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _appBar = new ZembraWorkspaceAppBar({}, _workspacePage);
    _column->addWidget(_appBar);
    // A thin running bar under the app bar while work runs in the background.
    auto *busy = new QProgressBar(_workspacePage);
    busy->setObjectName(QStringLiteral("WorkspaceBusyIndicator"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(busyIndicatorHeight);
    busy->setVisible(_state->backgroundJobs().busy());
    connect(&_state->backgroundJobs(), &BackgroundJobs::busyChanged, busy, &QWidget::setVisible);
    followJobProgress(busy, _state->backgroundJobs());
    _column->addWidget(busy);
    _body = new ZembraWorkspaceBody(_workspacePage);
    _column->addWidget(_body, 1);
    _pages->addWidget(_workspacePage);

    // The panes of the editor mode live as long as the window; the body
    // places them.
    _editorPane = new EditorPane({}, _body);
    _inspector = new EditorInspector({}, _body);
    _libraryPane = new LibraryPane({}, _body);
    _messageBar = new MessageBar(this);

    // Ctrl+comma opens the application settings; Ctrl+S saves the section.
    // While the host shows the App's menu bar its items carry these keys.
    auto *save = new QShortcut(QKeySequence::Save, _workspacePage);
    connect(save, &QShortcut::activated, this, action([](ZembraHomeState &s) { return s.saveCurrentNode(true); }));
    auto *settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), _workspacePage);
    settings->setObjectName(QStringLiteral("SettingsShortcut"));
    connect(settings, &QShortcut::activated, this,
            action([](ZembraHomeState &s) { return s.showApplicationSettings(); }));
    _menuShortcuts = {save, settings};

    connect(_state, &ZembraHomeState::changed, this, &ZembraHome::redraw);
    connect(_state, &ZembraHomeState::messageShown, _messageBar, [bar = _messageBar](const QString &text) { bar->showMessage(UiText::verbatim(text)); });
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &ZembraHome::redraw);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &ZembraHome::redraw);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            _state->applicationActivated();
    });
    // Quitting saves typed text before the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, _state, &ZembraHomeState::teardown);
#ifndef QT_NO_SESSIONMANAGER
    // At logout the desktop session asks for unsaved work before it ends the
    // program, which may then get no further chance to save.
    const auto saveOpenEditors = [this](QSessionManager &) { _state->saveOpenEditors(); };
    connect(qApp, &QGuiApplication::commitDataRequest, _state, saveOpenEditors);
    connect(qApp, &QGuiApplication::saveStateRequest, _state, saveOpenEditors);
#endif

    redrawNow();
    _state->start();
}

ZembraHome::~ZembraHome()
{
    // Saves typed text and closes the project while the panes still exist.
    _state->teardown();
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
    if (!_firstFrameDone) {
        _firstFrameDone = true;
        // After the first frame: a menu command that came early runs now.
        QPointer<ZembraHomeState> state(_state);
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

void ZembraHome::redraw()
{
    // Several changes in one turn of the event loop draw once.
    if (_redrawQueued)
        return;
    _redrawQueued = true;
    QTimer::singleShot(0, this, [this]() {
        _redrawQueued = false;
        redrawNow();
    });
}

void ZembraHome::redrawNow()
{
    ZembraHomeState &s = *_state;
    _pages->setCurrentWidget(s.loadingLibrary() ? static_cast<QWidget *>(_loader) : _workspacePage);

    const std::shared_ptr<ProjectDatabase> database = s.projectDatabase();
    const std::optional<BookNode> selected = s.selectedNode();
    const std::optional<NodeVersion> version = s.currentVersion();
    const bool textNode = selected && version;
    const bool notFolderOrNote = selected && selected->nodeType != BookNodeType::folder && selected->nodeType != BookNodeType::note;

    // The app bar.
    ZembraWorkspaceAppBarInputs bar;
    bar.focusMode = s.focusMode();
    bar.title = s.windowTitle();
    if (const auto meta = s.metadata())
        bar.projectTitle = meta->title;
    bar.projectOpen = database != nullptr;
    bar.selectionIsTextNode = s.selectionIsTextNode();
    bar.currentVersionLocked = s.currentVersionLocked();
    bar.canGoToPreviousNode = s.canGoToPreviousNode();
    bar.canGoToNextNode = s.canGoToNextNode();
    bar.toggleFocusMode = action([](ZembraHomeState &st) { return st.toggleFocusMode(); });
    bar.goToPreviousNode = action([](ZembraHomeState &st) { return st.goToAdjacentNode(-1); });
    bar.goToNextNode = action([](ZembraHomeState &st) { return st.goToAdjacentNode(1); });
    bar.save = action([](ZembraHomeState &st) { return st.saveCurrentNode(true); });
    bar.writingMood = s.metadata() ? s.metadata()->writingMood : WritingMood::neutral;
    QPointer<ZembraHomeState> state(_state);
    bar.setWritingMood = [state](WritingMood mood) {
        if (state)
            state->run(state->setWritingMood(mood));
    };
    // Commands of other parts of the window: a missing one leaves its
    // control disabled.
    const WorkspaceCommandHooks &hooks = s.commandHooks();
    const auto hook = [state](WorkspaceCommandHooks::Command WorkspaceCommandHooks::*member) -> std::function<void()> {
        if (!state || !(state->commandHooks().*member))
            return nullptr;
        return [state, member]() {
            if (state && state->commandHooks().*member)
                state->run((state->commandHooks().*member)());
        };
    };
    bar.showFindReplace = hook(&WorkspaceCommandHooks::showFindReplace);
    bar.showFullBookPreview = hook(&WorkspaceCommandHooks::showFullBookPreview);
    bar.exportMarkdown = hook(&WorkspaceCommandHooks::exportMarkdown);
    bar.exportPlainText = hook(&WorkspaceCommandHooks::exportText);
    if (hooks.exportPublication) {
        bar.exportPublication = [state](int format) {
            if (state && state->commandHooks().exportPublication)
                state->run(state->commandHooks().exportPublication(format));
        };
    }
    bar.createProject = hook(&WorkspaceCommandHooks::createProject);
    bar.openProject = hook(&WorkspaceCommandHooks::openProjectFromDialog);
    bar.showDemoBooks = hook(&WorkspaceCommandHooks::showDemoBookPicker);
    bar.importManuscript = hook(&WorkspaceCommandHooks::importManuscript);
    bar.backupProject = hook(&WorkspaceCommandHooks::backupProject);
    bar.showBackupManager = hook(&WorkspaceCommandHooks::showBackupManager);
    bar.showTrash = hook(&WorkspaceCommandHooks::showTrash);
    bar.showWritingGoals = hook(&WorkspaceCommandHooks::showWritingGoals);
    bar.showManuscriptCheck = hook(&WorkspaceCommandHooks::showManuscriptCheck);
    bar.showAiSettings = hook(&WorkspaceCommandHooks::showAiSettings);
    bar.showAppearanceSettings = action([](ZembraHomeState &st) { return st.showAppearanceSettings(); });
    bar.showLanguageSettings = action([](ZembraHomeState &st) { return st.showLanguageSettings(); });
    bar.showWhatsNew = action([](ZembraHomeState &st) { return st.showWhatsNew(); });
    _appBar->refresh(bar);

    // The App's menu bar in the host, and the window's own shortcuts while
    // the host does not carry them.
    s.syncPlatformMenus();
    for (QShortcut *shortcut : std::as_const(_menuShortcuts))
        shortcut->setEnabled(!s.hostShowsMenus());

    // The update banner.
    if (s.availableUpdate()) {
        AppUpdateBannerInputs offer{*s.availableUpdate(),
                                    action([](ZembraHomeState &st) { return st.openAvailableUpdate(); }),
                                    [state]() {
                                        if (state)
                                            state->dismissAvailableUpdate();
                                    }};
        if (!_banner) {
            _banner = new AppUpdateBanner(offer, _workspacePage);
            _banner->setObjectName(QStringLiteral("AppUpdateBanner"));
            _column->insertWidget(1, _banner);
        } else {
            _banner->setInputs(offer);
        }
    } else if (_banner) {
        delete _banner;
    }

    // The editor pane.
    EditorPaneInputs editor;
    editor.database = database;
    editor.titleController = &s.titleController();
    editor.bodyController = &s.bodyController();
    editor.canEdit = selected && selected->nodeType != BookNodeType::folder;
    editor.currentVersionLocked = s.currentVersionLocked();
    editor.saved = s.saved();
    editor.saving = s.saving();
    editor.metrics = s.currentTextMetrics();
    editor.versions = s.versions();
    editor.comments = s.versionComments();
    editor.currentVersionId = s.currentVersionId();
    editor.focusMode = s.focusMode();
    editor.lineHeight = s.editorLineHeight();
    editor.paragraphSpacing = s.editorParagraphSpacing();
    editor.textScale = s.editorTextScale();
    editor.canGoToPreviousNode = bar.canGoToPreviousNode;
    editor.canGoToNextNode = bar.canGoToNextNode;
    editor.goToPreviousNode = bar.goToPreviousNode;
    editor.goToNextNode = bar.goToNextNode;
    editor.toggleFocusMode = bar.toggleFocusMode;
    editor.toggleInspector = [state]() {
        if (state)
            state->toggleInspector();
    };
    editor.setLineHeight = [state](double v) {
        if (state)
            state->run(state->setEditorLineHeight(v));
    };
    editor.setParagraphSpacing = [state](double v) {
        if (state)
            state->run(state->setEditorParagraphSpacing(v));
    };
    editor.setTextScale = [state](double v) {
        if (state)
            state->run(state->setEditorTextScale(v));
    };
    if (selected)
        editor.showOnIdeaMap = action([](ZembraHomeState &st) { return st.showSelectedNodeOnIdeaMap(); });
    editor.isPinnedNode = selected && s.pinnedNodeId() == selected->id;
    Q_UNUSED(textNode);
    Q_UNUSED(notFolderOrNote);

    // The inspector.
    EditorInspectorInputs inspector;
    inspector.versions = s.versions();
    inspector.currentVersionId = s.currentVersionId();
    inspector.comments = s.versionComments();
    inspector.planningItems = s.selectedNodePlanningItems();
    inspector.close = [state]() {
        if (state)
            state->setInspectorVisible(false);
    };
    inspector.openPlanningItem = [state](const PlanningItem &item) {
        if (state)
            state->openPlanningItemFromWorkspace(item);
    };
    fillEditorCommands(editor, inspector);
    _editorPane->refresh(editor);
    _inspector->setInputs(inspector);

    // The library pane.
    LibraryPaneInputs library;
    library.recentProjects = s.recentProjects();
    library.projectPath = s.projectPath();
    library.nodes = s.nodes();
    library.selectedNodeId = s.selectedNodeId();
    library.selectedNode = selected;
    library.collapsedNodeIds = s.collapsedNodeIds();
    library.searchText = s.searchText();
    library.setSearchText = [state](const QString &text) {
        if (state)
            state->setSearchText(text);
    };
    library.searchHits = s.projectSession().searchHits();
    library.prompts = s.environment().prompts;
    library.selectNode = [state](qint64 nodeId) {
        if (state)
            state->run(state->selectNode(nodeId));
    };
    library.toggleNodeCollapsed = [state](qint64 nodeId) {
        if (state)
            state->toggleNodeCollapsed(nodeId);
    };
    library.openLibraryProject = [state](const LibraryProject &project) {
        if (state)
            state->run(state->openExternalProjectPath(project.filePath));
    };
    library.forgetLibraryProject = [state](LibraryProject project) -> QCoro::Task<std::vector<LibraryProject>> {
        if (!state)
            co_return std::vector<LibraryProject>{};
        co_return co_await state->forgetLibraryProject(std::move(project));
    };
    library.moveNodeByDrop = [state](qint64 dragged, qint64 target, StructureDropZone zone) {
        if (state)
            state->moveNodeByDrop(dragged, target, zone);
    };
    library.changeNodeStatus = [state](qint64 nodeId, BookNodeStatus status) {
        if (state)
            state->changeNodeStatus(nodeId, status);
    };
    library.createRootNode = [state](RootNodeCreationAction rootAction) {
        if (state)
            state->run(state->createRootNode(rootAction));
    };
    for (const RootNodeCreationAction rootAction :
         {RootNodeCreationAction::empty, RootNodeCreationAction::duplicateSelected,
          RootNodeCreationAction::translateSelected, RootNodeCreationAction::generateArticle}) {
        if (!ZembraHomeState::rootActionAvailable(rootAction))
            library.unavailableRootActions.insert(rootAction);
    }
    library.createChildNode = action([](ZembraHomeState &st) { return st.createNode(true); });
    library.exportSelectedNode = [state](StructureExportFormat format) {
        if (state)
            state->run(state->exportSelectedNode(format));
    };
    library.toggleSelectedNodeExport = [state]() {
        if (state)
            state->toggleSelectedNodeExport();
    };
    library.toggleSelectedNodeTitleExport = [state]() {
        if (state)
            state->toggleSelectedNodeTitleExport();
    };
    library.toggleSelectedNodePageBreak = [state]() {
        if (state)
            state->toggleSelectedNodePageBreak();
    };
    library.importManuscriptSubtree = action([](ZembraHomeState &st) { return st.importManuscriptSubtree(); });
    library.showSelectedNodePreview = action([](ZembraHomeState &st) {
        return st.exportCommands().showPreview(st.selectedNodeId());
    });
    library.deleteSelectedNode = action([](ZembraHomeState &st) { return st.deleteSelectedNode(); });
    library.runSearch = [state]() {
        if (state)
            state->runSearch();
    };
    _libraryPane->refresh(library);

    updatePinnedPane();

    // The body.
    ZembraWorkspaceBodyInputs body;
    body.focusMode = s.focusMode();
    body.modes = &s.modes();
    body.mode = s.workspaceModeId();
    body.bookOpen = database != nullptr;
    body.selectedNode = selected;
    body.editorPane = _editorPane;
    body.inspector = _inspector;
    body.libraryPane = _libraryPane;
    body.inspectorShown = s.inspectorVisible();
    body.structurePanelShown = s.structurePanelVisible();
    body.libraryPaneWidth = s.libraryPaneWidth();
    body.setMode = [state](const QString &modeId) {
        if (state)
            state->windowContext().switchMode(modeId, {});
    };
    body.toggleStructurePanel = [state]() {
        if (state)
            state->toggleStructurePanel();
    };
    body.dragLibraryPane = [state](double dx) {
        if (state)
            state->dragLibraryPane(dx);
    };
    body.pinnedPane = _pinnedPane;
    body.pinnedWidth = s.pinnedPaneWidth();
    body.dragPinnedPane = [state](double dx) {
        if (state)
            state->dragPinnedPane(dx);
    };
    _body->setInputs(body);

    checkSectionShown();
}

void ZembraHome::fillEditorCommands(EditorPaneInputs &editor, EditorInspectorInputs &inspector)
{
    ZembraHomeState &s = *_state;
    QPointer<ZembraHomeState> state(_state);
    const std::optional<BookNode> selected = s.selectedNode();
    editor.visualEditorKey = &s.visualEditorKey();
    editor.images = s.projectTextRepository();
    editor.applyTextFormat = [state](TextFormatAction action) {
        if (state)
            state->applyTextFormat(action);
    };
    editor.insertProjectImage = action([](ZembraHomeState &st) { return st.insertProjectImage(); });
    editor.copyCurrentSectionAsText = [state]() {
        if (state)
            state->copyCurrentSectionAsText();
    };
    editor.toggleCommentsVisible = [state]() {
        if (state)
            state->toggleCommentsVisible();
    };
    editor.addVersionComment = action([](ZembraHomeState &st) { return st.addVersionComment(); });
    editor.createVersionFromCurrent = action([](ZembraHomeState &st) { return st.createVersionFromCurrent(); });
    editor.toggleVersionLock = action([](ZembraHomeState &st) { return st.toggleCurrentVersionLock(); });
    editor.compareVersions = action([](ZembraHomeState &st) { return st.compareVersions(); });

    inspector.tab = s.inspectorTab();
    inspector.setTab = [state](EditorInspectorTab tab) {
        if (state)
            state->setInspectorTab(tab);
    };
    auto versionAction = [state](QCoro::Task<> (ZembraHomeState::*command)(NodeVersion)) {
        return [state, command](const NodeVersion &version) {
            if (state)
                state->run((state.data()->*command)(version));
        };
    };
    inspector.selectVersion = versionAction(&ZembraHomeState::selectVersion);
    inspector.renameVersion = versionAction(&ZembraHomeState::renameVersion);
    inspector.duplicateVersion = versionAction(&ZembraHomeState::duplicateVersion);
    inspector.deleteVersion = versionAction(&ZembraHomeState::deleteVersion);
    inspector.toggleVersionLock = versionAction(&ZembraHomeState::toggleVersionLock);
    inspector.addVersionComment = editor.addVersionComment;
    inspector.selectCommentAnchor = [state](const VersionComment &comment) {
        if (state)
            state->selectVersionCommentAnchor(comment);
    };
    inspector.editComment = [state](const VersionComment &comment) {
        if (state)
            state->run(state->editVersionComment(comment));
    };
    inspector.toggleCommentResolved = [state](const VersionComment &comment) {
        if (state)
            state->toggleVersionCommentResolved(comment);
    };
    inspector.deleteComment = [state](const VersionComment &comment) {
        if (state)
            state->run(state->deleteVersionComment(comment));
    };
    if (selected && selected->nodeType != BookNodeType::folder) {
        inspector.managePlanningLinks = [state](PlanningItemType type) {
            if (state)
                state->run(state->managePlanningLinks(type));
        };
        inspector.removePlanningLink = [state](const PlanningItem &item) {
            if (state)
                state->removePlanningLink(item);
        };
    }
}

void ZembraHome::updatePinnedPane()
{
    ZembraHomeState &s = *_state;
    const std::optional<qint64> pinned = s.pinnedNodeId();
    const bool show = s.projectDatabase() && pinned && s.selectedNodeId() != pinned;
    if (!show) {
        delete _pinnedPane;
        return;
    }
    QPointer<ZembraHomeState> state(_state);
    PinnedChapterPaneInputs inputs{s.projectDatabase(),
                                   *pinned,
                                   s.editorLineHeight(),
                                   s.editorParagraphSpacing(),
                                   s.editorTextScale(),
                                   [state]() {
                                       if (state)
                                           state->setPinnedNode(std::nullopt);
                                   },
                                   {},
                                   &s.pinnedPaneKey()};
    if (_pinnedPane && _pinnedPane->inputs().nodeId == *pinned
        && _pinnedPane->inputs().database == s.projectDatabase()) {
        _pinnedPane->setInputs(inputs);
        return;
    }
    delete _pinnedPane;
    _pinnedPane = new PinnedChapterPane(inputs, _body);
}

void ZembraHome::checkSectionShown()
{
    if (_sectionShownReported || _state->loadingLibrary() || !_state->selectionIsTextNode())
        return;
    _sectionShownReported = true;
    // The section is on screen and the text field takes the keyboard: the
    // user can type at once.
    if (_editorPane->isVisible()) {
        _editorPane->bodyField()->setFocus(Qt::OtherFocusReason);
        window()->repaint();
    }
    emit sectionShown();
    if (_quitWhenSectionShown)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace zembra
