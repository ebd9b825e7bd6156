/*
 * Stands between the window and the coordinators of the session layer. Calls are forwarded, and a
 * ProjectLibraryResult that comes back is turned by resultOf into the window's own result:
 * statusOf maps the status, and a failure that carries its parts is reworded. Calls that return a
 * plain list or nothing skip that step and let exceptions through, except followMovedProject,
 * which catches them. The coordinators are handed references to one another, so the order in which
 * the members are made and destroyed matters.
 */
#include "features/workspace/coordinator_project_library.h"

#include "data/exchange/manuscript_document.h"
#include "data/util/error_text.h"
#include "features/workspace/bundled_assets.h"
#include "features/workspace/first_run_guide_service.h"
#include "l10n/error_words.h"
#include "session/project_backup_coordinator.h"
#include "session/project_library_coordinator.h"
#include "session/project_lifecycle_service.h"

#include <QTimer>

namespace zembra {

namespace {

// Maps by name and not by number, so the two enums may be ordered differently. The switch has no
// default, which lets the compiler point out a status added later; one without a case ends as
// failed.
WorkspaceLibraryStatus statusOf(ProjectLibraryStatus status)
{
    switch (status) {
    case ProjectLibraryStatus::completed: return WorkspaceLibraryStatus::completed;
    case ProjectLibraryStatus::unavailable: return WorkspaceLibraryStatus::unavailable;
    case ProjectLibraryStatus::fileNotFound: return WorkspaceLibraryStatus::fileNotFound;
    case ProjectLibraryStatus::fileAlreadyExists: return WorkspaceLibraryStatus::fileAlreadyExists;
    case ProjectLibraryStatus::saveFailed: return WorkspaceLibraryStatus::saveFailed;
    case ProjectLibraryStatus::claimed: return WorkspaceLibraryStatus::claimed;
    // busy leaves here as failed for the moment: resultOf looks at the original status afterwards
    // and changes the answer to completed.
    case ProjectLibraryStatus::busy:
    case ProjectLibraryStatus::failed: break;
    }
    return WorkspaceLibraryStatus::failed;
}

// What a road tells of its failure: one that opens a book says why in the
// program's own words, never SQLite's.
enum class Road { opensBook, other };

// The default road is that of an opening, so a caller that opens nothing must pass Road::other to
// get the general wording. Without result.failure the error text copied from the result stays as
// it is.
WorkspaceLibraryResult resultOf(const ProjectLibraryResult &result, Road road = Road::opensBook)
{
    // Filled by position: the values must stand in the order in which WorkspaceLibraryResult
    // declares its fields.
    WorkspaceLibraryResult answer{statusOf(result.status), result.projects, result.navigation, result.error,
                                  result.backup, result.claim};
    // An error of the program that carries its parts is worded from them.
    if (result.failure)
        answer.error = (road == Road::opensBook ? openingErrorWords(result.failure) : errorWords(result.failure))
                           .translated();
    // A backup refused because another one was being written is no failure:
    // nothing was made and nothing is reported.
    if (result.status == ProjectLibraryStatus::busy)
        answer.status = WorkspaceLibraryStatus::completed;
    return answer;
}

} // namespace

// The members are made in the order the header declares them, whatever the order of this list.
// _projectLibrary takes *_lifecycle and *_backups, and _firstRunGuide takes *_projectLibrary, so a
// member must be declared after those it uses. An empty loadAsset is replaced by loadBundledAsset.
CoordinatorProjectLibrary::CoordinatorProjectLibrary(LibraryDatabase &library, ProjectSessionController &session,
                                                     WorkspaceNavigationCommands &navigation, AssetLoader loadAsset)
    : _lifecycle(std::make_unique<ProjectLifecycleService>(library))
    , _backups(std::make_unique<ProjectBackupCoordinator>())
    , _projectLibrary(
          std::make_unique<ProjectLibraryCoordinator>(library, *_lifecycle, session, navigation, *_backups))
    , _firstRunGuide(std::make_unique<FirstRunGuideService>(library, *_projectLibrary,
                                                            loadAsset ? std::move(loadAsset) : &loadBundledAsset))
{
    // The copy of a long book takes tens of milliseconds: the first section
    // is shown first.
    _projectLibrary->setOpenedBackupDeferral([context = &_deferredBackups](std::function<void()> backup) {
        // A zero timer fires once control is back in the event loop. With _deferredBackups as its
        // context, Qt drops the call if that object is destroyed first. Being the last member, it
        // is the first to go, so no waiting backup reaches a coordinator that no longer exists.
        QTimer::singleShot(0, context, std::move(backup));
    });
}

// Defined here, where the types behind the unique_ptr members are complete; the header just
// declares their names, and deleting them needs the full types.
CoordinatorProjectLibrary::~CoordinatorProjectLibrary() = default;

std::vector<LibraryProject> CoordinatorProjectLibrary::loadProjects()
{
    return _projectLibrary->loadProjects();
}

WorkspaceLibraryResult CoordinatorProjectLibrary::openProject(const QString &path, UnprovenClaim unproven)
{
    return resultOf(_projectLibrary->openProject(path, unproven));
}

void CoordinatorProjectLibrary::createAutomaticBackup()
{
    _projectLibrary->createAutomaticBackup();
}

void CoordinatorProjectLibrary::setBackupFolderNotice(std::function<void(const QString &message)> notice)
{
    _projectLibrary->setBackupFolderNotice(std::move(notice));
}

WorkspaceGuideResult CoordinatorProjectLibrary::openFirstRunGuideIfNeeded(
    const std::vector<LibraryProject> &knownProjects, const QLocale &locale)
{
    const FirstRunGuideResult result = _firstRunGuide->openIfNeeded(knownProjects, locale);
    WorkspaceGuideResult answer;
    switch (result.status) {
    case FirstRunGuideStatus::opened: answer.status = WorkspaceGuideStatus::opened; break;
    case FirstRunGuideStatus::skipped: answer.status = WorkspaceGuideStatus::skipped; break;
    case FirstRunGuideStatus::failed: answer.status = WorkspaceGuideStatus::failed; break;
    }
    // Set once the guide service has a result from opening or installing the guide. A skipped
    // guide or an exception leaves it empty, and answer.library then keeps its default.
    if (result.libraryResult)
        answer.library = resultOf(*result.libraryResult);
    return answer;
}

void CoordinatorProjectLibrary::markFirstRunGuideHandled()
{
    _firstRunGuide->markHandled();
}

std::optional<std::vector<LibraryProject>> CoordinatorProjectLibrary::followMovedProject(const QString &previousPath,
                                                                                         const QString &newPath)
{
    // nullopt tells the caller that the list could not be updated, unlike an empty vector, which
    // is a valid list without books. The exception ends here with a line in the log.
    try {
        return _projectLibrary->followMovedProject(previousPath, newPath);
    } catch (...) {
        qWarning("The recent books could not follow the moved book: %s", qPrintable(currentErrorText()));
        return std::nullopt;
    }
}

std::vector<LibraryProject> CoordinatorProjectLibrary::forgetProject(const LibraryProject &project)
{
    return _projectLibrary->forgetProject(project);
}

void CoordinatorProjectLibrary::setClock(std::function<qint64()> clock)
{
    _backups->setClock(std::move(clock));
}

WorkspaceLibraryResult CoordinatorProjectLibrary::createProject(const QString &path, const QString &languageCode,
                                                                const QStringList &starterTitles,
                                                                const QString &title, WritingMood writingMood)
{
    return resultOf(_projectLibrary->createProject(path, languageCode, starterTitles, title, writingMood));
}

WorkspaceLibraryResult CoordinatorProjectLibrary::installBundledProject(const QByteArray &bytes, const QString &path)
{
    return resultOf(_projectLibrary->installBundledProject(bytes, path));
}

QCoro::Task<std::optional<WorkspaceLibraryResult>> CoordinatorProjectLibrary::importManuscript(
    QString path, ManuscriptDocument document, BackgroundJobs *jobs)
{
    // path and document are parameters by value, kept in the coroutine's frame across the wait.
    // jobs is a bare pointer and must stay valid for as long as the import uses it.
    const std::optional<ProjectLibraryResult> result =
        co_await _projectLibrary->importManuscript(std::move(path), std::move(document), jobs);
    // The absence of a result is passed on as such and not turned into a status.
    if (!result)
        co_return std::nullopt;
    co_return resultOf(*result);
}

QCoro::Task<WorkspaceLibraryResult> CoordinatorProjectLibrary::createBackup(AsyncDecision save, QString reason)
{
    const ProjectLibraryResult result = co_await _projectLibrary->createBackup(std::move(save), std::move(reason));
    // A backup opens no book, so its failure is worded by errorWords and not by openingErrorWords.
    co_return resultOf(result, Road::other);
}

QCoro::Task<WorkspaceLibraryResult> CoordinatorProjectLibrary::refreshAfterRestore()
{
    const ProjectLibraryResult result = co_await _projectLibrary->refreshAfterRestore();
    // Keeps the default road: a failure here is worded like that of an opening.
    co_return resultOf(result);
}

ProjectBackupService *CoordinatorProjectLibrary::backupService()
{
    // The address of an object reached through _backups: callers must not delete it, nor use it
    // after this library is destroyed.
    return &_backups->backupService();
}

} // namespace zembra
