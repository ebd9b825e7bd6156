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
#include "features/workspace/workspace_window_state.h"
#include "ui_kit/workspace_prompts.h"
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

// The question a quit asks while typed words cannot reach the book. Its
// answers, in this order: quit without the words, Cancel, and the main one,
// keep them in a recovery copy and quit (what an end that cannot ask does).
// It opens on Cancel: a user still typing ends nothing with Enter or Space.
UiText unsavedWordsQuestionTitle();
UiText unsavedWordsQuestionText();
std::vector<PromptAction> unsavedWordsQuestionActions();
enum class UnsavedWordsAnswer { quitWithoutSaving, cancel, keepInCopy };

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
class ProjectFileWatch;
class ProjectSessionController;
class SecureKeyValueStore;
class StructurePrompts;
class WorkspacePrompts;
struct ProjectFileChange;
struct VersionCommandResult;
struct BookStructureCommandResult;

// The state of the workspace window (see WorkspaceWindowState): it creates
// every service once, in a fixed order, owns them until teardown, keeps the
// window-level interface state (mode, panes, editor display values, pinned
// section, update offer) and follows the document channel client, the
// project session and the editor controller.
class ZembraHomeState final : public WorkspaceWindowState
{
    Q_OBJECT

public:
    ZembraHomeState(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QObject *parent = nullptr);
    const ZembraHomeEnvironment &environment() const override { return _environment; }
    // Tears down unless teardown() already ran.
    ~ZembraHomeState() override;

    void start() override;
    void afterFirstFrame() override;
    void updateInputs(ZembraHomeInputs inputs) override;
    const ZembraHomeInputs &inputs() const override { return _inputs; }
    WorkspaceSaveRegistry &saves() override { return _saves; }
    bool saveBeforeEnd() override;
    QCoro::Task<bool> confirmQuit() override;
    void teardown() override;

    WorkspaceServices &services() override { return *_services; }
    WorkspaceControllers &controllers() override { return _controllers; }
    UpdateOfferController &updates() override { return _updates; }
    CommandRegistry &commands() override { return _commands; }

    const QString &workspaceModeId() const override { return _workspaceModeId; }
    WorkspaceMode workspaceMode() const override;
    WorkspaceModeRegistry &modes() override { return _modes; }
    WorkspaceWindowContext &windowContext() override;
    WorkspacePanes &panes() override { return _panes; }
    QCoro::Task<> toggleFocusMode() override;
    QCoro::Task<> setWritingMood(WritingMood mood) override;
    void setContinuousEditorPage(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show) override;

    void showMessage(const UiText &text) override;
    void showLastingMessage(const UiText &text) override;
    void clearLastingMessage(const UiText &text) override;
    void focusSectionText() override;
    // Shows a mode without the steps of leaving the current one.
    void showModeDirectly(const QString &modeId, const WorkspaceModeRequest &request = {}) override;
    // The mode switch: the editor's text and the pinned section are saved
    // before any other mode is shown, and the mode shown now must agree to
    // be left; the target then receives the request. True when it is shown.
    QCoro::Task<bool> switchMode(QString modeId, WorkspaceModeRequest request = {}) override;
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
    bool keepWordsInRecoveryCopy() override;

private:
    void createServices();
    void makeCompanions(std::function<QCoro::Task<int>(ContinuousEditorScreen &)> show);
    // The open book's file moved or was written back: the library and the
    // window follow.
    void followProjectFile(const ProjectFileChange &change);
    // Writes what could not be saved into a recovery copy of the book.
    bool keepInRecoveryCopy();
    // Writes the book into a new recovery copy and goes on in it; answers
    // the copy's path, or throws.
    QString continueInRecoveryCopy();
    // Names the copies the last end made, with an Open of the newest, and
    // clears what an end cut short left of a copy.
    void announceRecoveryCopies();
    QCoro::Task<> openRecoveryCopy(QString path, UiText message);
    void showLastingMessageOffering(const UiText &text, const MessageAction &action);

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
    // The hand-overs up to this serial came before the user chose a book in
    // a panel: none of them replaces that book.
    qint64 _handOversBeforeChoice = 0;
    // The user chose to quit without the words that could not be saved.
    bool _quitWithoutUnsaved = false;
    // Typed words are in no file, and no copy could take them.
    bool _endFailed = false;
    std::optional<QString> _recoveryCopy;
    // Why the last recovery copy could not be made.
    std::optional<UiText> _recoveryCopyError;
    // The lasting message that said so, replaced by the next.
    std::optional<UiText> _recoveryCopyFailure;
    // Looks after the book's file while the window is idle; goes before the
    // services it looks through.
    std::unique_ptr<ProjectFileWatch> _fileWatch;
};

} // namespace zembra
