#include "features/workspace/zembra_home.h"

#include "features/ai/ai_dialog_prompts.h"
#include "features/workspace/home_ai_commands.h"

#include "features/collections/add_to_collection_command.h"
#include "features/editor/editor_dialog_prompts.h"
#include "features/media/media_prompts.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/settings/dialog_settings_prompts.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"

#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_section_controller.h"
#include "features/structure/structure_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/editor/companion_commands.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/update/app_update_banner.h"
#include "features/workspace/library_pane.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_tree_view.h"
#include "ui_kit/message_bar.h"
#include "features/workspace/structure_dialog_prompts.h"
#include "data/store/repositories/project_draft_repository.h"
#include "data/store/repositories/project_images_repository.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_dialog_prompts.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_menu_controller.h"
#include "features/workspace/workspace_widget_dialogs.h"
#include "features/workspace/zembra_loader.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "features/workspace/zembra_workspace_body.h"
#include "session/workspace_window_context.h"
#include "jobs/background_jobs.h"
#include "jobs/job_progress_bar.h"
#include "data/util/start_timing.h"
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

// Runs an operation a screen's callback started. A command that opens a
// dialog may see that callback replaced meanwhile, so the callbacks read
// nothing of themselves after the call and hand their guard here.
void runGuarded(QPointer<ZembraHomeState> owner, QCoro::Task<> task)
{
    if (owner)
        owner->run(std::move(task));
}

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
    provideMissingPrompts(environment);
    _state = new ZembraHomeState(std::move(inputs), std::move(environment), this);
    if (_ownGoalsPrompts)
        _ownGoalsPrompts->setSaves(&_state->saves());
    if (_ownAiPrompts)
        _ownAiPrompts->setJobs(&_state->services().backgroundJobs());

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
    auto *busy = new QProgressBar(_workspacePage);
    busy->setObjectName(QStringLiteral("WorkspaceBusyIndicator"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(busyIndicatorHeight);
    busy->setVisible(_state->services().backgroundJobs().busy());
    connect(&_state->services().backgroundJobs(), &BackgroundJobs::busyChanged, busy, &QWidget::setVisible);
    followJobProgress(busy, _state->services().backgroundJobs());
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
    // The keys are the commands' own; each runs whatever the command's
    // enabled state, which it checks itself.
    for (const WorkspaceMenuAction command : {WorkspaceMenuAction::save, WorkspaceMenuAction::settings}) {
        const QString id = workspace_menus::commandId(command);
        auto *shortcut = new QShortcut(_state->commands().find(id)->shortcut(), _workspacePage);
        shortcut->setObjectName(command == WorkspaceMenuAction::settings ? QStringLiteral("SettingsShortcut") : id);
        connect(shortcut, &QShortcut::activated, this, [this, id]() { _state->commands().run(id); });
        _menuShortcuts.append(shortcut);
    }

    connect(_state, &ZembraHomeState::messageShown, _messageBar, [bar = _messageBar](const QString &text) { bar->showMessage(UiText::verbatim(text)); });
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { queueRefresh(allParts); });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this]() { queueRefresh(allParts); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            _state->run(_state->updates().checkForUpdates());
    });
    // Quitting saves typed text before the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, _state, &ZembraHomeState::teardown);
    // A quit request (a termination signal) closes every window, an open
    // dialog too, before the loop ends: what they hold is saved first.
    qApp->installEventFilter(this);
#ifndef QT_NO_SESSIONMANAGER
    // At logout the desktop session asks for unsaved work before it ends the
    // program, which may then get no further chance to save.
    const auto saveOpenEditors = [this](QSessionManager &) { _state->saves().flushAll(); };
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

