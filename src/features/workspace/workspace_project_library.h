#pragma once

#include "data/library/library_database.h"
#include "data/library/project_backup_service.h"
#include "data/records/records.h"
#include "data/store/project_file_claim.h"
#include "session/workspace_navigation_commands.h"

#include <QLocale>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace zembra {

class BackgroundJobs;
struct ManuscriptDocument;

// What the workspace window asks of the project library: the recent list,
// opening a project file into the session (with its first node selected and
// an "opened" backup), automatic backups after a save, and the built-in user
// guide on a first run. The window holds it behind this interface so that it
// runs with the full library coordinator, with the small built-in one, or
// with a scripted one in tests.
enum class WorkspaceLibraryStatus {
    completed,
    unavailable,
    fileNotFound,
    fileAlreadyExists,
    saveFailed,
    failed,
    claimed, // another program has, or may have, the book open
};

struct WorkspaceLibraryResult
{
    WorkspaceLibraryStatus status = WorkspaceLibraryStatus::failed;
    // The recent projects after the operation.
    std::vector<LibraryProject> projects;
    // The selection made when a project was put into the session.
    std::optional<WorkspaceNavigationResult> navigation;
    std::optional<QString> error; // only with failed
    // The backup made by createBackup; none with completed when another
    // backup was still being written.
    std::optional<ProjectBackup> backup;
    // Whose the claim is that refused the opening; only with claimed.
    std::optional<ProjectClaimDetails> claim;
};

enum class WorkspaceGuideStatus { opened, skipped, failed };

struct WorkspaceGuideResult
{
    WorkspaceGuideStatus status = WorkspaceGuideStatus::skipped;
    std::optional<WorkspaceLibraryResult> library; // with opened
};

class WorkspaceProjectLibrary
{
public:
    virtual ~WorkspaceProjectLibrary() = default;

    // Errors propagate.
    virtual std::vector<LibraryProject> loadProjects() = 0;
    // Never raises: failures are results. With UnprovenClaim::takeOver a
    // claim that cannot be proven live is taken over (the user chose to open
    // the book anyway).
    virtual WorkspaceLibraryResult openProject(const QString &path, UnprovenClaim unproven) = 0;
    WorkspaceLibraryResult openProject(const QString &path) { return openProject(path, UnprovenClaim::refuse); }
    // A backup with the reason "automatic" when the interval allows it;
    // swallows every error.
    virtual void createAutomaticBackup() = 0;
    // Never raises.
    virtual WorkspaceGuideResult openFirstRunGuideIfNeeded(const std::vector<LibraryProject> &knownProjects,
                                                           const QLocale &locale) = 0;
    // Records that the guide is not to be offered again. Errors propagate.
    virtual void markFirstRunGuideHandled() = 0;
    // The open book's file was renamed or moved: its entry follows it.
    // Answers the reloaded list, or none when nothing changed; never raises.
    virtual std::optional<std::vector<LibraryProject>> followMovedProject(const QString &previousPath,
                                                                          const QString &newPath)
    {
        (void)previousPath;
        (void)newPath;
        return std::nullopt;
    }

    // The project commands' roads. A library that does not offer one answers
    // failed (or throws, for forgetProject) with a message saying so.
    virtual WorkspaceLibraryResult createProject(const QString &path, const QString &languageCode,
                                                 const QStringList &starterTitles, const QString &title,
                                                 WritingMood writingMood);
    virtual WorkspaceLibraryResult installBundledProject(const QByteArray &bytes, const QString &path);
    // Writes the new project file as a job of jobs, then opens it; none when
    // the job was dropped (the program ending).
    virtual QCoro::Task<std::optional<WorkspaceLibraryResult>> importManuscript(QString path,
                                                                               ManuscriptDocument document,
                                                                               BackgroundJobs *jobs);
    // Archives the entry (the file stays) and answers the reloaded list.
    virtual std::vector<LibraryProject> forgetProject(const LibraryProject &project);
    // Saves through the callback, then backs up the open project.
    virtual QCoro::Task<WorkspaceLibraryResult> createBackup(AsyncDecision save, QString reason);
    // After a restore over the open file: reload with the first node selected.
    virtual QCoro::Task<WorkspaceLibraryResult> refreshAfterRestore();
    // The backups of the backup history dialog; none without one.
    virtual ProjectBackupService *backupService() { return nullptr; }
    // Hears, once per opening of a book, why its opened and automatic
    // backups are not written where the user can mend it (the backups folder
    // is a link or another user's); given the English message. A library
    // without backups never calls it.
    virtual void setBackupFolderNotice(std::function<void(const QString &message)> notice) { (void)notice; }
};

} // namespace zembra
