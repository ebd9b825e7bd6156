#pragma once

#include "data/library/library_database.h"
#include "data/library/project_backup_service.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "features/workspace/bundled_assets.h"
#include "platform/file_panels.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zembra {

class ZembraHomeState;

// The project-level commands of the workspace window: new book or article
// collection, open a project file, the demo books, the recent list, import
// of a manuscript as a new project, backups, the trash and the backup
// history. Opening, creating and backing up go through the window's project
// library; outcomes are reported in the message bar.
class WorkspaceProjectCommands
{
public:
    static FileType projectFileType();
    static FileType manuscriptFileType();

    explicit WorkspaceProjectCommands(ZembraHomeState &state);

    QCoro::Task<> createProject(WelcomeOnboardingAction action = WelcomeOnboardingAction::createBook);
    QCoro::Task<> openProjectFromDialog();
    QCoro::Task<> showDemoBookPicker();
    QCoro::Task<> openBundledDemo(BundledDemoEntry entry);
    QCoro::Task<> openLibraryProject(LibraryProject project);
    QCoro::Task<std::vector<LibraryProject>> forgetLibraryProject(LibraryProject project);
    QCoro::Task<> importManuscript();
    QCoro::Task<> backupProject(bool showFeedback = true);
    QCoro::Task<std::optional<ProjectBackup>> createProjectBackup(QString reason, bool showFeedback);
    QCoro::Task<> showTrash();
    QCoro::Task<> showBackupManager();

    // The save panel for a new project file: a safe name with ".zembra"
    // suggested, and the extension added once to the chosen path.
    std::optional<QString> selectNewProjectPath(const QString &name);

    // Lets the branch import of the structure area take "Add as a project
    // branch"; without it the import only creates new projects.
    std::function<QCoro::Task<>()> importManuscriptSubtree;

private:
    ZembraHomeState &_state;
};

} // namespace zembra