void ZembraHome::provideMissingPrompts(ZembraHomeEnvironment &environment)
{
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
    if (!environment.aiPrompts) {
        _ownAiPrompts = std::make_unique<AiDialogPrompts>(this, nullptr);
        environment.aiPrompts = _ownAiPrompts.get();
    }
    if (!environment.settingsPrompts) {
        _ownSettingsPrompts = std::make_unique<DialogSettingsPrompts>(this);
        environment.settingsPrompts = _ownSettingsPrompts.get();
    }
    if (!environment.goalsPrompts) {
        _ownGoalsPrompts = std::make_unique<DialogWritingGoalsPrompts>(this);
        environment.goalsPrompts = _ownGoalsPrompts.get();
    }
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

bool ZembraHome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit && _state)
        _state->saves().flushAll();
    return QWidget::eventFilter(watched, event);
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
    if (parts & appBarPart)
        refreshAppBar();
    if (parts & menusPart)
        refreshMenus();
    if (parts & bannerPart)
        refreshBanner();
    if (parts & editorPart)
        refreshEditorPane();
    if (parts & libraryPart)
        refreshLibraryPane();
    if (parts & pinnedPart)
        updatePinnedPane();
    if (parts & bodyPart)
        refreshBody();
    checkSectionShown();
}

void ZembraHome::connectSession()
{
    // Each pane draws again on what it shows; the window's own state (mode,
    // panes, display values) draws everything.
    const ProjectSessionController &session = _state->services().projectSession();
    const auto on = [this](auto signal, const auto *sender, int parts) {
        connect(sender, signal, this, [this, parts]() { queueRefresh(parts); });
    };
    constexpr int selectionParts = appBarPart | menusPart | editorPart | libraryPart | pinnedPart | bodyPart;
    on(&ProjectSessionController::metadataChanged, &session, appBarPart | menusPart | libraryPart);
    on(&ProjectSessionController::nodesChanged, &session, selectionParts);
    on(&ProjectSessionController::selectionChanged, &session, selectionParts);
    on(&ProjectSessionController::versionsChanged, &session, appBarPart | menusPart | editorPart | bodyPart);
    on(&ProjectSessionController::commentsChanged, &session, editorPart);
    on(&ProjectSessionController::planningLinksChanged, &session, editorPart);
    on(&ProjectSessionController::searchHitsChanged, &session, libraryPart);
    on(&EditorController::changed, &_state->services().editorController(), appBarPart | menusPart | editorPart);
    on(&ZembraHomeState::changed, _state, allParts);
}

void ZembraHome::refreshAppBar()
{
    // The bar's controls follow the registered commands themselves; it is
    // given what it shows.
    ZembraHomeState &s = *_state;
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
    QPointer<ZembraHomeState> state(_state);
    bar.setWritingMood = [state](WritingMood mood) {
        if (state)
            state->run(state->setWritingMood(mood));
    };
    _appBar->refresh(bar);
}

void ZembraHome::refreshMenus()
{
    // The App's menu bar in the host, and the window's own shortcuts while
    // the host does not carry them.
    _state->controllers().menus().syncPlatformMenus();
    for (QShortcut *shortcut : std::as_const(_menuShortcuts))
        shortcut->setEnabled(!_state->controllers().menus().hostShowsMenus());
}

void ZembraHome::refreshBanner()
{
    ZembraHomeState &s = *_state;
    QPointer<ZembraHomeState> state(_state);
    if (s.updates().availableUpdate()) {
        AppUpdateBannerInputs offer{*s.updates().availableUpdate(),
                                    [state]() {
                                        if (state && !state->updates().open())
                                            state->showMessage(QStringLiteral("Update link could not be opened"));
                                    },
                                    [state]() {
                                        if (state)
                                            state->updates().dismiss();
                                    }};
        if (!_banner) {
            _banner = new AppUpdateBanner(offer, _workspacePage);
            _column->insertWidget(1, _banner);
        } else {
            _banner->setInputs(offer);
        }
    } else if (_banner) {
        delete _banner;
    }

}

