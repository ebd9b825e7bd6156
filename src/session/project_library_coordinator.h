#pragma once

#include "data/library/library_database.h"
#include "data/library/project_backup_service.h"
#include "data/records/records.h"
#include "data/store/project_file_claim.h"
#include "session/workspace_navigation_commands.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class BackgroundJobs;
class ProjectBackupCoordinator;
class ProjectDatabase;
class ProjectLifecycleService;
class ProjectSessionController;
struct ManuscriptDocument;

enum class ProjectLibraryStatus {
    completed,
    unavailable,       // no project is open
    fileNotFound,      // nothing at the path to open
    fileAlreadyExists, // something at the path a new project was to take
    saveFailed,        // saving before a backup failed
    failed,            // any other error, in `error`
    busy,              // another backup was being made: none was made now
    claimed,           // another program has, or may have, the book open: in `claim`
};

// The outcome of open, create, install, import, backup and refresh.
struct ProjectLibraryResult
{
    ProjectLibraryStatus status = ProjectLibraryStatus::failed;
    // The recent projects after the operation; empty where not reloaded.
    std::vector<LibraryProject> projects;
    // The selection made when a project was put into the session.
    std::optional<WorkspaceNavigationResult> navigation;
    // The backup made by createBackup.
    std::optional<ProjectBackup> backup;
    std::optional<QString> error; // only with failed
    // The error caught, when the failure is one: the window words it in the
    // interface language.
    std::exception_ptr failure;
    // Whose the claim is that refused the opening; only with claimed.
    std::optional<ProjectClaimDetails> claim;
};

// Runs every road that puts a project into the session: the lifecycle step
// produces the open database, the navigation hands it to the session and
// selects its first node, the backup clock is reset, an "opened" backup is
// made and the recent list reloaded. It also forgets library entries, makes
// requested and automatic backups and reloads the session after a restore.
// Outcomes are results; nothing is shown here.
class ProjectLibraryCoordinator
{
public:
    static inline const QString openedReason = QStringLiteral("opened");

    ProjectLibraryCoordinator(LibraryDatabase &library, ProjectLifecycleService &lifecycle,
                              ProjectSessionController &session, WorkspaceNavigationCommands &navigation,
                              ProjectBackupCoordinator &backups);

    std::vector<LibraryProject> loadProjects();

    // With UnprovenClaim::takeOver, a claim that cannot be proven live (the
    // user answered "Open anyway") is taken over; a live one never is.
    ProjectLibraryResult openProject(const QString &path, UnprovenClaim unproven = UnprovenClaim::refuse);
    ProjectLibraryResult createProject(const QString &path, const QString &languageCode,
                                       const QStringList &starterTitles, const QString &title,
                                       WritingMood writingMood);
    ProjectLibraryResult installBundledProject(const QByteArray &bytes, const QString &path);
    ProjectLibraryResult importManuscript(const QString &path, const ManuscriptDocument &document);
    // The same road with the new file written as a job of jobs: a long
    // manuscript takes seconds to write. Only the opening and the library
    // entry are made on the interface thread. None when the job was dropped
    // (its jobs gone or all jobs stopped); the file is not left behind then
    // unless the write had already finished.
    QCoro::Task<std::optional<ProjectLibraryResult>> importManuscript(QString path, ManuscriptDocument document,
                                                                     BackgroundJobs *jobs);

    // Archives the library entry (the file is untouched) and answers the
    // reloaded list. Errors propagate.
    std::vector<LibraryProject> forgetProject(const LibraryProject &project);
    // The open book's file was renamed or moved: the library registers it
    // under its new path as just opened and archives the entry of the old
    // path. Answers the reloaded list. Errors propagate.
    std::vector<LibraryProject> followMovedProject(const QString &previousPath, const QString &newPath);

    // Saves through the callback, then backs up the open project with the
    // reason ("manual", "before_version_delete", "before_permanent_delete").
    // A project that is replaced while saving is not backed up in its place.
    QCoro::Task<ProjectLibraryResult> createBackup(AsyncDecision save, QString reason);
    // After a successful save: a backup with the reason "automatic" when the
    // interval allows it. Every error is swallowed.
    void createAutomaticBackup();

    // After a backup was restored over the open file: reloads the project
    // with the selection cleared, selects the first node, reloads the list.
    QCoro::Task<ProjectLibraryResult> refreshAfterRestore();

    // Where the "opened" backup of a project just put into the session is
    // made: at once when none is set. A window passes the next turn of its
    // event loop, so that the book's first section is drawn before the copy
    // of the whole file is written. A project another one has replaced by
    // then is not backed up.
    using BackupDeferral = std::function<void(std::function<void()> backup)>;
    void setOpenedBackupDeferral(BackupDeferral defer) { _deferOpenedBackup = std::move(defer); }

    // Hears, once per opening of a book, that its opened or automatic
    // backups are not written because the backups folder beside it is not
    // the user's (a link, a file, another user's folder); given the error's
    // English message.
    using BackupFolderNotice = std::function<void(const QString &message)>;
    void setBackupFolderNotice(BackupFolderNotice notice) { _backupFolderNotice = std::move(notice); }

private:
    ProjectLibraryResult openFrom(const std::function<std::shared_ptr<ProjectDatabase>()> &step);
    void createOpenedBackup(const std::shared_ptr<ProjectDatabase> &database);

    LibraryDatabase &_library;
    ProjectLifecycleService &_lifecycle;
    ProjectSessionController &_session;
    WorkspaceNavigationCommands &_navigation;
    ProjectBackupCoordinator &_backups;
    BackupDeferral _deferOpenedBackup;
    BackupFolderNotice _backupFolderNotice;
    bool _backupFolderNoticeGiven = false;
    // Runs an opened or automatic backup, which never interrupts the user.
    void backUpQuietly(const std::function<void()> &backup);
};

} // namespace zembra
