/*
 * Gives the window's commands and screens one place to reach the rest of the window. Calls are
 * passed to the host, the services, the controllers, the panes or the save registry, and this
 * object keeps references to them, not copies. Work started from a plain method is wrapped in a
 * task and given to the host to run, while methods that return a task leave the awaiting to their
 * caller. The longer methods put several of these parts in a fixed order, above all when one book
 * replaces another.
 */
#include "features/workspace/home_window_context.h"

#include "data/exchange/manuscript_export_service.h"
#include "data/util/errors.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_mode_controller.h"
#include "features/planning/planning_mode_controller.h"
#include "features/editor/editor_display_preferences.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_startup.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_panes.h"
#include "session/workspace_save_registry.h"

#include <QPointer>

namespace zembra {

// Stores the references and calls nothing on them, so the five objects have to outlive this one.
HomeWindowContext::HomeWindowContext(HomeWindowHost &host, WorkspaceServices &services,
                                     WorkspaceControllers &controllers, WorkspacePanes &panes,
                                     WorkspaceSaveRegistry &saves)
    : _host(host)
    , _services(services)
    , _controllers(controllers)
    , _panes(panes)
    , _saves(saves)
{
}

std::shared_ptr<ProjectFileRepository> HomeWindowContext::project() const
{
    // Null when no book is open.
    return _services.projectSession().project();
}

std::vector<BookNode> HomeWindowContext::nodes() const
{
    return _services.projectSession().nodes();
}

std::optional<BookNode> HomeWindowContext::selectedNode() const
{
    return _services.projectSession().selectedNode();
}

void HomeWindowContext::openNode(qint64 nodeId)
{
    _host.run(_controllers.navigation().openNode(nodeId));
}

void HomeWindowContext::openPlanningItem(const PlanningItem &item)
{
    // The item's type picks the mode and its id travels in the request. This asks the host to show
    // the mode directly, whereas the idea map below goes through switchMode and its awaited
    // answer.
    _host.showModeDirectly(PlanningModeController::modeIdFor(item.type), {.planningItemId = item.id});
}

void HomeWindowContext::showPlanningItemOnIdeaMap(const PlanningItem &item)
{
    switchMode(QStringLiteral("ideaMap"), {.planningItemId = item.id});
}

void HomeWindowContext::switchMode(const QString &modeId, const WorkspaceModeRequest &request)
{
    // The host runs tasks without a result, but switching yields a bool. The small coroutine
    // awaits the switch and drops the answer, so a caller of this method does not learn whether
    // the mode changed. The task is moved in as a parameter and so lives in the coroutine's frame.
    _host.run([](QCoro::Task<bool> switching) -> QCoro::Task<> { co_await std::move(switching); }(
        _host.switchMode(modeId, request)));
}

void HomeWindowContext::refreshNodes()
{
    // A store failure reaches the message bar as the other commands' do.
    _host.run([](QPointer<WorkspaceNavigationController> navigation) -> QCoro::Task<> {
        // The navigation can be destroyed before the task gets here, hence the guarded pointer and
        // this test.
        if (navigation)
            navigation->refreshNodes();
        // Makes the lambda a coroutine although it awaits nothing. An exception from the refresh
        // is then kept in the task for the host instead of being thrown at the caller of
        // refreshNodes.
        co_return;
    }(&_controllers.navigation()));
}

void HomeWindowContext::refreshPlanning()
{
    // Built like refreshNodes: a coroutine without a wait, so that an exception ends up in the
    // task given to the host.
    _host.run([](QPointer<ProjectSessionController> session) -> QCoro::Task<> {
        if (session)
            session->refreshPlanningItems();
        co_return;
    }(&_services.projectSession()));
}

void HomeWindowContext::showMessage(const QString &text)
{
    _host.showMessage(text);
}

QCoro::Task<> HomeWindowContext::saveSection(bool showFeedback)
{
    // Nothing is awaited here; the caller receives the navigation's task and has to await it to
    // know that the save is done.
    return _controllers.navigation().saveCurrentNode(showFeedback);
}

QCoro::Task<bool> HomeWindowContext::confirmLeaveUnsaved()
{
    return _controllers.navigation().confirmLeaveUnsaved();
}

QCoro::Task<bool> HomeWindowContext::confirmLeaveBook()
{
    return _controllers.navigation().confirmLeaveBook();
}

QCoro::Task<bool> HomeWindowContext::backupBeforeVersionDelete(std::function<QCoro::Task<bool>()> save)
{
    // Only a backup file actually made lets the deletion go on.
    try {
        const QString reason = QStringLiteral("before_version_delete");
        const WorkspaceLibraryResult made =
            co_await _services.projectLibrary().createBackup(std::move(save), reason);
        // Both conditions count: a completed status without a backup still answers false, and so
        // does a backup under another status.
        co_return made.status == WorkspaceLibraryStatus::completed && made.backup.has_value();
    } catch (...) {
        // Whatever is thrown, by the save or by the backup, becomes a plain no, so the caller
        // needs no error handling of its own to hold back the deletion.
        co_return false;
    }
}

void HomeWindowContext::showComments()
{
    _panes.showComments();
}

double HomeWindowContext::textScale() const
{
    return _controllers.display().textScale();
}

void HomeWindowContext::showLastingText(const QString &text)
{
    // Wraps the text just as clearLastingText does, so the same string passed to both gives the
    // host a UiText made in the same way.
    _host.showLastingMessage(UiText(text));
}

void HomeWindowContext::clearLastingText(const QString &text)
{
    _host.clearLastingMessage(UiText(text));
}

void HomeWindowContext::showMessage(const UiText &text)
{
    _host.showMessage(text);
}

void HomeWindowContext::showLastingMessage(const UiText &text)
{
    _host.showLastingMessage(text);
}

void HomeWindowContext::clearLastingMessage(const UiText &text)
{
    _host.clearLastingMessage(text);
}

AppLanguage HomeWindowContext::language() const
{
    return _host.language();
}

void HomeWindowContext::setLanguage(AppLanguage language)
{
    _host.setLanguage(language);
}

AppThemeSettings HomeWindowContext::themeSettings() const
{
    return _host.themeSettings();
}

void HomeWindowContext::setThemeSettings(const AppThemeSettings &settings)
{
    _host.setThemeSettings(settings);
}

bool HomeWindowContext::closing() const
{
    return _host.tornDown();
}

void HomeWindowContext::runCommand(QCoro::Task<> task)
{
    _host.run(std::move(task));
}

QCoro::Task<> HomeWindowContext::selectNode(qint64 nodeId, bool markSaved)
{
    return _controllers.navigation().selectNode(nodeId, markSaved);
}

void HomeWindowContext::applyNavigation(const WorkspaceNavigationResult &result)
{
    _controllers.navigation().applyNavigationResult(result);
}

void HomeWindowContext::focusSectionText()
{
    _host.focusSectionText();
}

void HomeWindowContext::createAutomaticBackup()
{
    _services.projectLibrary().createAutomaticBackup();
}

// The node is taken by value because the coroutine may be suspended during an export; its copy
// keeps the title and the id alive until then.
QCoro::Task<> HomeWindowContext::exportNode(StructureExportFormat format, BookNode node)
{
    // One item of the tree goes out through the same road as the book: its
    // check, its template and its destination.
    WorkspaceExportCommands &exports = _controllers.exportCommands();
    // The two text formats share exportProject, where true asks for Markdown and false for plain
    // text. For a node 12 titled Prologue, markdown becomes exportProject(true, Prologue, 12) and
    // docx becomes exportPublication with docx, the same title and 12.
    switch (format) {
    case StructureExportFormat::markdown:
        co_await exports.exportProject(true, node.title, node.id);
        co_return;
    case StructureExportFormat::plainText:
        co_await exports.exportProject(false, node.title, node.id);
        co_return;
    case StructureExportFormat::docx:
        co_await exports.exportPublication(ManuscriptExportFormat::docx, node.title, node.id);
        co_return;
    case StructureExportFormat::epub:
        co_await exports.exportPublication(ManuscriptExportFormat::epub, node.title, node.id);
        co_return;
    case StructureExportFormat::pdf:
        // Leaves the switch for the PDF export below it, so that the function does not end without
        // an export after the switch. A format added to the enum without a case here would also
        // come out as PDF.
        break;
    }
    co_await exports.exportPublication(ManuscriptExportFormat::pdf, node.title, node.id);
}

workspace_menus::MenuRules HomeWindowContext::menuRules() const
{
    // Filled by position: first whether a book is open, then whether there is something that can
    // be saved.
    return {_services.projectSession().hasProject(), _controllers.navigation().canSave()};
}

bool HomeWindowContext::showsLoader() const
{
    return _controllers.startup().loadingLibrary();
}

void HomeWindowContext::unhandledHostCommand(const QString &name)
{
    _host.runHostMenuCommand(name);
}

QCoro::Task<> HomeWindowContext::openProjectPath(QString path)
{
    return _controllers.navigation().openProjectPath(std::move(path));
}

void HomeWindowContext::showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                                          const QString &successMessage)
{
    _controllers.navigation().showLibraryResult(result, failureMessage, successMessage);
}