void ZembraHome::refreshEditorPane()
{
    ZembraHomeState &s = *_state;
    QPointer<ZembraHomeState> state(_state);
    const std::optional<BookNode> selected = s.services().projectSession().selectedNode();
    const CommandRegistry &commands = s.commands();
    EditorPaneInputs editor;
    editor.titleController = &s.services().editorController().titleController();
    editor.bodyController = &s.services().editorController().contentController();
    editor.canEdit = selected && selected->nodeType != BookNodeType::folder;
    editor.currentVersionLocked = s.services().projectSession().currentVersionLocked();
    editor.saved = s.services().editorController().isSaved();
    editor.saving = s.services().editorController().isSaving();
    editor.metrics = EditorSaveService::calculateMetrics(s.services().editorController().contentController().text());
    editor.versions = s.services().projectSession().versions();
    editor.comments = s.services().projectSession().comments();
    editor.currentVersionId = s.services().projectSession().currentVersionId();
    editor.focusMode = s.panes().focusMode();
    editor.lineHeight = s.controllers().display().lineHeight();
    editor.paragraphSpacing = s.controllers().display().paragraphSpacing();
    editor.textScale = s.controllers().display().textScale();
    editor.canGoToPreviousNode = s.services().navigationCommands().canGoPrevious();
    editor.canGoToNextNode = s.services().navigationCommands().canGoNext();
    editor.goToPreviousNode = commands.callback(QString::fromLatin1(command_ids::previousNode));
    editor.goToNextNode = commands.callback(QString::fromLatin1(command_ids::nextNode));
    editor.toggleFocusMode = commands.callback(workspace_menus::commandId(WorkspaceMenuAction::toggleFocusMode));
    editor.toggleInspector = [state]() {
        if (state)
            state->panes().setInspectorVisible(!state->panes().inspectorVisible());
    };
    editor.setLineHeight = [state](double v) {
        if (state)
            state->controllers().display().setLineHeight(v);
    };
    editor.setParagraphSpacing = [state](double v) {
        if (state)
            state->controllers().display().setParagraphSpacing(v);
    };
    editor.setTextScale = [state](double v) {
        if (state)
            state->controllers().display().setTextScale(v);
    };
    if (selected)
        editor.showOnIdeaMap = [state]() {
            if (!state)
                return;
            if (const std::optional<qint64> nodeId = state->services().projectSession().selectedNodeId())
                state->windowContext().switchMode(QStringLiteral("ideaMap"), {.nodeId = *nodeId});
        };
    if (AddToCollectionCommand::availableFor(selected))
        editor.addToCollection = [this, state]() {
            if (state)
                AddToCollectionCommand(state->windowContext()).run(this);
        };
    editor.isPinnedNode = selected && s.controllers().navigation().pinnedNodeId() == selected->id;
    if (CompanionCommands::canPin(selected))
        editor.togglePinned = action([](ZembraHomeState &st) { return st.controllers().companions().togglePinnedCurrentNode(); });
    if (s.services().projectSession().hasProject() && CompanionCommands::canOpenContinuous(selected))
        editor.openContinuousEditor = action([id = selected->id](ZembraHomeState &st) {
            return st.controllers().companions().showContinuousEditor(id);
        });

    // The inspector.
    EditorInspectorInputs inspector;
    inspector.versions = s.services().projectSession().versions();
    inspector.currentVersionId = s.services().projectSession().currentVersionId();
    inspector.comments = s.services().projectSession().comments();
    inspector.planningItems = s.services().projectSession().linkedPlanningItems();
    inspector.close = [state]() {
        if (state)
            state->panes().setInspectorVisible(false);
    };
    inspector.openPlanningItem = [state](const PlanningItem &item) {
        if (state)
            state->windowContext().openPlanningItem(item);
    };
    fillEditorCommands(editor, inspector);
    _editorPane->refresh(editor);
    // The inspector is drawn only while it is to show (showing it redraws
    // the window): at start it is hidden, and its lists wait.
    if (s.panes().inspectorVisible())
        _inspector->setInputs(inspector);

}

void ZembraHome::refreshBody()
{
    ZembraHomeState &s = *_state;
    QPointer<ZembraHomeState> state(_state);
    ZembraWorkspaceBodyInputs body;
    body.focusMode = s.panes().focusMode();
    body.modes = &s.modes();
    body.mode = s.workspaceModeId();
    body.bookOpen = s.services().projectSession().project() != nullptr;
    body.selectedNode = s.services().projectSession().selectedNode();
    body.editorPane = _editorPane;
    body.inspector = _inspector;
    body.libraryPane = _libraryPane;
    body.inspectorShown = s.panes().inspectorVisible();
    body.structurePanelShown = s.panes().structurePanelVisible();
    body.libraryPaneWidth = s.panes().libraryPaneWidth();
    body.setMode = [state](const QString &modeId) {
        if (state)
            state->windowContext().switchMode(modeId, {});
    };
    body.toggleStructurePanel = [state]() {
        if (state)
            state->panes().toggleStructurePanel();
    };
    body.showTrash = s.commands().callback(QString::fromLatin1(command_ids::showTrash));
    body.dragLibraryPane = [state](double dx) {
        if (state)
            state->panes().dragLibraryPane(dx);
    };
    body.pinnedPane = _pinnedPane;
    body.pinnedWidth = s.panes().pinnedPaneWidth();
    body.dragPinnedPane = [state](double dx) {
        if (state)
            state->panes().dragPinnedPane(dx);
    };
    _body->setInputs(body);

}

