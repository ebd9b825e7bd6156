#include "session/project_library_coordinator.h"

#include "data/exchange/manuscript_document.h"
#include "data/store/project_database.h"
#include "data/util/error_text.h"
#include "jobs/background_jobs.h"
#include "session/project_backup_coordinator.h"
#include "session/project_lifecycle_service.h"
#include "session/project_session_controller.h"

#include <QFileInfo>

#include <utility>

namespace zembra {

namespace {

ProjectLibraryResult failedWith(QString error)
{
    ProjectLibraryResult result;
    result.status = ProjectLibraryStatus::failed;
    result.error = std::move(error);
    return result;
}

// The failure of the exception being handled; call it inside a catch block.
ProjectLibraryResult failedWithCurrentError()
{
    ProjectLibraryResult result = failedWith(currentErrorText());
    result.failure = std::current_exception();
    return result;
}

ProjectLibraryResult withStatus(ProjectLibraryStatus status)
{
    ProjectLibraryResult result;
    result.status = status;
    return result;
}

} // namespace

ProjectLibraryCoordinator::ProjectLibraryCoordinator(LibraryDatabase &library, ProjectLifecycleService &lifecycle,
                                                     ProjectSessionController &session,
                                                     WorkspaceNavigationCommands &navigation,
                                                     ProjectBackupCoordinator &backups)
    : _library(library), _lifecycle(lifecycle), _session(session), _navigation(navigation), _backups(backups)
{
}

std::vector<LibraryProject> ProjectLibraryCoordinator::loadProjects()
{
    return _library.listProjects();
}

// ---- the shared road ----

ProjectLibraryResult ProjectLibraryCoordinator::openFrom(const std::function<std::shared_ptr<ProjectDatabase>()> &step)
{
    std::shared_ptr<ProjectDatabase> database;
    try {
        database = step();
        // The session takes the project (closing the previous one only once
        // the new one is in place) and selects its first node.
        WorkspaceNavigationResult navigation = _navigation.openProject(database, database->path());
        _backups.resetClock();
        _backupFolderNoticeGiven = false;
        createOpenedBackup(database);
        ProjectLibraryResult result;
        result.status = ProjectLibraryStatus::completed;
        result.projects = loadProjects();
        result.navigation = std::move(navigation);
        return result;
    } catch (const ProjectFileNotFoundException &) {
        return withStatus(ProjectLibraryStatus::fileNotFound);
    } catch (const ProjectFileAlreadyExistsException &) {
        return withStatus(ProjectLibraryStatus::fileAlreadyExists);
    } catch (const ProjectFileClaimedException &refused) {
        if (database && !_session.isCurrentProject(database))
            database->close();
        ProjectLibraryResult result = withStatus(ProjectLibraryStatus::claimed);
        result.claim = refused.details();
        return result;
    } catch (...) {
        ProjectLibraryResult failed = failedWithCurrentError();
        // A project the session never took is closed here; one it holds stays
        // open although the road reports a failure.
        if (database && !_session.isCurrentProject(database))
            database->close();
        return failed;
    }
}

void ProjectLibraryCoordinator::createOpenedBackup(const std::shared_ptr<ProjectDatabase> &database)
{
    // Nothing is written to a book this user may only read: there is nothing
    // to keep a copy of, and no copy is left beside another user's book.
    try {
        if (database->isReadOnly())
            return;
    } catch (...) {
        return;
    }
    // The project is open either way; the first save backs it up.
    const auto backUp = [this](const std::shared_ptr<ProjectDatabase> &project) {
        backUpQuietly([this, &project] { _backups.createBackup(*project, openedReason); });
    };
    if (!_deferOpenedBackup) {
        backUp(database);
        return;
    }
    // The deferred backup keeps the database alive, and is dropped for a
    // project that is no longer the session's (it may be closed by then).
    _deferOpenedBackup([this, backUp, database]() {
        if (_session.isCurrentProject(database))
            backUp(database);
    });
}

ProjectLibraryResult ProjectLibraryCoordinator::openProject(const QString &path, UnprovenClaim unproven)
{
    return openFrom([&] { return _lifecycle.openProject(path, unproven); });
}

ProjectLibraryResult ProjectLibraryCoordinator::createProject(const QString &path, const QString &languageCode,
                                                              const QStringList &starterTitles,
                                                              const QString &title, WritingMood writingMood)
{
    return openFrom([&] { return _lifecycle.createProject(path, languageCode, starterTitles, title, writingMood); });
}

ProjectLibraryResult ProjectLibraryCoordinator::installBundledProject(const QByteArray &bytes, const QString &path)
{
    return openFrom([&] { return _lifecycle.installBundledProject(bytes, path); });
}

ProjectLibraryResult ProjectLibraryCoordinator::importManuscript(const QString &path,
                                                                 const ManuscriptDocument &document)
{
    return openFrom([&] { return _lifecycle.importManuscript(path, document); });
}

QCoro::Task<std::optional<ProjectLibraryResult>> ProjectLibraryCoordinator::importManuscript(
    QString path, ManuscriptDocument document, BackgroundJobs *jobs)
{
    const QString title = document.title;
    // The file is new and nobody else's until it is opened below, so it is
    // written on its own connection on a pool thread. A target already taken
    // is answered as none rather than thrown, to keep its status.
    auto write = [path = std::move(path), document = std::move(document),
                  clock = _lifecycle.clock()](const WorkProgress &progress) -> std::optional<QString> {
        try {
            return ProjectLifecycleService::writeImportedProject(path, document, clock, progress);
        } catch (const ProjectFileAlreadyExistsException &) {
            return std::nullopt;
        }
    };
    BackgroundJobResult<std::optional<QString>> written = co_await jobs->compute(std::move(write));
    // Dropped: the jobs, and with them this coordinator's owner, may be gone.
    if (written.status == BackgroundJobStatus::dropped)
        co_return std::nullopt;
    if (written.status == BackgroundJobStatus::failed)
        co_return failedWith(written.error);
    if (!*written.value)
        co_return withStatus(ProjectLibraryStatus::fileAlreadyExists);
    const QString target = **written.value;
    co_return openFrom([&] { return _lifecycle.openImportedProject(target, title); });
}

std::vector<LibraryProject> ProjectLibraryCoordinator::forgetProject(const LibraryProject &project)
{
    _library.archiveProject(project.id);
    return loadProjects();
}

std::vector<LibraryProject> ProjectLibraryCoordinator::followMovedProject(const QString &previousPath,
                                                                          const QString &newPath)
{
    const std::optional<ProjectMetadata> &metadata = _session.metadata();
    _library.registerProject(newPath, metadata ? metadata->title : QFileInfo(newPath).completeBaseName());
    _library.markProjectOpenedByPath(newPath);
    for (const LibraryProject &project : _library.listProjects()) {
        if (project.filePath == previousPath)
            _library.archiveProject(project.id);
    }
    return loadProjects();
}

// ---- backups ----

QCoro::Task<ProjectLibraryResult> ProjectLibraryCoordinator::createBackup(AsyncDecision save, QString reason)
{
    const std::shared_ptr<ProjectDatabase> project = _session.database();
    if (!project)
        co_return withStatus(ProjectLibraryStatus::unavailable);
    bool saved = false;
    if (save)
        saved = co_await save();
    if (!saved)
        co_return withStatus(ProjectLibraryStatus::saveFailed);
    if (!_session.hasProject())
        co_return withStatus(ProjectLibraryStatus::unavailable);
    // The backup protects the project the caller is about to change; a
    // different project put into the session meanwhile is not a substitute.
    if (!_session.isCurrentProject(project))
        co_return failedWith(QStringLiteral("Another project was opened before the backup was made."));
    try {
        std::optional<ProjectBackup> backup = _backups.createBackup(*project, reason);
        if (!backup)
            co_return withStatus(ProjectLibraryStatus::busy);
        ProjectLibraryResult result;
        result.status = ProjectLibraryStatus::completed;
        result.backup = std::move(backup);
        co_return result;
    } catch (...) {
        co_return failedWithCurrentError();
    }
}

void ProjectLibraryCoordinator::createAutomaticBackup()
{
    const std::shared_ptr<ProjectDatabase> project = _session.database();
    if (!project)
        return;
    // An automatic backup never interrupts writing; the next save tries again.
    backUpQuietly([this, &project] { _backups.createAutomaticBackup(*project); });
}

void ProjectLibraryCoordinator::backUpQuietly(const std::function<void()> &backup)
{
    try {
        backup();
    } catch (const BackupFolderRefusedException &refused) {
        // The user can mend this one, and is told so once per opening.
        if (_backupFolderNotice && !std::exchange(_backupFolderNoticeGiven, true))
            _backupFolderNotice(refused.message());
    } catch (...) {
    }
}

QCoro::Task<ProjectLibraryResult> ProjectLibraryCoordinator::refreshAfterRestore()
{
    try {
        _session.refreshProject(true);
        const std::optional<qint64> first = _navigation.firstNodeId();
        const AsyncDecision noQuestion;
        WorkspaceNavigationResult navigation = co_await _navigation.selectNode(first, noQuestion, true);
        ProjectLibraryResult result;
        result.status = ProjectLibraryStatus::completed;
        result.projects = loadProjects();
        result.navigation = std::move(navigation);
        co_return result;
    } catch (...) {
        co_return failedWithCurrentError();
    }
}

} // namespace zembra
