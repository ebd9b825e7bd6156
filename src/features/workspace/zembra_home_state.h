#pragma once

#include "data/ai/ai_settings.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/library/library_database.h"
#include "data/records/idea_map_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/editor/editor_details_tab.h"
#include "features/editor/editor_prompts.h"
#include "features/editor/editor_text_metrics.h"
#include "features/editor/visual_editor_handle.h"
#include "features/editor/rich/text_format_action.h"
#include "features/editor/editor_flush_registry.h"
#include "features/editor/unsaved_changes_check.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "features/structure/structure_actions.h"
#include "session/project_repositories.h"
#include "session/structure_drop.h"
#include "features/settings/settings_prompts.h"
#include "features/workspace/workspace_menus.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_mode.h"
#include "features/workspace/workspace_mode_registry.h"
#include "session/workspace_navigation_commands.h"
#include "features/workspace/workspace_project_library.h"
#include "l10n/ui_text.h"
#include "session/command_registry.h"
#include "session/workspace_save_handle.h"
#include "theme/app_theme_settings.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace zembra {

class FilePanels;
class MediaPrompts;
class RichClipboard;
class BackgroundJobs;
class ManuscriptExportCommands;
class ManuscriptExportService;
class WorkspaceDialogs;
class WorkspaceExportCommands;
class WorkspaceProjectCommands;
class WorkspaceServices;
class EditorSectionController;
class SettingsController;
class StructureController;
class WorkspaceMenuController;
class WorkspaceNavigationController;
class HomeWindowContext;
class WorkspaceWindowContext;
class PlatformMenuClient;
enum class EditAction;

class AiSettingsStore;
class AutosaveTimer;
class BookStructureCommands;
class DocumentChannelClient;
class EditorCommentCommands;
class EditorController;
class EditorSaveService;
class EditorTextModel;
class EditorVersionCommands;
class ProjectImagesRepository;
class ProjectSessionController;
class SecureKeyValueStore;
class StructurePrompts;
class WorkspacePrompts;
struct VersionCommandResult;
struct BookStructureCommandResult;

// What the application root gives the window each time it lays it out.
struct ZembraHomeInputs
{
    std::optional<QString> initialProjectPath;
    // Raised by the root for every path the host hands over, a repeated one
    // included.
    qint64 projectPathSerial = 0;
    std::optional<WelcomeOnboardingAction> welcomeAction;
    AppLanguage language = AppLanguage::system;
    std::function<void(AppLanguage)> setLanguage;
    AppThemeSettings themeSettings;
    std::function<void(const AppThemeSettings &)> setThemeSettings;
    WorkspaceUpdates *updateService = nullptr;
    DocumentChannelClient *documentBridge = nullptr;
    // The host's menu bar; none without a host.
    PlatformMenuClient *platformMenus = nullptr;
};

// How the window's services are made and where its questions go. The
// application passes the real ones; tests replace what they script.
struct ZembraHomeEnvironment
{
    using LibraryFactory = std::function<std::unique_ptr<WorkspaceProjectLibrary>(
        LibraryDatabase &, ProjectSessionController &, WorkspaceNavigationCommands &)>;

    // The folder of the library database and the installed user guide; the
    // per-user application data folder when empty.
    QString libraryFolder;
    // The project library; the built-in one when not given.
    LibraryFactory makeProjectLibrary;
    // The secure store behind the AI settings; an in-memory one when none.
    std::shared_ptr<SecureKeyValueStore> credentials;
    WorkspacePrompts *prompts = nullptr;
    // The editor's autosave timer; a Qt timer when none.
    std::function<std::unique_ptr<AutosaveTimer>()> makeAutosaveTimer;
    // The operating system's locale (the user guide's language).
    std::function<QLocale()> systemLocale;
    // Creating a new project of the kind chosen on the welcome slides.
    std::function<QCoro::Task<>(WelcomeOnboardingAction)> createProject;
    // The menu commands of the host, by name, other than "save".
    std::function<void(const QString &)> menuCommand;
    // The file panels of the platform; Qt's file dialogs when none.
    FilePanels *filePanels = nullptr;
    // The questions of the media screens; real dialogs when none.
    MediaPrompts *mediaPrompts = nullptr;
    // The questions of the editor mode (versions, comments, links, images);
    // without them those commands do nothing.
    EditorPrompts *editorPrompts = nullptr;
    // The system clipboard; copying a section does nothing without one.
    RichClipboard *clipboard = nullptr;
    // The dialogs and pages of the project, export and check commands.
    WorkspaceDialogs *dialogs = nullptr;
    // The new-item and find-and-replace dialogs; without them the new-item
    // dialog answers none and find and replace does not open.
    StructurePrompts *structurePrompts = nullptr;
    // The settings dialogs and the "What's new" page; real dialogs when none.
    SettingsPrompts *settingsPrompts = nullptr;
    // The built-in files of the exports (the PDF fonts); the application's
    // resources when none.
    ManuscriptExportService::AssetLoader exportAssets;
};

