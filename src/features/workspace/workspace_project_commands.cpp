/*
 * Runs the project-level commands of the workspace as coroutines that ask the user, call the
 * project library and hand the outcome to the window. A command that replaces the open book first
 * awaits confirmLeaveBook(), then picks a path, then lets the library do the work; the backup
 * history saves what is open instead. The object can be destroyed during a wait, so the coroutines
 * hold a QPointer to it and test that before they touch members again. A cancelled question or
 * panel ends a command silently. Trash and manual backup share createProjectBackup(), which saves
 * the editor before the library writes the archive.
 */
#include "features/workspace/workspace_project_commands.h"

#include "jobs/modal_dialogs.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/store/repositories/project_file_repository.h"
#include "data/store/repositories/project_trash_repository.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"
#include "features/editor/editor_controller.h"
#include "jobs/background_jobs.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "features/workspace/workspace_menus.h"
#include "features/workspace/workspace_dialogs.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "session/workspace_navigation_commands.h"
#include "ui_kit/workspace_prompts.h"
#include "features/workspace/workspace_project_library.h"
#include "l10n/app_localizations.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace zembra {

namespace {

// What a new project of each kind starts with.
struct NewProjectKind
{
    UiText questionTitle;
    // These titles are English source texts; createProject() passes them through uiText() before
    // it uses them.
    QString initialTitle;
    QStringList starterTitles;
    WritingMood mood;
};

// Any action other than createArticleCollection falls through to a book, so a new kind of project
// needs its own branch ahead of the last return.
NewProjectKind kindOf(WelcomeOnboardingAction action)
{
    if (action == WelcomeOnboardingAction::createArticleCollection)
        return {UiText("New article collection"), QStringLiteral("Untitled article collection"),
                {QStringLiteral("Article 1"), QStringLiteral("Article 2")}, WritingMood::articles};
    return {UiText("New book"), QStringLiteral("Untitled book"), {QStringLiteral("Chapter 1")},
            WritingMood::novel};
}

} // namespace

FileType WorkspaceProjectCommands::projectFileType()
{
    return {QStringLiteral("Zembra project"), {QStringLiteral("zembra")}};
}

// The extension matters beyond the panel's filter: importManuscript() hands the file name to the
// importer together with the bytes.
FileType WorkspaceProjectCommands::manuscriptFileType()
{
    return {QStringLiteral("Manuscript"),
            {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("docx")}};
}

// Services holds references, so the session, library, navigation, editor and jobs must outlive
// this object, as must the window. The prompts are pointers that may be null, and the commands
// test them before use.
WorkspaceProjectCommands::WorkspaceProjectCommands(Services services, Prompts prompts, ProjectCommandsWindow &window,
                                                   QObject *parent)
    : QObject(parent)
    , _services(services)
    , _prompts(prompts)
    , _window(window)
{
}

void WorkspaceProjectCommands::registerCommands(CommandRegistry &commands)
{
    using A = WorkspaceMenuAction;
    // Must be set before updateCommands() runs, at the end of this method or from the signal,
    // because it dereferences the pointer without a test.
    _commands = &commands;
    // Takes a function that makes the coroutine, not the coroutine itself: each trigger of the
    // command needs a fresh task, and nothing may start while commands are being registered.
    const auto task = [this](auto make) { return [this, make]() { _window.runCommand(make()); }; };
    const auto add = [&commands](const char *id, const char *text, CommandRegistry::Handler handler) {
        commands.add(QString::fromLatin1(id), QString::fromUtf8(text), std::move(handler));
    };
    workspace_menus::add(commands, A::newProject, task([this] { return createProject(); }));
    workspace_menus::add(commands, A::openProject, task([this] { return openProjectFromDialog(); }));
    workspace_menus::add(commands, A::openDemoBooks, task([this] { return showDemoBookPicker(); }));
    add(command_ids::importManuscript, uiKey("Import manuscript"), task([this] { return importManuscript(); }));
    add(command_ids::backupProject, uiKey("Create backup"), task([this] { return backupProject(true); }));
    add(command_ids::showBackupManager, uiKey("Backup history"), task([this] { return showBackupManager(); }));
    add(command_ids::showTrash, uiKey("Trash"), task([this] { return showTrash(); }));
    // The changed signal keeps the enabled state in step later on; the direct call after it sets
    // the state for the session as it is now.
    connect(&_services.session, &ProjectSessionController::changed, this, &WorkspaceProjectCommands::updateCommands);
    updateCommands();
}

