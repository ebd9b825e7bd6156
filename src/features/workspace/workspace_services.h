#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zembra {

class AiSettingsStore;
class AutosaveTimer;
class BackgroundJobs;
class BookStructureCommands;
class EditorCommentCommands;
class EditorController;
class EditorSaveService;
class EditorVersionCommands;
class LibraryDatabase;
class ManuscriptExportCommands;
class ManuscriptExportService;
class ProjectSessionController;
class SecureKeyValueStore;
class WorkspaceNavigationCommands;
class WorkspaceProjectLibrary;

// The composition root of the workspace: it makes every service of the window
// once, each from the ones made before it, and owns them until it is
// destroyed. It holds no interface state; what happens on an autosave is the
// window's business and comes in as a callback.
class WorkspaceServices
{
public:
    using LibraryFactory = std::function<std::unique_ptr<WorkspaceProjectLibrary>(
        LibraryDatabase &, ProjectSessionController &, WorkspaceNavigationCommands &)>;

    struct Options
    {
        // The folder of the library database; the per-user one when empty.
        QString libraryFolder;
        // The secure store behind the AI settings; an in-memory one when none.
        std::shared_ptr<SecureKeyValueStore> credentials;
        // The project library; the built-in one when not given.
        LibraryFactory makeProjectLibrary;
        // The editor's autosave timer; a Qt timer when none.
        std::function<std::unique_ptr<AutosaveTimer>()> makeAutosaveTimer;
        // What an autosave of the editor runs.
        std::function<QCoro::Task<>()> autosave;
        // The built-in files of the exports (the PDF fonts); the application's
        // resources when none.
        std::function<QByteArray(const QString &assetPath)> exportAssets;
    };

    explicit WorkspaceServices(Options options);
    ~WorkspaceServices();
    WorkspaceServices(const WorkspaceServices &) = delete;
    WorkspaceServices &operator=(const WorkspaceServices &) = delete;

    LibraryDatabase &library() { return *_library; }
    AiSettingsStore &aiSettingsStore() { return *_aiSettingsStore; }
    ProjectSessionController &projectSession() { return *_projectSession; }
    EditorVersionCommands &versionCommands() { return *_versionCommands; }
    EditorCommentCommands &commentCommands() { return *_commentCommands; }
    EditorController &editorController() { return *_editorController; }
    EditorSaveService &editorSaveService() { return *_editorSaveService; }
    WorkspaceNavigationCommands &navigationCommands() { return *_navigationCommands; }
    BookStructureCommands &structureCommands() { return *_structureCommands; }
    WorkspaceProjectLibrary &projectLibrary() { return *_projectLibrary; }
    // Long reads of the project run here, off the interface thread.
    BackgroundJobs &backgroundJobs() { return *_backgroundJobs; }
    ManuscriptExportService &exportService() { return *_exportService; }
    ManuscriptExportCommands &manuscriptExportCommands() { return *_manuscriptExportCommands; }

    // Stops the editor, closes the project and the library; the services
    // stay until destruction. Runs once.
    void shutDown();

private:
    std::unique_ptr<LibraryDatabase> _library;
    std::unique_ptr<AiSettingsStore> _aiSettingsStore;
    std::unique_ptr<ProjectSessionController> _projectSession;
    std::unique_ptr<EditorVersionCommands> _versionCommands;
    std::unique_ptr<EditorCommentCommands> _commentCommands;
    std::unique_ptr<EditorController> _editorController;
    std::unique_ptr<EditorSaveService> _editorSaveService;
    std::unique_ptr<WorkspaceNavigationCommands> _navigationCommands;
    std::unique_ptr<BookStructureCommands> _structureCommands;
    std::unique_ptr<WorkspaceProjectLibrary> _projectLibrary;
    std::unique_ptr<BackgroundJobs> _backgroundJobs;
    std::unique_ptr<ManuscriptExportService> _exportService;
    std::unique_ptr<ManuscriptExportCommands> _manuscriptExportCommands;
    bool _shutDown = false;
};

} // namespace zembra