// The central controller of the workspace window: it creates every service
// once, in a fixed order, owns them until teardown, keeps the window-level
// interface state (mode, panes, editor display values, pinned section,
// update offer), follows the document channel client, the project session
// and the editor controller, and offers the operations the screens receive
// as callbacks. It holds no widget: the window redraws from it after
// changed() and shows messageShown() in its message bar.
//
// Every asynchronous operation checks after each wait that the state still
// exists before it touches anything; an error that reaches the top of an
// operation started from the interface is shown in the message bar.
class ZembraHomeState : public QObject
{
    Q_OBJECT

public:
    static constexpr int updateIntervalMs = UpdateOfferController::updateIntervalMs;

    ZembraHomeState(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QObject *parent = nullptr);
    const ZembraHomeEnvironment &environment() const { return _environment; }
    // Tears down unless teardown() already ran.
    ~ZembraHomeState() override;

    // The start-up sequence and the first update check; the window calls it
    // once it exists.
    void start();
    // After the window's first frame: a menu command that arrived before the
    // window existed runs now, and the host learns the menu state.
    void afterFirstFrame();
    // The application root lays the window out again with new inputs.
    void updateInputs(ZembraHomeInputs inputs);
    // The application became active again.
    void applicationActivated();
    // Saves the unsaved text of every open editing session (the editor, the
    // pinned section); the program calls it before it ends and when the
    // desktop session asks it to save. Answers how many saves failed.
    int saveOpenEditors();
    // The sessions saveOpenEditors() saves; an editing session that lives
    // beside the main editor registers its save here.
    EditorFlushRegistry &editorFlushes() { return _editorFlushes; }
    // Saves typed text (saveOpenEditors), then stops the timer and closes the
    // session and the library. Runs once.
    void teardown();

    // ---- services and controllers ----
    WorkspaceServices &services() { return *_services; }
    // The project commands (new, open, demo books, recent, import, backups,
    // trash) and the export, check and preview commands the menus call.
    WorkspaceProjectCommands &projectCommands() { return *_workspaceProjectCommands; }
    WorkspaceExportCommands &exportCommands() { return *_workspaceExportCommands; }
    // The selected section, its saving and the pinned section.
    WorkspaceNavigationController &navigation() { return *_navigation; }
    UpdateOfferController &updates() { return _updates; }
    const ZembraHomeInputs &inputs() const { return _inputs; }

    // ---- window state ----
    // The current mode: its registry id, and the built-in mode it is.
    const QString &workspaceModeId() const { return _workspaceModeId; }
    WorkspaceMode workspaceMode() const;
    WorkspaceModeRegistry &modes() { return _modes; }
    WorkspaceWindowContext &windowContext();
    bool loadingLibrary() const { return _loadingLibrary; }
    bool focusMode() const { return _focusMode; }
    bool inspectorVisible() const { return _inspectorVisible; }
    bool structurePanelVisible() const { return _structurePanelVisible; }
    double libraryPaneWidth() const { return _libraryPaneWidth; }
    double pinnedPaneWidth() const { return _pinnedPaneWidth; }
    double editorLineHeight() const { return _editorLineHeight; }
    double editorParagraphSpacing() const { return _editorParagraphSpacing; }
    double editorTextScale() const { return _editorTextScale; }
    const std::vector<LibraryProject> &recentProjects() const { return _recentProjects; }
    EditorInspectorTab inspectorTab() const { return _inspectorTab; }

    // ---- start-up ----
    QCoro::Task<> initializeWorkspace();
    QCoro::Task<> loadLibrary();
    QCoro::Task<> loadEditorPreferences();
    QCoro::Task<> openFirstRunGuide();

