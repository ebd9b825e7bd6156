#include "features/workspace/home_window_context.h"

#include "data/exchange/manuscript_export_service.h"
#include "data/util/errors.h"
#include "features/editor/editor_mode_controller.h"
#include "features/planning/planning_mode_controller.h"
#include "features/workspace/workspace_export_commands.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home_state.h"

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
    _state.run(_state.navigation().openNode(nodeId));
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
    _state.run([](ZembraHomeState &state, QString id, WorkspaceModeRequest jump) -> QCoro::Task<> {
        co_await state.switchMode(id, jump);
    }(_state, modeId, request));
}

void HomeWindowContext::refreshNodes()
{
    // A store failure reaches the message bar as the other commands' do.
    _state.run([](WorkspaceNavigationController &navigation) -> QCoro::Task<> {
        navigation.refreshNodes();
        co_return;
    }(_state.navigation()));
}

void HomeWindowContext::refreshPlanning()
{
    _state.run([](ProjectSessionController &session) -> QCoro::Task<> {
        session.refreshPlanningItems();
        co_return;
    }(_state.services().projectSession()));
}

void HomeWindowContext::showMessage(const QString &text)
{
    _state.showMessage(text);
}

QCoro::Task<> HomeWindowContext::saveSection(bool showFeedback)
{
    return _state.navigation().saveCurrentNode(showFeedback);
}

QCoro::Task<bool> HomeWindowContext::confirmLeaveUnsaved()
{
    return _state.navigation().confirmLeaveUnsaved();
}

QCoro::Task<bool> HomeWindowContext::backupBeforeVersionDelete(std::function<QCoro::Task<bool>()> save)
{
    // Only a backup file actually made lets the deletion go on.
    try {
        const WorkspaceLibraryResult made = co_await _state.services().projectLibrary().createBackup(
            std::move(save), QStringLiteral("before_version_delete"));
        co_return made.status == WorkspaceLibraryStatus::completed && made.backup.has_value();
    } catch (...) {
        co_return false;
    }
}

void HomeWindowContext::showComments()
{
    _state.showCommentsPane();
}

double HomeWindowContext::textScale() const
{
    return _state.editorTextScale();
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
    return _state.navigation().selectNode(nodeId, markSaved);
}

void HomeWindowContext::applyNavigation(const WorkspaceNavigationResult &result)
{
    _state.navigation().applyNavigationResult(result);
}

void HomeWindowContext::createAutomaticBackup()
{
    _state.services().projectLibrary().createAutomaticBackup();
}

QCoro::Task<> HomeWindowContext::exportNode(StructureExportFormat format, BookNode node)
{
    // One item of the tree goes out through the same road as the book: its
    // check, its template and its destination.
    WorkspaceExportCommands &exports = _state.exportCommands();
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
    return _state.menuRules();
}

bool HomeWindowContext::showsLoader() const
{
    return _state.loadingLibrary();
}

void HomeWindowContext::unhandledHostCommand(const QString &name)
{
    if (_state.environment().menuCommand)
        _state.environment().menuCommand(name);
}

QCoro::Task<> HomeWindowContext::openProjectPath(QString path)
{
    return _state.navigation().openProjectPath(std::move(path));
}

void HomeWindowContext::showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                                          const QString &successMessage)
{
    _state.navigation().showLibraryResult(result, failureMessage, successMessage);
}

void HomeWindowContext::applyLibraryResult(const WorkspaceLibraryResult &result)
{
    _state.applyProjectLibraryState(result);
}

const std::vector<LibraryProject> &HomeWindowContext::recentProjects() const
{
    return _state.recentProjects();
}

void HomeWindowContext::setRecentProjects(std::vector<LibraryProject> projects)
{
    _state.setRecentProjects(std::move(projects));
}

void HomeWindowContext::showTranslatedMessage(const QString &text)
{
    _state.showTranslatedMessage(text);
}

void HomeWindowContext::showEditor()
{
    _state.showModeDirectly(EditorModeController::modeId());
}

} // namespace zembra