void WorkspaceProjectCommands::updateCommands()
{
    // Only the commands that work on an open book follow this flag. New, open, demo and import are
    // left alone, since they also make sense with no project.
    const bool open = _services.session.hasProject();
    for (const char *id : {command_ids::backupProject, command_ids::showBackupManager, command_ids::showTrash})
        _commands->setEnabled(QString::fromLatin1(id), open);
}

// Returns none both when there is no panel and when the user cancels, so callers treat the two
// alike. Runs without suspending, and emits bookChosen() only once a path is really chosen.
std::optional<QString> WorkspaceProjectCommands::selectNewProjectPath(const QString &name)
{
    FilePanels *panels = _prompts.filePanels;
    if (!panels)
        return std::nullopt;
    const std::optional<QString> path =
        panels->chooseFileToSave(uiText(QStringLiteral("New project")),
                                 ManuscriptExportService::safeFileName(name) + QStringLiteral(".zembra"),
                                 projectFileType());
    if (!path)
        return std::nullopt;
    emit bookChosen();
    return ManuscriptExportService::ensureProjectExtension(*path);
}

QCoro::Task<> WorkspaceProjectCommands::createProject(WelcomeOnboardingAction action)
{
    // Turns null if this object is destroyed while the coroutine is suspended. Reading a member
    // through the implicit this after a wait is valid only once this pointer has been tested.
    QPointer<WorkspaceProjectCommands> self(this);
    const NewProjectKind kind = kindOf(action);
    // Starter titles and language code are both taken before the first wait, so they belong to the
    // same interface language even if it changes while a question is open.
    QStringList starters;
    for (const QString &title : kind.starterTitles)
        starters << uiText(title);
    const QString languageCode = AppLocalizations::current().isRussian() ? QStringLiteral("ru") : QStringLiteral("en");

    const bool confirmed = co_await _window.confirmLeaveBook();

    if (!confirmed || !self)
        co_return;
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    if (!dialogs)
        co_return;
    // Named arguments: a temporary argument of an awaited call is not
    // destroyed reliably by every compiler.
    const UiText label("Title");
    const QString initialTitle = uiText(kind.initialTitle);
    const UiText actionLabel("Create");
    const QString icon = QStringLiteral("add");
    const std::optional<QString> title =
        co_await dialogs->askText(kind.questionTitle, label, initialTitle, actionLabel, icon);
    // Trimming serves only the emptiness test: a title of three spaces ends the command, while "
    // My book " goes on to the library with its spaces.
    if (!self || !title || ecma::trim(*title).isEmpty())
        co_return;
    const std::optional<QString> path = selectNewProjectPath(*title);
    if (!path)
        co_return;
    const WorkspaceLibraryResult result =
        _services.library.createProject(*path, languageCode, starters, *title, kind.mood);
    _window.showLibraryResult(result, QStringLiteral("Project could not be created"),
                                      QStringLiteral("Project created"));
}

// The question about leaving the open book comes before the file panel, so a refusal there never
// shows the panel, and a cancelled panel leaves the open book in place.
QCoro::Task<> WorkspaceProjectCommands::openProjectFromDialog()
{
    QPointer<WorkspaceProjectCommands> self(this);
    const bool confirmed = co_await _window.confirmLeaveBook();
    if (!confirmed || !self)
        co_return;
    FilePanels *panels = _prompts.filePanels;
    if (!panels)
        co_return;
    const std::optional<QString> path =
        panels->chooseFileToOpen(uiText(QStringLiteral("Open project")), {projectFileType()});
    if (!path)
        co_return;
    emit bookChosen();
    co_await _window.openProjectPath(*path);
}

