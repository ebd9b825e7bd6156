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
#include "features/workspace/zembra_home_state.h"

#include <QPointer>

namespace zembra {

HomeWindowContext::HomeWindowContext(ZembraHomeState &state)
    : _state(state)
{
}

std::shared_ptr<ProjectFileRepository> HomeWindowContext::project() const
{
    return _state.services().projectSession().project();
}

std::vector<BookNode> HomeWindowContext::nodes() const
{
    return _state.services().projectSession().nodes();
}

std::optional<BookNode> HomeWindowContext::selectedNode() const
{
    return _state.services().projectSession().selectedNode();
}

void HomeWindowContext::openNode(qint64 nodeId)
{
    _state.run(_state.controllers().navigation().openNode(nodeId));
}

void HomeWindowContext::openPlanningItem(const PlanningItem &item)
{
    _state.showModeDirectly(PlanningModeController::modeIdFor(item.type), {.planningItemId = item.id});
}

void HomeWindowContext::showPlanningItemOnIdeaMap(const PlanningItem &item)
{
    switchMode(QStringLiteral("ideaMap"), {.planningItemId = item.id});
}

void HomeWindowContext::switchMode(const QString &modeId, const WorkspaceModeRequest &request)
{
    _state.run([](QPointer<ZembraHomeState> state, QString id, WorkspaceModeRequest jump) -> QCoro::Task<> {
        if (state)
            co_await state->switchMode(id, jump);
    }(&_state, modeId, request));
}

void HomeWindowContext::refreshNodes()
{
    // A store failure reaches the message bar as the other commands' do.
    _state.run([](QPointer<WorkspaceNavigationController> navigation) -> QCoro::Task<> {
        if (navigation)
            navigation->refreshNodes();
        co_return;
    }(&_state.controllers().navigation()));
}

void HomeWindowContext::refreshPlanning()
{
    _state.run([](QPointer<ProjectSessionController> session) -> QCoro::Task<> {
        if (session)
            session->refreshPlanningItems();
        co_return;
    }(&_state.services().projectSession()));
}

void HomeWindowContext::showMessage(const QString &text)
{
    _state.showMessage(text);
}

QCoro::Task<> HomeWindowContext::saveSection(bool showFeedback)
{
    return _state.controllers().navigation().saveCurrentNode(showFeedback);
}

QCoro::Task<bool> HomeWindowContext::confirmLeaveUnsaved()
{
    return _state.controllers().navigation().confirmLeaveUnsaved();
}

QCoro::Task<bool> HomeWindowContext::backupBeforeVersionDelete(std::function<QCoro::Task<bool>()> save)
{
    // Only a backup file actually made lets the deletion go on.
    try {
        const QString reason = QStringLiteral("before_version_delete");
        const WorkspaceLibraryResult made =
            co_await _state.services().projectLibrary().createBackup(std::move(save), reason);
        co_return made.status == WorkspaceLibraryStatus::completed && made.backup.has_value();
    } catch (...) {
        co_return false;
    }
}

void HomeWindowContext::showComments()
{
    _state.panes().showComments();
}

double HomeWindowContext::textScale() const
{
    return _state.controllers().display().textScale();
}

void HomeWindowContext::showMessage(const UiText &text)
{
    _state.showMessage(text);
}

AppLanguage HomeWindowContext::language() const
{
    return _state.inputs().language;
}

void HomeWindowContext::setLanguage(AppLanguage language)
{
    if (!_state.inputs().setLanguage)
        throw StateError(QStringLiteral("The interface language cannot be changed here"));
    _state.inputs().setLanguage(language);
}

AppThemeSettings HomeWindowContext::themeSettings() const
{
    return _state.inputs().themeSettings;
}

void HomeWindowContext::setThemeSettings(const AppThemeSettings &settings)
{
    if (!_state.inputs().setThemeSettings)
        throw StateError(QStringLiteral("The appearance cannot be changed here"));
    _state.inputs().setThemeSettings(settings);
}

bool HomeWindowContext::closing() const
{
    return _state.tornDown();
}

void HomeWindowContext::runCommand(QCoro::Task<> task)
{
    _state.run(std::move(task));
}

QCoro::Task<> HomeWindowContext::selectNode(qint64 nodeId, bool markSaved)
{
    return _state.controllers().navigation().selectNode(nodeId, markSaved);
}

void HomeWindowContext::applyNavigation(const WorkspaceNavigationResult &result)
{
    _state.controllers().navigation().applyNavigationResult(result);
}

void HomeWindowContext::createAutomaticBackup()
{
    _state.services().projectLibrary().createAutomaticBackup();
}

QCoro::Task<> HomeWindowContext::exportNode(StructureExportFormat format, BookNode node)
{
    // One item of the tree goes out through the same road as the book: its
    // check, its template and its destination.
    WorkspaceExportCommands &exports = _state.controllers().exportCommands();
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
        break;
    }
    co_await exports.exportPublication(ManuscriptExportFormat::pdf, node.title, node.id);
}