    void showMessage(const UiText &text);
    // A message already put together from translated parts.
    void showTranslatedMessage(const QString &text);
    void setRecentProjects(std::vector<LibraryProject> projects);
    void redrawWindow() { redraw(); }
    // Shows a mode without the steps of leaving the current one.
    void showModeDirectly(const QString &modeId, const WorkspaceModeRequest &request = {});
    void applyProjectLibraryState(const WorkspaceLibraryResult &result);

    // ---- modes and layout ----
    QCoro::Task<> setWorkspaceMode(WorkspaceMode target);
    // The mode switch: the editor's text and the pinned section are saved
    // before any other mode is shown, and the mode shown now must agree to
    // be left; the target then receives the request. True when it is shown.
    QCoro::Task<bool> switchMode(QString modeId, WorkspaceModeRequest request = {});
    QCoro::Task<> toggleFocusMode();
    void toggleStructurePanel();
    void toggleInspector();
    void setInspectorVisible(bool visible);
    void setLibraryPaneWidth(double width);
    void dragLibraryPane(double dx);
    void setPinnedPaneWidth(double width);
    void dragPinnedPane(double dx);
    QCoro::Task<> setEditorLineHeight(double value);
    QCoro::Task<> setEditorParagraphSpacing(double value);
    QCoro::Task<> setEditorTextScale(double value);
    QCoro::Task<> setWritingMood(WritingMood mood);

    // ---- the selected section's versions, comments, formatting and links ----
    EditorSectionController &editorSection() { return *_editorSection; }
    void setInspectorTab(EditorInspectorTab tab);
    // Shows the comments tab of the inspector, out of focus mode.
    void showCommentsPane();
    void toggleCommentsVisible();

    // ---- structure (the library pane's callbacks) ----
    StructureController &structure() { return *_structure; }
    // Removes a book from the recent list; answers the list shown afterwards.
    QCoro::Task<std::vector<LibraryProject>> forgetLibraryProject(LibraryProject project);

    // ---- menus ----
    // The window's commands; the menus, the app bar and the shortcuts run
    // them. A command that is not registered shows disabled.
    CommandRegistry &commands() { return _commands; }
    WorkspaceMenuController &menus() { return *_menus; }
    // The menus' enabled rules and changing labels for the state now (the
    // first two are the menu state the host is told).
    workspace_menus::MenuRules menuRules() const;

    // ---- settings ----
    SettingsController &settings() { return *_settings; }
    // Teardown has begun: nothing is shown any more.
    bool tornDown() const { return _tornDown; }

    // Runs an operation started from the interface without waiting for it;
    // an error it ends with is shown as "<what>: <error>" (or the error
    // alone without a what), never thrown into the event loop.
    void run(QCoro::Task<> task, const QString &what = QString());

signals:
    // Redraw: something the window shows changed.
    void changed();
    // A text for the message bar, already translated.
    void messageShown(const QString &text);

private:
    void createServices();
    void redraw() { emit changed(); }
    void onProjectSessionChanged();
    void onEditorStateChanged();
    QCoro::Task<> setEditorNumber(double value, const double *accepted, std::size_t count, double *field,
                                  QString key);
    void registerCommands();

    ZembraHomeInputs _inputs;
    ZembraHomeEnvironment _environment;

    std::unique_ptr<WorkspaceServices> _services;
    std::unique_ptr<HomeWindowContext> _context;
    WorkspaceModeRegistry _modes;
    std::unique_ptr<WorkspaceProjectCommands> _workspaceProjectCommands;
    std::unique_ptr<WorkspaceExportCommands> _workspaceExportCommands;
    std::unique_ptr<EditorSectionController> _editorSection;
    std::unique_ptr<SettingsController> _settings;
    std::unique_ptr<StructureController> _structure;
    std::unique_ptr<WorkspaceMenuController> _menus;
    std::unique_ptr<WorkspaceNavigationController> _navigation;

    EditorFlushRegistry _editorFlushes;
    EditorInspectorTab _inspectorTab = EditorInspectorTab::versions;
    std::vector<LibraryProject> _recentProjects;
    bool _loadingLibrary = true;
    bool _focusMode = false;
    bool _inspectorVisible = false;
    bool _structurePanelVisible = true;
    double _libraryPaneWidth;
    double _editorLineHeight;
    double _editorParagraphSpacing;
    double _editorTextScale;
    double _pinnedPaneWidth;
    QString _workspaceModeId;
    UpdateOfferController _updates;
    CommandRegistry _commands;
    bool _started = false;
    bool _tornDown = false;
};

} // namespace zembra