QCoro::Task<> WorkspaceProjectCommands::showDemoBookPicker()
{
    QPointer<WorkspaceProjectCommands> self(this);
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    if (!dialogs)
        co_return;
    // Lives in the coroutine frame across the dialog, because the loop below needs the same list
    // to turn the answer back into an entry.
    const std::vector<BundledDemoEntry> entries = bundledDemos(AppLocalizations::current().isRussian());
    const std::optional<BundledDemo> chosen = co_await dialogs->chooseDemoBook(entries);
    if (!self || !chosen)
        co_return;
    // The dialog answers only which demo was chosen; the asset path and suggested name come from
    // the matching entry. The entry is passed by value, so the awaited coroutine owns its copy.
    for (const BundledDemoEntry &entry : entries) {
        if (entry.demo == *chosen) {
            co_await openBundledDemo(entry);
            co_return;
        }
    }
}

// Installs the demo as an ordinary project file at a path the user picks, then moves the selection
// to the first node with text. Loading the asset and installing it share one try block, so a
// failure in either gives the same message.
QCoro::Task<> WorkspaceProjectCommands::openBundledDemo(BundledDemoEntry entry)
{
    QPointer<WorkspaceProjectCommands> self(this);
    const bool confirmed = co_await _window.confirmLeaveBook();
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> path = selectNewProjectPath(entry.suggestedName);
    if (!path)
        co_return;
    try {
        const QByteArray bytes = loadBundledAsset(entry.assetPath);
        const WorkspaceLibraryResult result = _services.library.installBundledProject(bytes, *path);
        _window.showLibraryResult(result, QStringLiteral("Demo book could not be created"),
                                          QStringLiteral("Project opened"));
        // Without this stop, a failed installation would go on to change the selection in whatever
        // book is still open.
        if (result.status != WorkspaceLibraryStatus::completed)
            co_return;
    } catch (...) {
        _window.showTranslatedMessage(uiText(QStringLiteral("Demo book could not be created: ")) + currentErrorText());
        co_return;
    }
    // A demo book is there to be read: it starts on its first page of text,
    // not on the empty page of its first part.
    const std::optional<qint64> first = _services.navigation.firstNodeWithTextId();
    if (self && first && first != _services.session.selectedNodeId())
        co_await _window.selectNode(*first, true);
}

// The project is taken by value because the coroutine outlives the caller's expression: a
// reference could dangle by the time the leave question is answered.
QCoro::Task<> WorkspaceProjectCommands::openLibraryProject(LibraryProject project)
{
    QPointer<WorkspaceProjectCommands> self(this);
    const bool confirmed = co_await _window.confirmLeaveBook();
    if (!confirmed || !self)
        co_return;
    co_await _window.openProjectPath(project.filePath);
}

// Answers the list the caller should show next: the reloaded one after success, or the one the
// window already holds after an error. The error is reported here and does not reach the caller.
QCoro::Task<std::vector<LibraryProject>> WorkspaceProjectCommands::forgetLibraryProject(LibraryProject project)
{
    try {
        std::vector<LibraryProject> projects = _services.library.forgetProject(project);
        _window.setRecentProjects(projects);
        _window.showMessage(QStringLiteral("Book removed from recent"));
        co_return projects;
    } catch (...) {
        _window.showTranslatedMessage(uiText(QStringLiteral("Book could not be removed from recent: "))
                                     + currentErrorText());
        co_return _window.recentProjects();
    }
}