void ZembraHome::fillEditorCommands(EditorPaneInputs &editor, EditorInspectorInputs &inspector)
{
    ZembraHomeState &s = *_state;
    QPointer<EditorSectionController> section(&s.controllers().editorSection());
    QPointer<ZembraHomeState> state(_state);
    // A command of the section's controller, run from a screen's callback.
    const auto command = [section, state](QCoro::Task<> (EditorSectionController::*operation)()) {
        return [section, state, operation]() {
            const QPointer<ZembraHomeState> owner = state;
            if (section)
                runGuarded(owner, (section.data()->*operation)());
        };
    };
    const std::optional<BookNode> selected = s.services().projectSession().selectedNode();
    editor.visualEditorKey = &s.controllers().editorSection().visualEditor();
    editor.images = s.services().projectSession().repository<ProjectImagesRepository>();
    editor.applyTextFormat = [section](TextFormatAction action) {
        if (section)
            section->applyTextFormat(action);
    };
    editor.insertProjectImage = command(&EditorSectionController::insertProjectImage);
    editor.copyCurrentSectionAsText = [section]() {
        if (section)
            section->copyCurrentSectionAsText();
    };
    editor.toggleCommentsVisible = [state]() {
        if (state)
            if (state->services().projectSession().currentVersionId())
                state->panes().toggleComments();
    };
    editor.addVersionComment = command(&EditorSectionController::addVersionComment);
    editor.createVersionFromCurrent = command(&EditorSectionController::createVersionFromCurrent);
    editor.toggleVersionLock = command(&EditorSectionController::toggleCurrentVersionLock);
    editor.compareVersions = command(&EditorSectionController::compareVersions);
    // The section check is offered for text sections, not for folders or notes.
    if (selected && selected->nodeType != BookNodeType::folder && selected->nodeType != BookNodeType::note) {
        editor.checkSection = action([root = selected->id](ZembraHomeState &st) {
            return [](WorkspaceExportCommands *exports, qint64 id) -> QCoro::Task<> {
                co_await exports->showManuscriptCheck(false, id);
            }(&st.controllers().exportCommands(), root);
        });
    }
    // The section's AI commands, offered for a text section with a version.
    if (HomeAiCommands *ai = s.controllers().ai(); ai && ai->section().available()) {
        QPointer<AiSectionCommands> commands(&ai->section());
        const auto aiCommand = [commands, state](QCoro::Task<> (AiSectionCommands::*operation)()) {
            return [commands, state, operation]() {
                const QPointer<ZembraHomeState> owner = state;
                if (commands)
                    runGuarded(owner, (commands.data()->*operation)());
            };
        };
        editor.reviseWithAi = aiCommand(&AiSectionCommands::reviseCurrentSection);
        editor.exportForAi = aiCommand(&AiSectionCommands::exportCurrentSection);
        editor.importFromAi = aiCommand(&AiSectionCommands::importCurrentSection);
    }

    fillInspectorCommands(inspector);
}

