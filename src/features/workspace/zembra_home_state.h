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
#include "session/workspace_save_registry.h"
#include "features/editor/unsaved_changes_check.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "features/structure/structure_actions.h"
#include "session/project_repositories.h"
#include "session/structure_drop.h"
#include "features/settings/settings_prompts.h"
#include "features/workspace/home_window_host.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_menus.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_mode.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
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
class CompanionCommands;
class ContinuousEditorScreen;
class SettingsController;
class WritingGoalsController;
class WritingGoalsPrompts;
class StructureController;
class WorkspaceMenuController;
class WorkspaceNavigationController;
class HomeAiCommands;
class AiPrompts;
class WorkspaceStartup;
class EditorDisplayPreferences;
class HomeEditorModeWindow;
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
    // The writing goals dashboard and its dialogs; real ones when none.
    WritingGoalsPrompts *goalsPrompts = nullptr;
    // The built-in files of the exports (the PDF fonts); the application's
    // resources when none.
    ManuscriptExportService::AssetLoader exportAssets;
    // The dialogs of the AI commands; without them those commands are not
    // offered.
    AiPrompts *aiPrompts = nullptr;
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
class ZembraHomeState : public QObject, public HomeWindowHost
{
    Q_OBJECT

public:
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
    // The unsaved input of every open screen (the editor, the pinned
    // section, the publishing package, an open dialog); flushAll() saves it
    // before the program ends, when the desktop session asks and before
    // another book opens, and answers how many saves failed. A screen that
    // keeps typed input unsaved registers its save here.
    WorkspaceSaveRegistry &saves() { return _saves; }
    // Saves typed input (the registry's flushes), then stops the timer and
    // closes the session and the library. Runs once.
    void teardown();

    // ---- services and controllers ----
    WorkspaceServices &services() { return *_services; }
    // The window's controllers (project, export, editor, structure, menus,
    // navigation, settings, AI, display, start-up).
    WorkspaceControllers &controllers() { return _controllers; }
    UpdateOfferController &updates() { return _updates; }
    const ZembraHomeInputs &inputs() const { return _inputs; }

    // ---- window state ----
    // The current mode: its registry id, and the built-in mode it is.
    const QString &workspaceModeId() const { return _workspaceModeId; }
    WorkspaceMode workspaceMode() const;
    WorkspaceModeRegistry &modes() { return _modes; }
    WorkspaceWindowContext &windowContext();
    // Focus mode, which panes show and how wide.
    WorkspacePanes &panes() { return _panes; }

    void showMessage(const UiText &text) override;
    // Shows a mode without the steps of leaving the current one.
    void showModeDirectly(const QString &modeId, const WorkspaceModeRequest &request = {}) override;

    // ---- modes and layout ----
    // The mode switch: the editor's text and the pinned section are saved
    // before any other mode is shown, and the mode shown now must agree to
    // be left; the target then receives the request. True when it is shown.
    QCoro::Task<bool> switchMode(QString modeId, WorkspaceModeRequest request = {}) override;
    QCoro::Task<> toggleFocusMode();
    QCoro::Task<> setWritingMood(WritingMood mood);

    // ---- menus ----
    // The window's commands; the menus, the app bar and the shortcuts run
    // them. A command that is not registered shows disabled.
    CommandRegistry &commands() { return _commands; }
    // How the continuous editor is shown; a maximised modal dialog when not
    // set (tests script it).
    void setContinuousEditorPage(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show);

    // Teardown has begun: nothing is shown any more.
    bool tornDown() const override { return _tornDown; }

    // Runs an operation started from the interface without waiting for it;
    // an error it ends with is shown as "<what>: <error>" (or the error
    // alone without a what), never thrown into the event loop.
    void run(QCoro::Task<> task, const QString &what = QString()) override;

    // ---- what the application root gives ----
    AppLanguage language() const override { return _inputs.language; }
    void setLanguage(AppLanguage language) override;
    AppThemeSettings themeSettings() const override { return _inputs.themeSettings; }
    void setThemeSettings(const AppThemeSettings &settings) override;
    void runHostMenuCommand(const QString &name) override;

signals:
    // Redraw: something the window shows changed.
    void changed();
    // A text for the message bar, already translated.
    void messageShown(const QString &text);

private:
    void createServices();
    void makeCompanions(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show);

    ZembraHomeInputs _inputs;
    ZembraHomeEnvironment _environment;

    std::unique_ptr<WorkspaceServices> _services;
    std::unique_ptr<HomeWindowContext> _context;
    std::unique_ptr<HomeEditorModeWindow> _editorWindow;
    WorkspaceModeRegistry _modes;
    // Destroyed before the services, the context and the modes, after the
    // flush registry, the panes and the command registry they point at.
    WorkspaceControllers _controllers;

    WorkspaceSaveRegistry _saves;
    WorkspacePanes _panes;
    QString _workspaceModeId;
    UpdateOfferController _updates;
    CommandRegistry _commands;
    bool _started = false;
    bool _tornDown = false;
};

} // namespace zembra
