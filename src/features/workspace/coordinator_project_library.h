#pragma once

#include "features/workspace/workspace_project_library.h"

#include <QObject>

#include <functional>
#include <memory>

namespace zembra {

class FirstRunGuideService;
class ProjectBackupCoordinator;
class ProjectLibraryCoordinator;
class ProjectLifecycleService;
class ProjectSessionController;

// The window's project library over the lifecycle service, the backup
// coordinator (20 backups kept, automatic ones at least 300 seconds apart),
// the project library coordinator and the first-run guide, made in that
// order and owned here. The "opened" backup of a project is made on the
// next turn of the event loop, once the window has drawn the project.
class CoordinatorProjectLibrary : public WorkspaceProjectLibrary
{
public:
    using AssetLoader = std::function<QByteArray(const QString &assetPath)>;

    // loadAsset: the built-in assets; the App's resources when not given.
    CoordinatorProjectLibrary(LibraryDatabase &library, ProjectSessionController &session,
                              WorkspaceNavigationCommands &navigation, AssetLoader loadAsset = {});
    ~CoordinatorProjectLibrary() override;

    std::vector<LibraryProject> loadProjects() override;
    using WorkspaceProjectLibrary::openProject;
    WorkspaceLibraryResult openProject(const QString &path, UnprovenClaim unproven) override;
    void createAutomaticBackup() override;
    WorkspaceGuideResult openFirstRunGuideIfNeeded(const std::vector<LibraryProject> &knownProjects,
                                                   const QLocale &locale) override;
    void markFirstRunGuideHandled() override;
    std::optional<std::vector<LibraryProject>> followMovedProject(const QString &previousPath,
                                                                  const QString &newPath) override;
    WorkspaceLibraryResult createProject(const QString &path, const QString &languageCode,
                                         const QStringList &starterTitles, const QString &title,
                                         WritingMood writingMood) override;
    WorkspaceLibraryResult installBundledProject(const QByteArray &bytes, const QString &path) override;
    QCoro::Task<std::optional<WorkspaceLibraryResult>> importManuscript(QString path, ManuscriptDocument document,
                                                                       BackgroundJobs *jobs) override;
    std::vector<LibraryProject> forgetProject(const LibraryProject &project) override;
    QCoro::Task<WorkspaceLibraryResult> createBackup(AsyncDecision save, QString reason) override;
    QCoro::Task<WorkspaceLibraryResult> refreshAfterRestore() override;
    ProjectBackupService *backupService() override;
    void setBackupFolderNotice(std::function<void(const QString &message)> notice) override;

    ProjectLibraryCoordinator &coordinator() { return *_projectLibrary; }
    // The time of the backup interval (tests fix it).
    void setClock(std::function<qint64()> clock);

private:
    std::unique_ptr<ProjectLifecycleService> _lifecycle;
    std::unique_ptr<ProjectBackupCoordinator> _backups;
    std::unique_ptr<ProjectLibraryCoordinator> _projectLibrary;
    std::unique_ptr<FirstRunGuideService> _firstRunGuide;
    // Holds the deferred "opened" backups; gone before the coordinator is.
    QObject _deferredBackups;
};

} // namespace zembra
