#pragma once

#include "data/library/library_database.h"
#include "features/onboarding/welcome_onboarding_service.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace zembra {

class EditorDisplayPreferences;
class NavigationWindow;
class WorkspaceNavigationController;
class WorkspaceProjectCommands;
class WorkspaceProjectLibrary;

// The window's start: the library's recent books (the loader shows until
// they are read), the editors' display preferences, then the book handed
// over, a new one from the welcome slides, or the getting-started guide on a
// first start. It keeps the recent books the library pane lists afterwards.
class WorkspaceStartup : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        WorkspaceProjectLibrary &library;
        WorkspaceNavigationController &navigation;
        WorkspaceProjectCommands &projects;
        EditorDisplayPreferences &display;
    };
    // What the window starts with.
    struct Start
    {
        // A project file handed over, already trimmed.
        std::optional<QString> projectPath;
        std::optional<WelcomeOnboardingAction> welcomeAction;
        // Creates the project the welcome slides chose; the project
        // commands' own road when empty.
        std::function<QCoro::Task<>(WelcomeOnboardingAction)> createProject;
        // The operating system's locale; the guide's language.
        std::function<QLocale()> systemLocale;
        // The files handed over with projectPath that were not opened.
        QStringList notOpenedPaths;
    };

    WorkspaceStartup(Services services, NavigationWindow &window, QObject *parent = nullptr);

    QCoro::Task<> run(Start start);

    bool loadingLibrary() const { return _loadingLibrary; }
    const std::vector<LibraryProject> &recentProjects() const { return _recentProjects; }
    void setRecentProjects(std::vector<LibraryProject> projects);
    // A project was put into the session: the list it left, and the loader
    // goes.
    void finishLoading(std::vector<LibraryProject> projects);

signals:
    void changed();

private:
    void loadLibrary();
    QCoro::Task<> openFirstRunGuide(QLocale locale);

    Services _services;
    NavigationWindow &_window;
    std::vector<LibraryProject> _recentProjects;
    bool _loadingLibrary = true;
};

} // namespace zembra
