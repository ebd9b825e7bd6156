/*
 * Opens a project file by its canonical path, shows it through the navigation commands, backs it
 * up and only then registers it and lists the projects again. A failed backup is logged and does
 * not stop the opening, while other errors after the existence test become a failed result with
 * their text. Both kinds of backup share one time stamp, which spaces the automatic ones.
 */
#include "features/workspace/basic_project_library.h"

#include "data/store/project_database.h"
#include "data/util/canonical_path.h"
#include "features/workspace/project_session_controller.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>

namespace zembra {

namespace {

// Works only inside a catch block: the bare throw raises the exception being handled again, and
// with none active it ends the program.
QString currentErrorText()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

BasicProjectLibrary::BasicProjectLibrary(LibraryDatabase &library, ProjectSessionController &session,
                                         WorkspaceNavigationCommands &navigation)
    : _library(library)
    , _session(session)
    , _navigation(navigation)
{
}

qint64 BasicProjectLibrary::now() const
{
    return _clock ? _clock() : QDateTime::currentMSecsSinceEpoch();
}

std::vector<LibraryProject> BasicProjectLibrary::loadProjects()
{
    return _library.listProjects();
}

WorkspaceLibraryResult BasicProjectLibrary::openProject(const QString &path)
{
    WorkspaceLibraryResult result;
    const QString canonical = canonicalPath(path);
    const QFileInfo file(canonical);
    if (!file.exists()) {
        result.status = WorkspaceLibraryStatus::fileNotFound;
        return result;
    }
    try {
        if (!file.isFile())
            throw StateError(QStringLiteral("Project file is not a regular file."));
        auto database = std::make_shared<ProjectDatabase>(canonical);
        const std::optional<ProjectMetadata> meta = database->getMetadata();
        result.navigation = _navigation.openProject(database, canonical);
        // Forgets the time of the previous project's backup. If the opened backup then fails, the
        // next automatic one is due at once.
        _lastBackupAt.reset();
        try {
            backUp(*database, QStringLiteral("opened"));
        } catch (...) {
            qWarning("The opened backup failed: %s", qPrintable(currentErrorText()));
        }
        _library.registerProject(canonical, meta ? meta->title : file.completeBaseName());
        _library.markProjectOpenedByPath(canonical);
        result.projects = _library.listProjects();
        result.status = WorkspaceLibraryStatus::completed;
    } catch (...) {
        result.status = WorkspaceLibraryStatus::failed;
        result.error = currentErrorText();
        // A step after the navigation may have raised, so its result is cleared and a failed
        // answer carries none.
        result.navigation.reset();
    }
    return result;
}

void BasicProjectLibrary::backUp(ProjectFileRepository &database, const QString &reason)
{
    if (_backingUp)
        return;
    _backingUp = true;
    try {
        // The time is read before the backup starts but kept only when it succeeds, so a failed
        // automatic backup is tried again on the next call.
        const qint64 at = now();
        _backups.createBackup(database, reason);
        _lastBackupAt = at;
    } catch (...) {
        _backingUp = false;
        throw;
    }
    _backingUp = false;
}

void BasicProjectLibrary::createAutomaticBackup()
{
    const std::shared_ptr<ProjectDatabase> database = _session.database();
    if (!database)
        return;
    // With the last backup at 1000000, a call at 1299999 returns here and one at 1300000 goes on.
    if (_lastBackupAt && now() - *_lastBackupAt < automaticBackupIntervalMs)
        return;
    try {
        backUp(*database, QStringLiteral("automatic"));
    } catch (...) {
        qWarning("The automatic backup failed: %s", qPrintable(currentErrorText()));
    }
}

WorkspaceGuideResult BasicProjectLibrary::openFirstRunGuideIfNeeded(const std::vector<LibraryProject> &,
                                                                    const QLocale &)
{
    return {WorkspaceGuideStatus::skipped, std::nullopt};
}

void BasicProjectLibrary::markFirstRunGuideHandled()
{
}

} // namespace zembra