int HomeWindowContext::saveOpenScreens()
{
    return _saves.flushAll();
}

bool HomeWindowContext::keepWordsInRecoveryCopy()
{
    return _host.keepWordsInRecoveryCopy();
}

// Brings the window over to the book in the result. The order matters: the navigation is applied
// before projectReplaced is emitted, so listeners run after the change, and the focus moves last,
// when loading has been finished.
void HomeWindowContext::applyLibraryResult(const WorkspaceLibraryResult &result)
{
    _controllers.structure().setSearchText(QString());
    // A result without navigation is not skipped: an empty navigation result is applied in its
    // place.
    _controllers.navigation().applyNavigationResult(result.navigation.value_or(WorkspaceNavigationResult{}));
    // Jumps asked for in the previous book are void.
    emit projectReplaced();
    _controllers.navigation().dropStalePin();
    _controllers.startup().finishLoading(result.projects);
    // A book made or opened shows its section to write in: the keys go
    // there, wherever they were (a rail button, a row of the previous book).
    _host.focusSectionText();
}

const std::vector<LibraryProject> &HomeWindowContext::recentProjects() const
{
    return _controllers.startup().recentProjects();
}

void HomeWindowContext::setRecentProjects(std::vector<LibraryProject> projects)
{
    _controllers.startup().setRecentProjects(std::move(projects));
}

