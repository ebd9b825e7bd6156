#pragma once

#include "data/library/library_database.h"
#include "features/workspace/workspace_navigation_commands.h"

#include <QLocale>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zembra {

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
};

struct WorkspaceLibraryResult
{
    WorkspaceLibraryStatus status = WorkspaceLibraryStatus::failed;
    // The recent projects after the operation.
    std::vector<LibraryProject> projects;
    // The selection made when a project was put into the session.
    std::optional<WorkspaceNavigationResult> navigation;
    std::optional<QString> error; // only with failed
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
    // Never raises: failures are results.
    virtual WorkspaceLibraryResult openProject(const QString &path) = 0;
    // A backup with the reason "automatic" when the interval allows it;
    // swallows every error.
    virtual void createAutomaticBackup() = 0;
    // Never raises.
    virtual WorkspaceGuideResult openFirstRunGuideIfNeeded(const std::vector<LibraryProject> &knownProjects,
                                                           const QLocale &locale) = 0;
    // Records that the guide is not to be offered again. Errors propagate.
    virtual void markFirstRunGuideHandled() = 0;
    // Removes a book from the recent list (the file stays) and answers the
    // new list. Errors propagate.
    virtual std::vector<LibraryProject> forgetProject(const LibraryProject &project) = 0;
};

// A newer release found by the update check.
struct WorkspaceUpdateOffer
{
    QString version;
    qint64 build = 0;

    // "<version>+<build>", how a dismissed release is recognised.
    QString releaseId() const { return version + QLatin1Char('+') + QString::number(build); }
    bool operator==(const WorkspaceUpdateOffer &) const = default;
};

// The update check as the window uses it.
class WorkspaceUpdates
{
public:
    virtual ~WorkspaceUpdates() = default;
    // Never raises: any failure is no offer.
    virtual QCoro::Task<std::optional<WorkspaceUpdateOffer>> checkForUpdate() = 0;
    // False when the download page could not be opened.
    virtual bool openUpdate(const WorkspaceUpdateOffer &offer) = 0;
};

} // namespace zembra