QCoro::Task<> WorkspaceProjectCommands::importManuscript()
{
    QPointer<WorkspaceProjectCommands> self(this);
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    if (!dialogs)
        co_return;
    const std::optional<ManuscriptImportTarget> target =
        co_await dialogs->chooseImportTarget(bool(_services.session.hasProject()));
    if (!self || !target)
        co_return;
    // Adding to the open book replaces nothing, so this road skips the leave question and hands
    // over to the callback. With no callback set, the command ends here.
    if (*target == ManuscriptImportTarget::currentProjectBranch) {
        if (importManuscriptSubtree)
            co_await importManuscriptSubtree();
        co_return;
    }
    const bool confirmed = co_await _window.confirmLeaveBook();
    if (!confirmed || !self)
        co_return;
    FilePanels *panels = _prompts.filePanels;
    if (!panels)
        co_return;
    const std::optional<QString> file =
        panels->chooseFileToOpen(uiText(QStringLiteral("Import manuscript")), {manuscriptFileType()});
    if (!file)
        co_return;
    // Reading a long manuscript and writing it into the new project file are
    // long work: both run as background jobs while the window answers and
    // shows their progress.
    auto read = [source = *file]() {
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("The file could not be read."));
        return ManuscriptExchange::importBytes(input.readAll(), QFileInfo(source).fileName());
    };
    BackgroundJobResult<ManuscriptDocument> parsed = co_await _services.jobs.compute(std::move(read));
    // A dropped job has no result to report and ends silently; only a failed one gets a message.
    // Past both tests the value can be dereferenced.
    if (!self || parsed.status == BackgroundJobStatus::dropped)
        co_return;
    if (parsed.status == BackgroundJobStatus::failed) {
        _window.showTranslatedMessage(uiText(QStringLiteral("Manuscript could not be imported: ")) + parsed.error);
        co_return;
    }
    ManuscriptDocument document = std::move(*parsed.value);
    // The panel and the question after the read wait until no dialog the
    // user opened meanwhile runs.
    const bool alive = co_await noModalLoop(this);
    if (!alive)
        co_return;
    const std::optional<QString> path = selectNewProjectPath(document.title);
    if (!path)
        co_return;
    // The window kept answering while the manuscript was read: words typed
    // meanwhile, or changes another program reading the book held back,
    // would go with the project the import replaces.
    const bool leave = co_await _window.confirmLeaveBook();
    if (!leave || !self)
        co_return;
    QString projectFile = *path;
    // The document is moved into the library call, so its title had to be read for the save panel
    // beforehand. An empty optional means the job was dropped, and nothing is shown.
    const std::optional<WorkspaceLibraryResult> result =
        co_await _services.library.importManuscript(std::move(projectFile), std::move(document), &_services.jobs);
    if (!self || !result)
        co_return;
    _window.showLibraryResult(*result, QStringLiteral("Project could not be created from manuscript"),
                                       QStringLiteral("Manuscript imported"));
}

QCoro::Task<> WorkspaceProjectCommands::backupProject(bool showFeedback)
{
    const QString reason = QStringLiteral("manual");
    co_await createProjectBackup(reason, showFeedback);
}

// Returns a backup only when the library reports completed and supplies one. Completed can also
// come without a backup, when another was still being written; callers that depend on a backup
// must test the optional and not rely on the absence of an error.
QCoro::Task<std::optional<ProjectBackup>> WorkspaceProjectCommands::createProjectBackup(QString reason,
                                                                                       bool showFeedback)
{
    QPointer<WorkspaceProjectCommands> self(this);
    // The library calls this to have the text saved before it archives. The inner lambda captures
    // nothing and takes the pointer as a parameter, because parameters are copied into the
    // coroutine frame while captures stay in the closure, which may be gone when the coroutine
    // resumes.
    AsyncDecision save = [self]() {
        return [](QPointer<WorkspaceProjectCommands> commands) -> QCoro::Task<bool> {
            if (!commands)
                co_return false;
            if (!commands->_services.editor.isSaved())
                co_await commands->_window.saveSection(false);
            // The answer is the editor's state after the attempt, since saveSection() returns
            // nothing. The pointer is tested again because the object may have gone during that
            // save.
            co_return commands && commands->_services.editor.isSaved();
        }(self);
    };
    const WorkspaceLibraryResult result = co_await _services.library.createBackup(std::move(save), reason);
    if (!self)
        co_return std::nullopt;
    if (showFeedback) {
        switch (result.status) {
        case WorkspaceLibraryStatus::completed:
            // Completed without a backup shows no message, as there is no file name to give.
            if (result.backup)
                _window.showTranslatedMessage(uiText(QStringLiteral("Backup created: "))
                                             + QFileInfo(result.backup->path).fileName());
            break;
        case WorkspaceLibraryStatus::unavailable:
            _window.showMessage(QStringLiteral("Open a project first"));
            break;
        case WorkspaceLibraryStatus::saveFailed:
            _window.showMessage(QStringLiteral("Backup was not created because saving failed"));
            break;
        case WorkspaceLibraryStatus::failed:
            _window.showTranslatedMessage(uiText(QStringLiteral("Backup failed: ")) + result.error.value_or(QString()));
            break;
        // These statuses have no backup message. Listing them in place of a default lets the
        // compiler warn when a new status is added.
        case WorkspaceLibraryStatus::fileNotFound:
        case WorkspaceLibraryStatus::fileAlreadyExists:
        case WorkspaceLibraryStatus::claimed: break;
        }
    }
    if (result.status == WorkspaceLibraryStatus::completed)
        co_return result.backup;
    co_return std::nullopt;
}