void ZembraHome::fillInspectorCommands(EditorInspectorInputs &inspector)
{
    ZembraHomeState &s = *_state;
    QPointer<EditorSectionController> section(&s.controllers().editorSection());
    QPointer<ZembraHomeState> state(_state);
    const std::optional<BookNode> selected = s.services().projectSession().selectedNode();
    inspector.tab = s.panes().inspectorTab();
    inspector.setTab = [state](EditorInspectorTab tab) {
        if (state)
            state->panes().setInspectorTab(tab);
    };
    const auto versionAction = [section, state](QCoro::Task<> (EditorSectionController::*operation)(NodeVersion)) {
        return [section, state, operation](const NodeVersion &version) {
            const QPointer<ZembraHomeState> owner = state;
            if (section)
                runGuarded(owner, (section.data()->*operation)(version));
        };
    };
    inspector.selectVersion = versionAction(&EditorSectionController::selectVersion);
    inspector.renameVersion = versionAction(&EditorSectionController::renameVersion);
    inspector.duplicateVersion = versionAction(&EditorSectionController::duplicateVersion);
    inspector.deleteVersion = versionAction(&EditorSectionController::deleteVersion);
    inspector.toggleVersionLock = versionAction(&EditorSectionController::toggleVersionLock);
    inspector.addVersionComment = [section, state]() {
        const QPointer<ZembraHomeState> owner = state;
        if (section)
            runGuarded(owner, section->addVersionComment());
    };
    inspector.selectCommentAnchor = [section](const VersionComment &comment) {
        if (section)
            section->selectVersionCommentAnchor(comment);
    };
    inspector.editComment = [section, state](const VersionComment &comment) {
        const QPointer<ZembraHomeState> owner = state;
        if (section)
            runGuarded(owner, section->editVersionComment(comment));
    };
    inspector.toggleCommentResolved = [section](const VersionComment &comment) {
        if (section)
            section->toggleVersionCommentResolved(comment);
    };
    inspector.deleteComment = [section, state](const VersionComment &comment) {
        const QPointer<ZembraHomeState> owner = state;
        if (section)
            runGuarded(owner, section->deleteVersionComment(comment));
    };
    if (selected && selected->nodeType != BookNodeType::folder) {
        inspector.managePlanningLinks = [section, state](PlanningItemType type) {
            const QPointer<ZembraHomeState> owner = state;
            if (section)
                runGuarded(owner, section->managePlanningLinks(type));
        };
        inspector.removePlanningLink = [section](const PlanningItem &item) {
            if (section)
                section->removePlanningLink(item);
        };
    }
}

void ZembraHome::refreshLibraryPane()
{
    ZembraHomeState &s = *_state;
    QPointer<ZembraHomeState> state(_state);
    QPointer<StructureController> tree(&s.controllers().structure());
    LibraryPaneInputs library;
    library.recentProjects = s.controllers().startup().recentProjects();
    library.projectPath = s.services().projectSession().projectPath();
    library.nodes = s.services().projectSession().nodes();
    library.selectedNodeId = s.services().projectSession().selectedNodeId();
    library.selectedNode = s.services().projectSession().selectedNode();
    library.collapsedNodeIds = s.controllers().structure().collapsedNodeIds();
    library.searchText = s.controllers().structure().searchText();
    library.setSearchText = [tree](const QString &text) {
        if (tree)
            tree->setSearchText(text);
    };
    library.searchHits = s.services().projectSession().searchHits();
    library.prompts = s.environment().prompts;
    library.selectNode = [state](qint64 nodeId) {
        const QPointer<ZembraHomeState> owner = state;
        if (owner)
            runGuarded(owner, owner->controllers().navigation().selectNode(nodeId));
    };
    library.toggleNodeCollapsed = [tree](qint64 nodeId) {
        if (tree)
            tree->toggleNodeCollapsed(nodeId);
    };
    library.openLibraryProject = [state](const LibraryProject &project) {
        const QPointer<ZembraHomeState> owner = state;
        if (owner)
            runGuarded(owner, owner->controllers().navigation().openExternalProjectPath(project.filePath));
    };
    library.forgetLibraryProject = [state](LibraryProject project) {
        return [](QPointer<ZembraHomeState> owner, LibraryProject forgotten) -> QCoro::Task<std::vector<LibraryProject>> {
            if (!owner)
                co_return std::vector<LibraryProject>{};
            std::vector<LibraryProject> remaining =
                co_await owner->controllers().projectCommands().forgetLibraryProject(std::move(forgotten));
            co_return remaining;
        }(state, std::move(project));
    };
    fillStructureCommands(library);
    _libraryPane->refresh(library);
}