void HomeWindowContext::showTranslatedMessage(const QString &text)
{
    // The text is already in the user's language, so it is marked verbatim, unlike the messages
    // passed to showMessage.
    _host.showMessage(UiText::verbatim(text));
}

// ---- the companions ----

QCoro::Task<bool> HomeWindowContext::saveCompanions()
{
    // The navigation lives as long as the window.
    QPointer<WorkspaceNavigationController> window(&_controllers.navigation());
    // The window may close during this wait. The guarded pointer was taken before it, and the host
    // is touched afterwards only if the navigation still exists. The answer is returned in either
    // case, so a caller can stop on false.
    const bool saved = co_await _controllers.companions().saveCompanions();
    if (!saved && window)
        _host.showMessage(QStringLiteral("Pinned section could not be saved"));
    co_return saved;
}

std::optional<qint64> HomeWindowContext::pinnedNodeId() const
{
    return _controllers.navigation().pinnedNodeId();
}

void HomeWindowContext::setPinnedNode(std::optional<qint64> nodeId)
{
    // Pinning a section hides the inspector first. Unpinning, with an empty id, leaves the
    // inspector as it is and does not bring it back.
    if (nodeId)
        _panes.setInspectorVisible(false);
    _controllers.navigation().setPinnedNode(nodeId);
}

CompanionEditorPreferences HomeWindowContext::editorPreferences() const
{
    // Filled by position, in the order line height, paragraph spacing, text scale.
    return {_controllers.display().lineHeight(), _controllers.display().paragraphSpacing(), _controllers.display().textScale()};
}

void HomeWindowContext::setEditorTextScale(double value)
{
    _controllers.display().setTextScale(value);
}

// Loads the editor afresh from what the session holds, the title from the selected node and the
// text from the current version. Without a selection or a version the missing part is loaded as an
// empty string, so nothing of the previous section stays on screen.
void HomeWindowContext::reloadEditorFromSession()
{
    const ProjectSessionController &session = _services.projectSession();
    const std::optional<BookNode> node = session.selectedNode();
    const std::optional<NodeVersion> version = session.currentVersion();
    _services.editorController().load(node ? node->title : QString(), version ? version->content : QString());
}

void HomeWindowContext::showEditor()
{
    // Shown to write in (a section opened from a board, an idea map or an
    // issue of the check): the keys go into its text.
    _host.showModeDirectly(EditorModeController::modeId());
    _host.focusSectionText();
}

void HomeWindowContext::reloadNodes()
{
    // Called directly, unlike in refreshNodes: the tree is up to date on return, and an exception
    // reaches the caller, who can then react to it.
    _controllers.navigation().refreshNodes();
}

void HomeWindowContext::showVersions()
{
    // The inspector may be hidden, for instance by setPinnedNode, so it is shown as well as
    // switched to the versions tab.
    _panes.setInspectorVisible(true);
    _panes.setInspectorTab(EditorInspectorTab::versions);
}

} // namespace zembra
