/*
 * Builds the services behind a workspace window and closes them down again. The project session is
 * the state they share: the version, comment, save, navigation, structure and export commands get
 * it by reference, while the editor controller is given callbacks that ask it. Optional parts that
 * are not supplied are replaced by built-in ones on the way. Closing starts with the editor, goes
 * on to the session and ends with the library, and leaves the objects themselves in place.
 */
#include "features/workspace/workspace_services.h"

#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/library/library_database.h"
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_comment_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/editor_version_commands.h"
#include "features/publishing/manuscript_export_commands.h"
#include "features/structure/book_structure_commands.h"
#include "data/util/error_text.h"
#include "features/workspace/coordinator_project_library.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "jobs/background_jobs.h"

namespace zembra {

WorkspaceServices::WorkspaceServices(Options options)
{
    // The order matters: each service is made from the ones before it.
    _library = std::make_unique<LibraryDatabase>(options.libraryFolder);
    auto credentials = options.credentials ? options.credentials : std::make_shared<InMemoryKeyValueStore>();
    _aiSettingsStore = std::make_unique<AiSettingsStore>(credentials);
    _projectSession = std::make_unique<ProjectSessionController>();
    _versionCommands = std::make_unique<EditorVersionCommands>(*_projectSession);
    _commentCommands = std::make_unique<EditorCommentCommands>(*_projectSession);

    // A plain pointer is enough here: _projectSession is declared before _editorController, so the
    // session is destroyed after the controller that holds these callbacks.
    ProjectSessionController *session = _projectSession.get();
    auto canSave = [session]() {
        return session->hasProject() && session->selectedNodeId() && session->currentVersionId();
    };
    // Without a current version the answer is "not locked"; canSave is what refuses the save in
    // that case.
    auto isLocked = [session]() {
        const std::optional<NodeVersion> version = session->currentVersion();
        return version && version->locked;
    };
    // Calling an empty std::function would throw, so without an autosave the editor gets a task
    // that ends at once and can be awaited like a real one.
    auto save = [autosave = std::move(options.autosave)]() -> QCoro::Task<> {
        if (autosave)
            return autosave();
        return []() -> QCoro::Task<> { co_return; }();
    };
    std::unique_ptr<AutosaveTimer> timer;
    if (options.makeAutosaveTimer)
        timer = options.makeAutosaveTimer();
    _editorController = std::make_unique<EditorController>(canSave, isLocked, save,
                                                           EditorController::kDefaultAutosaveDelay, std::move(timer));
    _editorSaveService = std::make_unique<EditorSaveService>(*_projectSession, *_editorController);
    _navigationCommands = std::make_unique<WorkspaceNavigationCommands>(*_projectSession);
    _structureCommands = std::make_unique<BookStructureCommands>(*_projectSession, *_navigationCommands);
    if (options.makeProjectLibrary)
        _projectLibrary = options.makeProjectLibrary(*_library, *_projectSession, *_navigationCommands);
    // Also covers a factory that returned null, so projectLibrary() has an object to refer to
    // either way.
    if (!_projectLibrary)
        _projectLibrary = std::make_unique<CoordinatorProjectLibrary>(*_library, *_projectSession, *_navigationCommands);
    // The export service and commands come last; an export that saved the
    // section asks for an automatic backup like every other save.
    _backgroundJobs = std::make_unique<BackgroundJobs>();
    _exportService = options.exportAssets ? std::make_unique<ManuscriptExportService>(options.exportAssets)
                                          : std::make_unique<ManuscriptExportService>();
    WorkspaceProjectLibrary *library = _projectLibrary.get();
    _manuscriptExportCommands = std::make_unique<ManuscriptExportCommands>(
        *_projectSession, *_editorSaveService, *_editorController, *_exportService, *_backgroundJobs,
        [library]() { library->createAutomaticBackup(); });
}

WorkspaceServices::~WorkspaceServices()
{
    shutDown();
}

void WorkspaceServices::shutDown()
{
    if (_shutDown)
        return;
    // Set before the work, so that a later call, such as the one from the destructor, returns at
    // once.
    _shutDown = true;
    _editorController->dispose();
    // A project that fails to close must not keep the library open, and an exception that left the
    // destructor would end the program.
    try {
        _projectSession->close();
    } catch (...) {
        qWarning("Closing the project failed: %s", qPrintable(currentErrorText()));
    }
    try {
        _library->close();
    } catch (...) {
    }
}

} // namespace zembra