void ZembraHome::fillStructureCommands(LibraryPaneInputs &library)
{
    QPointer<ZembraHomeState> state(_state);
    QPointer<StructureController> tree(&_state->controllers().structure());
    // A command of the tree's controller; nothing of the callback is read
    // after the call, which may have replaced it.
    const auto command = [tree, state](QCoro::Task<> (StructureController::*operation)()) {
        return [tree, state, operation]() {
            const QPointer<ZembraHomeState> owner = state;
            if (tree)
                runGuarded(owner, (tree.data()->*operation)());
        };
    };
    const auto plain = [tree](void (StructureController::*operation)()) {
        return [tree, operation]() {
            if (tree)
                (tree.data()->*operation)();
        };
    };
    library.moveNodeByDrop = [tree](qint64 dragged, qint64 target, StructureDropZone zone) {
        if (tree)
            tree->moveNodeByDrop(dragged, target, zone);
    };
    library.changeNodeStatus = [tree](qint64 nodeId, BookNodeStatus status) {
        if (tree)
            tree->changeNodeStatus(nodeId, status);
    };
    library.createRootNode = [tree, state](RootNodeCreationAction rootAction) {
        const QPointer<ZembraHomeState> owner = state;
        if (tree)
            runGuarded(owner, tree->createRootNode(rootAction));
    };
    for (const RootNodeCreationAction rootAction :
         {RootNodeCreationAction::empty, RootNodeCreationAction::duplicateSelected,
          RootNodeCreationAction::translateSelected, RootNodeCreationAction::generateArticle}) {
        if (tree && !tree->rootActionAvailable(rootAction))
            library.unavailableRootActions.insert(rootAction);
    }
    library.createChildNode = [tree, state]() {
        const QPointer<ZembraHomeState> owner = state;
        if (tree)
            runGuarded(owner, tree->createNode(true));
    };
    library.exportSelectedNode = [tree, state](StructureExportFormat format) {
        const QPointer<ZembraHomeState> owner = state;
        if (tree)
            runGuarded(owner, tree->exportSelectedNode(format));
    };
    library.toggleSelectedNodeExport = plain(&StructureController::toggleSelectedNodeExport);
    library.toggleSelectedNodeTitleExport = plain(&StructureController::toggleSelectedNodeTitleExport);
    library.toggleSelectedNodePageBreak = plain(&StructureController::toggleSelectedNodePageBreak);
    library.importManuscriptSubtree = command(&StructureController::importManuscriptSubtree);
    library.showSelectedNodePreview = action([](ZembraHomeState &st) {
        return st.controllers().exportCommands().showPreview(st.services().projectSession().selectedNodeId());
    });
    library.deleteSelectedNode = command(&StructureController::deleteSelectedNode);
    library.runSearch = plain(&StructureController::runSearch);
}

void ZembraHome::updatePinnedPane()
{
    ZembraHomeState &s = *_state;
    const std::optional<qint64> pinned = s.controllers().navigation().pinnedNodeId();
    const bool show = s.services().projectSession().project() && pinned && s.services().projectSession().selectedNodeId() != pinned;
    if (!show) {
        delete _pinnedPane;
        return;
    }
    QPointer<ZembraHomeState> state(_state);
    PinnedChapterPaneInputs inputs;
    inputs.database = s.services().projectSession().project();
    inputs.nodeId = *pinned;
    inputs.lineHeight = s.controllers().display().lineHeight();
    inputs.paragraphSpacing = s.controllers().display().paragraphSpacing();
    inputs.textScale = s.controllers().display().textScale();
    inputs.close = action([](ZembraHomeState &st) { return st.controllers().companions().closePinnedEditor(); });
    inputs.saved = [state]() {
        if (state)
            state->controllers().companions().onPinnedEditorSaved();
    };
    inputs.key = &s.controllers().navigation().pinnedPaneKey();
    inputs.reloadSerial = s.controllers().companions().reloadSerial();
    if (_pinnedPane && _pinnedPane->inputs().nodeId == *pinned
        && sameProject(_pinnedPane->inputs().database, s.services().projectSession().project())) {
        _pinnedPane->setInputs(inputs);
        return;
    }
    delete _pinnedPane;
    _pinnedPane = new PinnedChapterPane(inputs, _body);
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