// Opens the trash dialog with two callbacks, one that must succeed before a permanent deletion and
// one that refreshes the tree, then repairs the selection if the selected node has disappeared.
QCoro::Task<> WorkspaceProjectCommands::showTrash()
{
    QPointer<WorkspaceProjectCommands> self(this);
    std::shared_ptr<ProjectTrashRepository> database = _services.session.repository<ProjectTrashRepository>();
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    if (!database || !dialogs)
        co_return;
    // Nothing is deleted for good without a backup to go back to.
    WorkspaceDialogs::BeforeDelete beforeDelete = [self]() {
        return [](QPointer<WorkspaceProjectCommands> commands) -> QCoro::Task<> {
            std::optional<ProjectBackup> backup;
            const QString reason = QStringLiteral("before_permanent_delete");
            if (commands)
                backup = co_await commands->createProjectBackup(reason, false);
            if (!backup)
                throw StateError(QStringLiteral("Permanent deletion was cancelled because backup failed."));
        }(self);
    };
    // The tree behind the dialog shows each restore and deletion at once.
    WorkspaceDialogs::TrashChanged changedNow = [self]() {
        if (self)
            self->_services.session.refreshNodes();
    };
    // Read before the dialog opens, because a refresh during it can clear the selection.
    const std::optional<qint64> selectedBefore = _services.session.selectedNodeId();
    const std::optional<bool> changed =
        co_await dialogs->showTrash(database, std::move(beforeDelete), std::move(changedNow));
    if (!self)
        co_return;
    if (changed.value_or(false))
        _services.session.refreshNodes();
    // Acts only when a selection existed and is now lost. If node 7 was selected and is gone from
    // the session afterwards, the first node is selected; if nothing was selected before, it stays
    // that way. An empty book has no first node and is left as it is.
    if (selectedBefore && !_services.session.selectedNodeId()) {
        if (const std::optional<qint64> first = _services.navigation.firstNodeId())
            co_await _window.selectNode(*first, true);
    }
}

// Brings the open editors and screens into the book before offering its backups, then reloads the
// session if one was restored. The saving has to come first, because a restore replaces the file
// those changes belong to.
QCoro::Task<> WorkspaceProjectCommands::showBackupManager()
{
    QPointer<WorkspaceProjectCommands> self(this);
    if (!_services.session.hasProject())
        co_return;
    co_await _window.saveSection(false);
    if (!self)
        co_return;
    // False has already been explained to the user by saveCompanions(), so the command ends
    // without a second message.
    const bool saved = co_await _window.saveCompanions();
    if (!saved || !self)
        co_return;
    // A restore replaces the file under the open connection: a change held
    // back by another program reading the book goes in before, or the
    // backups wait, as it would otherwise be written over the restored book.
    if (_window.saveOpenScreens() != 0) {
        _window.showMessage(WorkspaceNavigationController::changesNotSavedText());
        co_return;
    }
    std::shared_ptr<ProjectFileRepository> database = _services.session.repository<ProjectFileRepository>();
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    // May be null, since a library without backups answers none; the dialog takes a reference and
    // so needs this tested first.
    ProjectBackupService *backups = _services.library.backupService();
    if (!database || !dialogs || !backups)
        co_return;
    const std::optional<bool> restored = co_await dialogs->showBackupManager(database, *backups);
    if (!self || !restored.value_or(false))
        co_return;
    // The session still reflects the file from before the restore, so the library has to reload it
    // before the window can show the restored book.
    const WorkspaceLibraryResult result = co_await _services.library.refreshAfterRestore();
    if (!self)
        co_return;
    if (result.status == WorkspaceLibraryStatus::completed) {
        // Used in place of showLibraryResult() because the message for a restore is given
        // separately on the next line.
        _window.applyLibraryResult(result);
        _window.showMessage(QStringLiteral("Project restored from backup"));
    } else {
        _window.showTranslatedMessage(uiText(QStringLiteral("Project could not be refreshed: "))
                                     + result.error.value_or(QString()));
    }
}

} // namespace zembra
