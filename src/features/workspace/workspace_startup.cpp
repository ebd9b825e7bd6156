#include "features/workspace/workspace_startup.h"

#include "data/store/project_file_probe.h"
#include "data/util/error_text.h"
#include "data/util/start_timing.h"
#include "features/editor/editor_display_preferences.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_project_library.h"
#include "jobs/await_guard.h"

namespace zembra {

WorkspaceStartup::WorkspaceStartup(Services services, NavigationWindow &window, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _window(window)
{
}

QCoro::Task<> WorkspaceStartup::run(Start start)
{
    const AwaitGuard alive(this);
    loadLibrary();
    _services.display.load();
    start_timing::mark("recent books and editor preferences read");
    if (start.projectPath) {
        // A path that cannot be a book is told as such, never given to the
        // database (a pipe would hold the window, a device be written to).
        const std::optional<UiText> refusal = WorkspaceNavigationController::refusalOf(*start.projectPath);
        if (!refusal) {
            co_await _services.navigation.openProjectPath(*start.projectPath);
            start_timing::mark("launch project opened");
        }
        if (!alive)
            co_return;
        // The book that opens is not named again among those that did not.
        QStringList notOpened = start.notOpenedPaths;
        const QString opening = bookIdentity(*start.projectPath);
        notOpened.removeIf([&opening](const QString &file) { return bookIdentity(file) == opening; });
        _services.navigation.tellNotOpened(std::move(notOpened), refusal);
        // The guide is never offered after a start with a document.
        _services.library.markFirstRunGuideHandled();
    } else if (start.welcomeAction) {
        _services.library.markFirstRunGuideHandled();
        if (start.createProject)
            co_await start.createProject(*start.welcomeAction);
        else
            co_await _services.projects.createProject(*start.welcomeAction);
    } else {
        // Chosen before the co_await: GCC 12 evaluated both arms of a
        // conditional inside the awaited call, calling an empty function.
        const QLocale locale = start.systemLocale ? start.systemLocale() : QLocale::system();
        co_await openFirstRunGuide(locale);
    }
}

void WorkspaceStartup::setRecentProjects(std::vector<LibraryProject> projects)
{
    _recentProjects = std::move(projects);
    emit changed();
}

void WorkspaceStartup::finishLoading(std::vector<LibraryProject> projects)
{
    _recentProjects = std::move(projects);
    _loadingLibrary = false;
    emit changed();
}

void WorkspaceStartup::loadLibrary()
{
    _loadingLibrary = true;
    emit changed();
    try {
        finishLoading(_services.library.loadProjects());
    } catch (...) {
        const QString error = currentErrorText();
        _loadingLibrary = false;
        emit changed();
        _window.showMessage(UiText("Library could not be loaded: ") + error);
    }
}

QCoro::Task<> WorkspaceStartup::openFirstRunGuide(QLocale locale)
{
    _loadingLibrary = true;
    emit changed();
    const WorkspaceGuideResult result = _services.library.openFirstRunGuideIfNeeded(_recentProjects, locale);
    if (result.status == WorkspaceGuideStatus::opened && result.library) {
        _window.applyLibraryResult(*result.library);
        // The guide starts on its first page of text, not on the empty page
        // of its first part.
        co_await _services.navigation.selectFirstTextNode();
        co_return;
    }
    _loadingLibrary = false;
    emit changed();
    if (result.status == WorkspaceGuideStatus::failed)
        _window.showMessage(QStringLiteral("The getting-started guide could not be opened"));
}

} // namespace zembra
