#include "features/workspace/workspace_export_commands.h"

#include "data/store/repositories/project_manuscript_repository.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/proofreading_commands.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_dialogs.h"
#include "features/editor/editor_mode_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home_state.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace zembra {

namespace {

// The export's question for its destination, asked only while the window's
// state exists. A coroutine of its own, with its inputs as values: the export
// keeps the callback that starts it only as long as it likes.
QCoro::Task<std::optional<QString>> chooseDestination(AwaitGuard<ZembraHomeState> state,
                                                      WorkspaceExportCommands *commands, QString suggested,
                                                      FileType type)
{
    if (!state)
        co_return std::nullopt;
    std::optional<QString> destination = co_await commands->selectExportDestination(suggested, type);
    co_return destination;
}

} // namespace

WorkspaceExportCommands::WorkspaceExportCommands(ZembraHomeState &state) : _state(state) {}

FileType WorkspaceExportCommands::fileTypeFor(ManuscriptExportFormat format)
{
    switch (format) {
    case ManuscriptExportFormat::docx: return {QStringLiteral("Word document"), {QStringLiteral("docx")}};
    case ManuscriptExportFormat::epub: return {QStringLiteral("EPUB book"), {QStringLiteral("epub")}};
    case ManuscriptExportFormat::pdf: break;
    }
    return {QStringLiteral("PDF document"), {QStringLiteral("pdf")}};
}

FileType WorkspaceExportCommands::textFileType(bool markdown)
{
    return markdown ? FileType{QStringLiteral("Markdown"), {QStringLiteral("md")}}
                    : FileType{QStringLiteral("Text"), {QStringLiteral("txt")}};
}

ManuscriptExportCommands::Review WorkspaceExportCommands::reviewStep(bool beforeExport)
{
    const AwaitGuard self(&_state);
    return [self, this, beforeExport](ManuscriptCheckReport report) {
        return [](AwaitGuard<ZembraHomeState> state, WorkspaceExportCommands *commands, ManuscriptCheckReport checked,
                  bool exporting) -> QCoro::Task<ManuscriptReviewDecision> {
            if (!state)
                co_return ManuscriptReviewDecision::stop();
            const ManuscriptReviewDecision decision = co_await commands->reviewManuscript(std::move(checked), exporting);
            co_return decision;
        }(self, this, std::move(report), beforeExport);
    };
}

QCoro::Task<std::optional<QString>> WorkspaceExportCommands::selectExportDestination(QString suggestedName,
                                                                                    FileType type)
{
    FilePanels *panels = _state.environment().filePanels;
    if (!panels)
        co_return std::nullopt;
    co_return panels->chooseFileToSave(uiText(QStringLiteral("Export")), suggestedName, type);
}

QCoro::Task<ManuscriptReviewDecision> WorkspaceExportCommands::reviewManuscript(ManuscriptCheckReport report,
                                                                                bool beforeExport)
{
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
    if (!dialogs)
        co_return ManuscriptReviewDecision::stop();
    const AwaitGuard self(&_state);
    const std::optional<ManuscriptCheckResult> answer = co_await dialogs->reviewManuscript(std::move(report),
                                                                                         beforeExport);
    if (!self || !answer)
        co_return ManuscriptReviewDecision::stop();
    if (answer->nodeId) {
        _pendingManuscriptIssue = answer->issue;
        _pendingIssueSuggestion = answer->suggestion;
        co_return ManuscriptReviewDecision{false, answer->nodeId};
    }
    co_return answer->proceed ? ManuscriptReviewDecision::goOn() : ManuscriptReviewDecision::stop();
}

