#pragma once

#include "data/library/project_backup_service.h"
#include "features/workspace/workspace_project_library.h"

#include <functional>
#include <optional>

namespace zembra {

// The small project library the window uses when no fuller one is given: it
// opens existing project files into the session (first node selected, an
// "opened" backup made) and registers them in the library, and makes
// automatic backups at most every five minutes. It installs no user guide.
class BasicProjectLibrary : public WorkspaceProjectLibrary
{
public:
    static constexpr qint64 automaticBackupIntervalMs = 300 * 1000;

    BasicProjectLibrary(LibraryDatabase &library, ProjectSessionController &session,
                        WorkspaceNavigationCommands &navigation);

    std::vector<LibraryProject> loadProjects() override;
    WorkspaceLibraryResult openProject(const QString &path) override;
    void createAutomaticBackup() override;
    WorkspaceGuideResult openFirstRunGuideIfNeeded(const std::vector<LibraryProject> &knownProjects,
                                                   const QLocale &locale) override;
    void markFirstRunGuideHandled() override;

    void setClock(std::function<qint64()> clock) { _clock = std::move(clock); }

private:
    qint64 now() const;
    void backUp(ProjectFileRepository &database, const QString &reason);

    LibraryDatabase &_library;
    ProjectSessionController &_session;
    WorkspaceNavigationCommands &_navigation;
    ProjectBackupService _backups;
    std::optional<qint64> _lastBackupAt;
    bool _backingUp = false;
    std::function<qint64()> _clock;
};

} // namespace zembra
