#pragma once

#include "data/library/library_database.h"
#include "data/library/project_backup_service.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "features/workspace/bundled_assets.h"
#include "l10n/ui_text.h"
#include "platform/file_panels.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace zembra {

class BackgroundJobs;
class CommandRegistry;
class EditorController;
class ProjectSessionController;
class WorkspaceDialogs;
class WorkspaceNavigationCommands;
class WorkspaceProjectLibrary;
struct WorkspaceLibraryResult;

// What the project commands need of the window around them.
class ProjectCommandsWindow
{
public:
    virtual ~ProjectCommandsWindow() = default;

    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    virtual QCoro::Task<bool> confirmLeaveUnsaved() = 0;
    // The same before the open book is left for another (or replaced by a
    // backup): false, said, while what the screens hold cannot reach it.
    virtual QCoro::Task<bool> confirmLeaveBook() { return confirmLeaveUnsaved(); }
    // Saves what the other screens hold unsaved (an idea map change another
    // program reading the book held back) into the book; answers how many
    // of them could not be saved.
    virtual int saveOpenScreens() { return 0; }
    // Saves the editors beside the main one (pinned section, continuous
    // editor); false, with the message shown, when one could not be saved.
    virtual QCoro::Task<bool> saveCompanions() = 0;
    virtual QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) = 0;
    virtual QCoro::Task<> openProjectPath(QString path) = 0;
    // Puts the outcome of a project library road into the window and tells
    // the user, with the given messages.
    virtual void showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                                   const QString &successMessage) = 0;
    // Puts a project the library put into the session into the window.
    virtual void applyLibraryResult(const WorkspaceLibraryResult &result) = 0;
    virtual const std::vector<LibraryProject> &recentProjects() const = 0;
    virtual void setRecentProjects(std::vector<LibraryProject> projects) = 0;
    virtual void showMessage(const UiText &text) = 0;
    // A message already put together from translated parts.
    virtual void showTranslatedMessage(const QString &text) = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// The project-level commands of the workspace window: new book or article
// collection, open a project file, the demo books, the recent list, import
// of a manuscript as a new project, backups, the trash and the backup
// history. Opening, creating and backing up go through the window's project
// library; outcomes are reported in the message bar.
class WorkspaceProjectCommands : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        WorkspaceProjectLibrary &library;
        WorkspaceNavigationCommands &navigation;
        EditorController &editor;
        // Where an imported manuscript is read and its new project written.
        BackgroundJobs &jobs;
    };
    struct Prompts
    {
        WorkspaceDialogs *dialogs = nullptr;
        FilePanels *filePanels = nullptr;
    };

    static FileType projectFileType();
    static FileType manuscriptFileType();

    WorkspaceProjectCommands(Services services, Prompts prompts, ProjectCommandsWindow &window,
                             QObject *parent = nullptr);

    // Registers new, open, the demo books, import, backup, the backup
    // history and the trash; the last three are enabled while a project is
    // open.
    void registerCommands(CommandRegistry &commands);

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

signals:
    // The user chose a book's file in a panel: one to open, or where a new
    // book goes. It is the latest word, over any book handed over before.
    void bookChosen();

private:
    void updateCommands();

    Services _services;
    Prompts _prompts;
    ProjectCommandsWindow &_window;
    CommandRegistry *_commands = nullptr;
};

} // namespace zembra