QCoro::Task<> WorkspaceExportCommands::exportProject(bool markdown, std::optional<QString> exportTitle,
                                                     std::optional<qint64> rootNodeId)
{
    const AwaitGuard self(&_state);
    const FileType type = textFileType(markdown);
    ManuscriptExportCommands::ChooseDestination destination =
        [self, this, type](QString suggested) { return chooseDestination(self, this, std::move(suggested), type); };
    // Every argument of an awaited call is named: a temporary one is not
    // destroyed reliably by every compiler.
    ManuscriptExportCommands::Review review = reviewStep(true);
    const ManuscriptExportResult result = co_await _state.services().manuscriptExportCommands().exportText(
        markdown, exportTitle, rootNodeId, std::move(review), std::move(destination));
    if (!self)
        co_return;
    SuccessMessage success = [](const QString &path) { return uiText(QStringLiteral("Exported to ")) + path; };
    co_await handleManuscriptExportResultAsync(result, std::move(success));
}

QCoro::Task<> WorkspaceExportCommands::exportPublication(ManuscriptExportFormat format,
                                                         std::optional<QString> exportTitle,
                                                         std::optional<qint64> rootNodeId)
{
    const AwaitGuard self(&_state);
    const FileType type = fileTypeFor(format);
    ManuscriptExportCommands::ChooseTemplate chooseTemplate =
        [self](ManuscriptExportFormat chosen) {
        return [](AwaitGuard<ZembraHomeState> state,
                  ManuscriptExportFormat exported) -> QCoro::Task<std::optional<ManuscriptTemplate>> {
            if (!state || !state->environment().dialogs)
                co_return std::nullopt;
            std::optional<ManuscriptTemplate> chosenTemplate =
                co_await state->environment().dialogs->chooseExportTemplate(exported);
            co_return chosenTemplate;
        }(self, chosen);
    };
    ManuscriptExportCommands::ChooseDestination destination =
        [self, this, type](QString suggested) { return chooseDestination(self, this, std::move(suggested), type); };
    ManuscriptExportCommands::Review review = reviewStep(true);
    const ManuscriptExportResult result = co_await _state.services().manuscriptExportCommands().exportPublication(
        format, exportTitle, rootNodeId, std::move(review), std::move(chooseTemplate), std::move(destination));
    if (!self)
        co_return;
    const QString formatName = enumName(format).toUpper();
    SuccessMessage success = [formatName](const QString &path) {
        return formatName + uiText(QStringLiteral(" exported to ")) + path;
    };
    co_await handleManuscriptExportResultAsync(result, std::move(success));
}

QCoro::Task<bool> WorkspaceExportCommands::showManuscriptCheck(bool beforeExport, std::optional<qint64> rootNodeId,
                                                               bool saveFirst)
{
    const AwaitGuard self(&_state);
    ManuscriptExportCommands::Review review = reviewStep(beforeExport);
    const ManuscriptExportResult result =
        co_await _state.services().manuscriptExportCommands().check(std::move(review), rootNodeId, saveFirst);
    if (!self)
        co_return false;
    SuccessMessage none;
    co_await handleManuscriptExportResultAsync(result, std::move(none));
    co_return result.status == ManuscriptExportStatus::checked;
}

void WorkspaceExportCommands::handleManuscriptExportResult(const ManuscriptExportResult &result,
                                                           SuccessMessage successMessage)
{
    QCoro::Task<> task = handleManuscriptExportResultAsync(result, std::move(successMessage));
    _state.run(std::move(task));
}

QCoro::Task<> WorkspaceExportCommands::handleManuscriptExportResultAsync(ManuscriptExportResult result,
                                                                         SuccessMessage successMessage)
{
    const AwaitGuard self(&_state);
    switch (result.status) {
    case ManuscriptExportStatus::completed:
        // Already translated: the path must not go through the lookup.
        if (result.path && successMessage)
            _state.showMessage(UiText::verbatim(successMessage(*result.path)));
        break;
    case ManuscriptExportStatus::cancelled:
    case ManuscriptExportStatus::checked: break;
    case ManuscriptExportStatus::openIssue:
        if (result.nodeId) {
            co_await _state.controllers().navigation().selectNode(*result.nodeId, true);
            if (self)
                openPendingManuscriptIssue();
        }
        break;
    case ManuscriptExportStatus::unavailable:
        _state.showMessage(QStringLiteral("Open or create a project first"));
        break;
    case ManuscriptExportStatus::saveFailed:
        _state.showMessage(QStringLiteral("Export was cancelled because the chapter was not saved"));
        break;
    case ManuscriptExportStatus::stale:
        _state.showMessage(QStringLiteral("The open project changed; start the export again"));
        break;
    case ManuscriptExportStatus::failed:
        _state.showMessage(UiText::verbatim(uiText(QStringLiteral("Export failed: ")) + result.error.value_or(QString())));
        break;
    }
}