workspace_menus::MenuRules HomeWindowContext::menuRules() const
{
    return {_state.services().projectSession().hasProject(), _state.controllers().navigation().canSave()};
}

bool HomeWindowContext::showsLoader() const
{
    return _state.controllers().startup().loadingLibrary();
}

void HomeWindowContext::unhandledHostCommand(const QString &name)
{
    if (_state.environment().menuCommand)
        _state.environment().menuCommand(name);
}

QCoro::Task<> HomeWindowContext::openProjectPath(QString path)
{
    return _state.controllers().navigation().openProjectPath(std::move(path));
}

void HomeWindowContext::showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                                          const QString &successMessage)
{
    _state.controllers().navigation().showLibraryResult(result, failureMessage, successMessage);
}

void HomeWindowContext::saveOpenScreens()
{
    _state.saves().flushAll();
}

void HomeWindowContext::applyLibraryResult(const WorkspaceLibraryResult &result)
{
    _state.controllers().structure().setSearchText(QString());
    _state.controllers().navigation().applyNavigationResult(result.navigation.value_or(WorkspaceNavigationResult{}));
    // Jumps asked for in the previous book are void.
    emit projectReplaced();
    _state.controllers().navigation().dropStalePin();
    _state.controllers().startup().finishLoading(result.projects);
}

const std::vector<LibraryProject> &HomeWindowContext::recentProjects() const
{
    return _state.controllers().startup().recentProjects();
}

void HomeWindowContext::setRecentProjects(std::vector<LibraryProject> projects)
{
    _state.controllers().startup().setRecentProjects(std::move(projects));
}

void HomeWindowContext::showTranslatedMessage(const QString &text)
{
    _state.showMessage(UiText::verbatim(text));
}

// ---- the companions ----

QCoro::Task<bool> HomeWindowContext::saveCompanions()
{
    QPointer<ZembraHomeState> state(&_state);
    const bool saved = co_await _state.controllers().companions().saveCompanions();
    if (!saved && state)
        state->showMessage(QStringLiteral("Pinned section could not be saved"));
    co_return saved;
}

std::optional<qint64> HomeWindowContext::pinnedNodeId() const
{
    return _state.controllers().navigation().pinnedNodeId();
}

void HomeWindowContext::setPinnedNode(std::optional<qint64> nodeId)
{
    if (nodeId)
        _state.panes().setInspectorVisible(false);
    _state.controllers().navigation().setPinnedNode(nodeId);
}

CompanionEditorPreferences HomeWindowContext::editorPreferences() const
{
    return {_state.controllers().display().lineHeight(), _state.controllers().display().paragraphSpacing(), _state.controllers().display().textScale()};
}

void HomeWindowContext::setEditorTextScale(double value)
{
    _state.controllers().display().setTextScale(value);
}

void HomeWindowContext::reloadEditorFromSession()
{
    const ProjectSessionController &session = _state.services().projectSession();
    const std::optional<BookNode> node = session.selectedNode();
    const std::optional<NodeVersion> version = session.currentVersion();
    _state.services().editorController().load(node ? node->title : QString(), version ? version->content : QString());
}

void HomeWindowContext::showEditor()
{
    _state.showModeDirectly(EditorModeController::modeId());
}

void HomeWindowContext::reloadNodes()
{
    _state.controllers().navigation().refreshNodes();
}

void HomeWindowContext::showVersions()
{
    _state.panes().setInspectorVisible(true);
    _state.panes().setInspectorTab(EditorInspectorTab::versions);
}

} // namespace zembra
