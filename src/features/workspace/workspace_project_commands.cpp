#include "features/workspace/workspace_project_commands.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/store/project_database.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"
#include "features/editor/editor_controller.h"
#include "features/workspace/project_session_controller.h"
#include "features/workspace/workspace_dialogs.h"
#include "features/workspace/workspace_navigation_commands.h"
#include "features/workspace/workspace_prompts.h"
#include "features/workspace/zembra_home_state.h"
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
    QString initialTitle;
    QStringList starterTitles;
    WritingMood mood;
};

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

FileType WorkspaceProjectCommands::manuscriptFileType()
{
    return {QStringLiteral("Manuscript"),
            {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("docx")}};
}

WorkspaceProjectCommands::WorkspaceProjectCommands(ZembraHomeState &state) : _state(state) {}

std::optional<QString> WorkspaceProjectCommands::selectNewProjectPath(const QString &name)
{
    FilePanels *panels = _state.environment().filePanels;
    if (!panels)
        return std::nullopt;
    const std::optional<QString> path =
        panels->chooseFileToSave(uiText(QStringLiteral("New project")),
                                 ManuscriptExportService::safeFileName(name) + QStringLiteral(".zembra"),
                                 projectFileType());
    if (!path)
        return std::nullopt;
    return ManuscriptExportService::ensureProjectExtension(*path);
}

QCoro::Task<> WorkspaceProjectCommands::createProject(WelcomeOnboardingAction action)
{
    QPointer<ZembraHomeState> self(&_state);
    const NewProjectKind kind = kindOf(action);
    QStringList starters;
    for (const QString &title : kind.starterTitles)
        starters << uiText(title);
    const QString languageCode = AppLocalizations::current().isRussian() ? QStringLiteral("ru") : QStringLiteral("en");

    if (!co_await _state.confirmLeaveUnsaved() || !self)
        co_return;
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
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
    if (!self || !title || ecma::trim(*title).isEmpty())
        co_return;
    const std::optional<QString> path = selectNewProjectPath(*title);
    if (!path)
        co_return;
    const WorkspaceLibraryResult result =
        _state.projectLibrary().createProject(*path, languageCode, starters, *title, kind.mood);
    _state.handleProjectLibraryResult(result, QStringLiteral("Project could not be created"),
                                      QStringLiteral("Project created"));
}

QCoro::Task<> WorkspaceProjectCommands::openProjectFromDialog()
{
    QPointer<ZembraHomeState> self(&_state);
    if (!co_await _state.confirmLeaveUnsaved() || !self)
        co_return;
    FilePanels *panels = _state.environment().filePanels;
    if (!panels)
        co_return;
    const std::optional<QString> path =
        panels->chooseFileToOpen(uiText(QStringLiteral("Open project")), {projectFileType()});
    if (!path)
        co_return;
    co_await _state.openProjectPath(*path);
}

QCoro::Task<> WorkspaceProjectCommands::showDemoBookPicker()
{
    QPointer<ZembraHomeState> self(&_state);
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
    if (!dialogs)
        co_return;
    const std::vector<BundledDemoEntry> entries = bundledDemos(AppLocalizations::current().isRussian());
    const std::optional<BundledDemo> chosen = co_await dialogs->chooseDemoBook(entries);
    if (!self || !chosen)
        co_return;
    for (const BundledDemoEntry &entry : entries) {
        if (entry.demo == *chosen) {
            co_await openBundledDemo(entry);
            co_return;
        }
    }
}

QCoro::Task<> WorkspaceProjectCommands::openBundledDemo(BundledDemoEntry entry)
{
    QPointer<ZembraHomeState> self(&_state);
    if (!co_await _state.confirmLeaveUnsaved() || !self)
        co_return;
    const std::optional<QString> path = selectNewProjectPath(entry.suggestedName);
    if (!path)
        co_return;
    try {
        const QByteArray bytes = loadBundledAsset(entry.assetPath);
        const WorkspaceLibraryResult result = _state.projectLibrary().installBundledProject(bytes, *path);
        _state.handleProjectLibraryResult(result, QStringLiteral("Demo book could not be created"),
                                          QStringLiteral("Project opened"));
    } catch (...) {
        _state.showTranslatedMessage(uiText(QStringLiteral("Demo book could not be created: ")) + currentErrorText());
    }
}

QCoro::Task<> WorkspaceProjectCommands::openLibraryProject(LibraryProject project)
{
    QPointer<ZembraHomeState> self(&_state);
    if (!co_await _state.confirmLeaveUnsaved() || !self)
        co_return;
    co_await _state.openProjectPath(project.filePath);
}

QCoro::Task<std::vector<LibraryProject>> WorkspaceProjectCommands::forgetLibraryProject(LibraryProject project)
{
    try {
        std::vector<LibraryProject> projects = _state.projectLibrary().forgetProject(project);
        _state.setRecentProjects(projects);
        _state.showMessage(QStringLiteral("Book removed from recent"));
        co_return projects;
    } catch (...) {
        _state.showTranslatedMessage(uiText(QStringLiteral("Book could not be removed from recent: "))
                                     + currentErrorText());
        co_return _state.recentProjects();
    }
}