void WorkspaceExportCommands::openPendingManuscriptIssue()
{
    const std::optional<ManuscriptIssue> issue = std::exchange(_pendingManuscriptIssue, std::nullopt);
    const std::optional<QString> suggestion = std::exchange(_pendingIssueSuggestion, std::nullopt);
    if (!issue || !issue->nodeId || _state.services().projectSession().selectedNodeId() != issue->nodeId)
        return;

    EditorTextModel &content = _state.services().editorController().contentController();
    const QString text = content.text();
    const bool inRange = issue->offset && issue->length && *issue->offset >= 0 && *issue->length >= 0
                         && *issue->offset + *issue->length <= text.size();
    const bool sameVersion = issue->versionId && issue->versionId == _state.services().projectSession().currentVersionId();
    if (!inRange || !sameVersion
        || (issue->matchedText && text.mid(*issue->offset, *issue->length) != *issue->matchedText)) {
        _state.showMessage(QStringLiteral("The text changed; run the manuscript check again"));
        return;
    }

    _state.showModeDirectly(EditorModeController::modeId());
    if (!suggestion) {
        content.setSelection({int(*issue->offset), int(*issue->offset + *issue->length)});
        return;
    }
    const ProofreadingApplyResult applied = ProofreadingCommands::applySuggestion(
        text, _state.services().projectSession().currentVersionId(), _state.services().projectSession().currentVersionLocked(), *issue, *suggestion);
    switch (applied.status) {
    case ProofreadingApplyStatus::locked: _state.showMessage(QStringLiteral("This version is locked")); break;
    case ProofreadingApplyStatus::stale:
        _state.showMessage(QStringLiteral("The text changed; run the manuscript check again"));
        break;
    case ProofreadingApplyStatus::markup:
        _state.showMessage(QStringLiteral("The suggestion would change the formatting; it was not applied"));
        break;
    case ProofreadingApplyStatus::applied:
        content.setValue(applied.content.value_or(text),
                         {int(applied.selectionStart.value_or(0)), int(applied.selectionEnd.value_or(0))});
        _state.showMessage(QStringLiteral("Suggestion applied"));
        break;
    }
}

QCoro::Task<> WorkspaceExportCommands::showPreview(std::optional<qint64> rootNodeId)
{
    const AwaitGuard self(&_state);
    if (!_state.services().projectSession().hasProject())
        co_return;
    if (!_state.services().editorController().isSaved()) {
        co_await _state.controllers().navigation().saveCurrentNode(false);
        if (!self || !_state.services().editorController().isSaved())
            co_return;
    }
    WorkspaceDialogs *dialogs = _state.environment().dialogs;
    std::shared_ptr<ProjectManuscriptRepository> database =
        _state.services().projectSession().repository<ProjectManuscriptRepository>();
    if (!dialogs || !database)
        co_return;
    // The preview belongs to this project and, for one item, to that item
    // still being in the book.
    const std::weak_ptr<ProjectManuscriptRepository> shown = database;
    std::function<bool()> isCurrent = [self, shown, rootNodeId]() {
        if (!self || !self->services().projectSession().isCurrentProject(shown.lock()))
            return false;
        return !rootNodeId || self->services().projectSession().findNode(*rootNodeId) != nullptr;
    };
    co_await dialogs->showPreview(std::move(database), rootNodeId, std::move(isCurrent));
}

} // namespace zembra
