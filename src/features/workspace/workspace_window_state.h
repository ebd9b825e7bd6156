#pragma once

#include "data/exchange/manuscript_export_service.h"
#include "data/records/records.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "features/workspace/home_window_host.h"
#include "features/workspace/workspace_mode.h"
#include "l10n/ui_text.h"
#include "theme/app_theme_settings.h"
#include "ui_kit/message_action.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class AiPrompts;
class AutosaveTimer;
class CommandRegistry;
class ContinuousEditorScreen;
class DocumentChannelClient;
class EditorPrompts;
class FilePanels;
class LibraryDatabase;
class MediaPrompts;
class PlatformMenuClient;
class ProjectSessionController;
class RichClipboard;
class SecureKeyValueStore;
class SettingsPrompts;
class StructurePrompts;
class UpdateOfferController;
class WorkspaceControllers;
class WorkspaceDialogs;
class WorkspaceModeRegistry;
class WorkspaceNavigationCommands;
class WorkspacePanes;
class WorkspaceProjectLibrary;
class WorkspacePrompts;
class WorkspaceSaveRegistry;
class WorkspaceServices;
class WorkspaceUpdates;
class WorkspaceWindowContext;
class WritingGoalsPrompts;

// What the application root gives the window each time it lays it out.
struct ZembraHomeInputs
{
    std::optional<QString> initialProjectPath;
    // Raised by the root for every path the host hands over, a repeated one
    // included.
    qint64 projectPathSerial = 0;
    // The files handed over with initialProjectPath that were not opened
    // (one book opens at a time); the window names them.
    QStringList notOpenedPaths;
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

// What the workspace window and its tests see of the window's state: the
// services and controllers it made, the window-level interface state (mode,
// panes, pinned section, update offer) and the operations the screens run.
// It holds no widget: the window redraws from it after changed() and shows
// messageShown() in its message bar. makeWorkspaceWindowState() makes the
// one implementation.
//
// Every asynchronous operation checks after each wait that the state still
// exists before it touches anything; an error that reaches the top of an
// operation started from the interface is shown in the message bar.
class WorkspaceWindowState : public QObject, public HomeWindowHost
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual const ZembraHomeEnvironment &environment() const = 0;
    // The start-up sequence and the first update check; the window calls it
    // once it exists.
    virtual void start() = 0;
    // After the window's first frame: a menu command that arrived before the
    // window existed runs now, and the host learns the menu state.
    virtual void afterFirstFrame() = 0;
    // The application root lays the window out again with new inputs.
    virtual void updateInputs(ZembraHomeInputs inputs) = 0;
    virtual const ZembraHomeInputs &inputs() const = 0;
    // The unsaved input of every open screen (the editor, the pinned
    // section, the publishing package, an open dialog); flushAll() saves it
    // before the program ends, when the desktop session asks and before
    // another book opens, and answers how many saves failed. A screen that
    // keeps typed input unsaved registers its save here.
    virtual WorkspaceSaveRegistry &saves() = 0;
    // Saves typed input before the program ends (the registry's flushes).
    // What cannot be saved into the book (its file can no longer be
    // written) goes into a recovery copy that the next start names, unless
    // the user chose to quit without it. False when typed words are left in
    // no file.
    virtual bool saveBeforeEnd() = 0;
    // The user's own quit (the Quit command, closing the window): true when
    // the program may end. Where typed words cannot be saved it asks first;
    // the user may keep the window or quit without them.
    virtual QCoro::Task<bool> confirmQuit() = 0;
    // Saves typed input (the registry's flushes), then stops the timer and
    // closes the session and the library. Runs once.
    virtual void teardown() = 0;

    // ---- services and controllers ----
    virtual WorkspaceServices &services() = 0;
    // The window's controllers (project, export, editor, structure, menus,
    // navigation, settings, AI, display, start-up).
    virtual WorkspaceControllers &controllers() = 0;
    virtual UpdateOfferController &updates() = 0;
    // The window's commands; the menus, the app bar and the shortcuts run
    // them. A command that is not registered shows disabled.
    virtual CommandRegistry &commands() = 0;

    // ---- window state ----
    // The current mode: its registry id, and the built-in mode it is.
    virtual const QString &workspaceModeId() const = 0;
    virtual WorkspaceMode workspaceMode() const = 0;
    virtual WorkspaceModeRegistry &modes() = 0;
    virtual WorkspaceWindowContext &windowContext() = 0;
    // Focus mode, which panes show and how wide.
    virtual WorkspacePanes &panes() = 0;
    virtual QCoro::Task<> toggleFocusMode() = 0;
    virtual QCoro::Task<> setWritingMood(WritingMood mood) = 0;
    // How the continuous editor is shown; a maximised modal dialog when not
    // set (tests script it).
    virtual void setContinuousEditorPage(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show) = 0;

signals:
    // Redraw: something the window shows changed.
    void changed();
    // A text for the message bar, translated when shown, so that the bar
    // follows a change of interface language.
    void messageShown(const UiText &text);
    // A message that stays until the user closes it, with the action it
    // offers (none for most), and its clearing: the bar takes it away only
    // while it shows that text.
    void lastingMessageShown(const UiText &text, const MessageAction &action);
    void lastingMessageCleared(const UiText &text);
    // The window puts the keyboard in the selected section's text once its
    // editor shows it.
    void sectionTextFocusRequested();
};

// Creates every service once, in a fixed order; the state owns them until
// teardown.
std::unique_ptr<WorkspaceWindowState> makeWorkspaceWindowState(ZembraHomeInputs inputs,
                                                               ZembraHomeEnvironment environment,
                                                               QObject *parent = nullptr);

} // namespace zembra