QCoro::Task<> WorkspaceProjectCommands::importManuscript()
{
    QPointer<ZembraHomeState> self(&_state);
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
    if (!dialogs)
        co_return;
    const std::optional<ManuscriptImportTarget> target =
        co_await dialogs->chooseImportTarget(bool(_state.projectSession().hasProject()));
    if (!self || !target)
        co_return;
    if (*target == ManuscriptImportTarget::currentProjectBranch) {
        if (importManuscriptSubtree)
            co_await importManuscriptSubtree();
        co_return;
    }
    if (!co_await _state.confirmLeaveUnsaved() || !self)
        co_return;
    FilePanels *panels = _state.environment().filePanels;
    if (!panels)
        co_return;
    const std::optional<QString> file =
        panels->chooseFileToOpen(uiText(QStringLiteral("Import manuscript")), {manuscriptFileType()});
    if (!file)
        co_return;
    ManuscriptDocument document;
    try {
        QFile input(*file);
        if (!input.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("The file could not be read."));
        document = ManuscriptExchange::importBytes(input.readAll(), QFileInfo(*file).fileName());
    } catch (...) {
        _state.showTranslatedMessage(uiText(QStringLiteral("Manuscript could not be imported: "))
                                     + currentErrorText());
        co_return;
    }
    const std::optional<QString> path = selectNewProjectPath(document.title);
    if (!path)
        co_return;
    const WorkspaceLibraryResult result = _state.projectLibrary().importManuscript(*path, document);
    _state.handleProjectLibraryResult(result, QStringLiteral("Project could not be created from manuscript"),
                                      QStringLiteral("Manuscript imported"));
}

QCoro::Task<> WorkspaceProjectCommands::backupProject(bool showFeedback)
{
    const QString reason = QStringLiteral("manual");
    co_await createProjectBackup(reason, showFeedback);
}

QCoro::Task<std::optional<ProjectBackup>> WorkspaceProjectCommands::createProjectBackup(QString reason,
                                                                                       bool showFeedback)
{
    QPointer<ZembraHomeState> self(&_state);
    AsyncDecision save = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        if (!self->editorController().isSaved())
            co_await self->saveCurrentNode(false);
        co_return self && self->editorController().isSaved();
    };
    const WorkspaceLibraryResult result = co_await _state.projectLibrary().createBackup(std::move(save), reason);
    if (!self)
        co_return std::nullopt;
    if (showFeedback) {
        switch (result.status) {
        case WorkspaceLibraryStatus::completed:
            if (result.backup)
                _state.showTranslatedMessage(uiText(QStringLiteral("Backup created: "))
                                             + QFileInfo(result.backup->path).fileName());
            break;
        case WorkspaceLibraryStatus::unavailable:
            _state.showMessage(QStringLiteral("Open a project first"));
            break;
        case WorkspaceLibraryStatus::saveFailed:
            _state.showMessage(QStringLiteral("Backup was not created because saving failed"));
            break;
        case WorkspaceLibraryStatus::failed:
            _state.showTranslatedMessage(uiText(QStringLiteral("Backup failed: ")) + result.error.value_or(QString()));
            break;
        case WorkspaceLibraryStatus::fileNotFound:
        case WorkspaceLibraryStatus::fileAlreadyExists: break;
        }
    }
    if (result.status == WorkspaceLibraryStatus::completed)
        co_return result.backup;
    co_return std::nullopt;
}

QCoro::Task<> WorkspaceProjectCommands::showTrash()
{
    QPointer<ZembraHomeState> self(&_state);
    std::shared_ptr<ProjectDatabase> database = _state.projectSession().database();
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
    if (!database || !dialogs)
        co_return;
    // Nothing is deleted for good without a backup to go back to.
    WorkspaceDialogs::BeforeDelete beforeDelete = [self, this]() -> QCoro::Task<> {
        std::optional<ProjectBackup> backup;
        const QString reason = QStringLiteral("before_permanent_delete");
        if (self)
            backup = co_await createProjectBackup(reason, false);
        if (!backup)
            throw StateError(QStringLiteral("Permanent deletion was cancelled because backup failed."));
    };
    const std::optional<bool> changed = co_await dialogs->showTrash(database, std::move(beforeDelete));
    if (!self || !changed.value_or(false))
        co_return;
    const std::optional<qint64> selectedBefore = _state.projectSession().selectedNodeId();
    _state.projectSession().refreshNodes();
    if (selectedBefore && !_state.projectSession().selectedNodeId()) {
        if (const std::optional<qint64> first = _state.navigationCommands().firstNodeId())
            co_await _state.selectNode(*first, true);
    }
    if (self)
        _state.redrawWindow();
}

QCoro::Task<> WorkspaceProjectCommands::showBackupManager()
{
    QPointer<ZembraHomeState> self(&_state);
    if (!_state.projectSession().hasProject())
        co_return;
    co_await _state.saveCurrentNode(false);
    if (!self)
        co_return;
    std::shared_ptr<ProjectDatabase> database = _state.projectSession().database();
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
    ProjectBackupService *backups = _state.projectLibrary().backupService();
    if (!database || !dialogs || !backups)
        co_return;
    const std::optional<bool> restored = co_await dialogs->showBackupManager(database, *backups);
    if (!self || !restored.value_or(false))
        co_return;
    const WorkspaceLibraryResult result = co_await _state.projectLibrary().refreshAfterRestore();
    if (!self)
        co_return;
    if (result.status == WorkspaceLibraryStatus::completed) {
        _state.applyProjectLibraryState(result);
        _state.showMessage(QStringLiteral("Project restored from backup"));
    } else {
        _state.showTranslatedMessage(uiText(QStringLiteral("Project could not be refreshed: "))
                                     + result.error.value_or(QString()));
    }
}

} // namespace zembra
