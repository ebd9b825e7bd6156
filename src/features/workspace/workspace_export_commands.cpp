/*
 * Offers the export, manuscript check and preview commands and turns their outcome into messages
 * or a jump to a place in the text. An export or check hands the export service callbacks for its
 * questions, awaits the result and passes it to one common handler. When the user picks an issue
 * during the review, the issue is kept in two pending members until the result comes back; its
 * section is then selected and the issue opened there. Since this object may go away during any
 * await, an AwaitGuard is taken before it and tested before members are used again.
 */
#include "features/workspace/workspace_export_commands.h"

#include "data/store/repositories/project_manuscript_repository.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/proofreading_commands.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_dialogs.h"
#include "features/workspace/workspace_menus.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace zembra {

namespace {

// The export's question for its destination, asked only while the commands
// exist. A coroutine of its own, with its inputs as values: the export
// keeps the callback that starts it only as long as it likes.
QCoro::Task<std::optional<QString>> chooseDestination(AwaitGuard<WorkspaceExportCommands> state,
                                                      WorkspaceExportCommands *commands, QString suggested,
                                                      FileType type)
{
    if (!state)
        co_return std::nullopt;
    std::optional<QString> destination = co_await commands->selectExportDestination(suggested, type);
    co_return destination;
}

} // namespace

// Keeps a reference to the window, which must therefore outlive this object. The commands exist
// only after registerCommands, which also sets the registry that updateCommands uses.
WorkspaceExportCommands::WorkspaceExportCommands(Services services, Prompts prompts, ExportWindow &window,
                                                 QObject *parent)
    : QObject(parent)
    , _services(services)
    , _prompts(prompts)
    , _window(window)
{
}

// Meant to be called once: each call would connect the session's signal again. The registry is
// kept by address and must live as long as the session can report changes to this object.
void WorkspaceExportCommands::registerCommands(CommandRegistry &commands)
{
    using A = WorkspaceMenuAction;
    _commands = &commands;
    // Wraps a function that makes a task into a command handler. The task is made when the command
    // is triggered, not at registration, so each trigger starts a fresh one.
    const auto task = [this](auto make) { return [this, make]() { _window.runCommand(make()); }; };
    workspace_menus::add(commands, A::exportMarkdown, task([this] { return exportProject(true); }));
    workspace_menus::add(commands, A::exportText, task([this] { return exportProject(false); }));
    const std::pair<A, ManuscriptExportFormat> publications[] = {{A::exportDocx, ManuscriptExportFormat::docx},
                                                                 {A::exportEpub, ManuscriptExportFormat::epub},
                                                                 {A::exportPdf, ManuscriptExportFormat::pdf}};
    // Each command holds its own copy of the format, as the array is gone once registration ends.
    for (const auto &[action, format] : publications)
        workspace_menus::add(commands, action, task([this, format = format] { return exportPublication(format); }));
    commands.add(QString::fromLatin1(command_ids::showManuscriptCheck), QString::fromUtf8(uiKey("Check manuscript")),
                 task([this]() -> QCoro::Task<> {
                     // The check answers a bool while a command wants a task without a value,
                     // hence this wrapper. The inner lambda takes the object as a parameter
                     // because parameters are kept in the coroutine's frame; a capture would live
                     // in the lambda object, which is gone after the call.
                     return [](WorkspaceExportCommands *self) -> QCoro::Task<> {
                         co_await self->showManuscriptCheck();
                     }(this);
                 }));
    commands.add(QString::fromLatin1(command_ids::showFullBookPreview), QString::fromUtf8(uiKey("Full book preview")),
                 task([this] { return showFullBookPreview(); }));
    // Connected after the registry is stored, since updateCommands uses it. The direct call that
    // follows sets the first state, which no signal would report.
    connect(&_services.session, &ProjectSessionController::changed, this, &WorkspaceExportCommands::updateCommands);
    updateCommands();
}

// These commands follow one condition, an open project. A new command that needs a project has to
// be added to this list too, or it stays as it was registered.
void WorkspaceExportCommands::updateCommands()
{
    const bool open = _services.session.hasProject();
    for (const char *id : {command_ids::exportMarkdown, command_ids::exportText, command_ids::exportDocx,
                           command_ids::exportEpub, command_ids::exportPdf, command_ids::showManuscriptCheck,
                           command_ids::showFullBookPreview})
        _commands->setEnabled(QString::fromLatin1(id), open);
}

FileType WorkspaceExportCommands::fileTypeFor(ManuscriptExportFormat format)
{
    switch (format) {
    case ManuscriptExportFormat::docx: return {QStringLiteral("Word document"), {QStringLiteral("docx")}};
    case ManuscriptExportFormat::epub: return {QStringLiteral("EPUB book"), {QStringLiteral("epub")}};
    case ManuscriptExportFormat::pdf: break;
    }
    // PDF leaves the switch to end here, so that the function returns a value on every path, even
    // for a format the switch does not list.
    return {QStringLiteral("PDF document"), {QStringLiteral("pdf")}};
}

FileType WorkspaceExportCommands::textFileType(bool markdown)
{
    return markdown ? FileType{QStringLiteral("Markdown"), {QStringLiteral("md")}}
                    : FileType{QStringLiteral("Text"), {QStringLiteral("txt")}};
}

// Makes the callback through which the export service asks for a review. It may be called after
// this object is gone: the guard is tested before the plain pointer is used, and a lost object
// answers stop. The inner coroutine takes its inputs as parameters, so it does not depend on the
// callback staying alive.
ManuscriptExportCommands::Review WorkspaceExportCommands::reviewStep(bool beforeExport)
{
    const AwaitGuard self(this);
    return [self, this, beforeExport](ManuscriptCheckReport report) {
        return [](AwaitGuard<WorkspaceExportCommands> state, WorkspaceExportCommands *commands, ManuscriptCheckReport checked,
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
    FilePanels *panels = _prompts.filePanels;
    if (!panels)
        co_return std::nullopt;
    co_return panels->chooseFileToSave(uiText(QStringLiteral("Export")), suggestedName, type);
}

// Turns the dialog's answer into a decision for the export service. No dialogs, a dismissed dialog
// and an object destroyed meanwhile all count as stop, so an export goes on only after an explicit
// yes.
QCoro::Task<ManuscriptReviewDecision> WorkspaceExportCommands::reviewManuscript(ManuscriptCheckReport report,
                                                                                bool beforeExport)
{
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    if (!dialogs)
        co_return ManuscriptReviewDecision::stop();
    const AwaitGuard self(this);
    const std::optional<ManuscriptCheckResult> answer = co_await dialogs->reviewManuscript(std::move(report),
                                                                                         beforeExport);
    if (!self || !answer)
        co_return ManuscriptReviewDecision::stop();
    // A picked issue is looked at before the proceed flag. The decision carries only the node, so
    // the issue and its suggestion wait in the members until openPendingManuscriptIssue takes
    // them.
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
    const AwaitGuard self(this);
    const FileType type = textFileType(markdown);
    ManuscriptExportCommands::ChooseDestination destination =
        [self, this, type](QString suggested) { return chooseDestination(self, this, std::move(suggested), type); };
    // Every argument of an awaited call is named: a temporary one is not
    // destroyed reliably by every compiler.
    ManuscriptExportCommands::Review review = reviewStep(true);
    const ManuscriptExportResult result = co_await _services.exports.exportText(
        markdown, exportTitle, rootNodeId, std::move(review), std::move(destination));
    // The export asks questions and may take long; if this object went away meanwhile, there is no
    // window reference left to report through.
    if (!self)
        co_return;
    SuccessMessage success = [](const QString &path) { return uiText(QStringLiteral("Exported to ")) + path; };
    co_await handleManuscriptExportResultAsync(result, std::move(success));
}

QCoro::Task<> WorkspaceExportCommands::exportPublication(ManuscriptExportFormat format,
                                                         std::optional<QString> exportTitle,
                                                         std::optional<qint64> rootNodeId)
{
    const AwaitGuard self(this);
    const FileType type = fileTypeFor(format);
    // This callback reaches the dialogs through the guard itself, and only when the export asks
    // for a template, so both the object and its dialogs are tested at that moment.
    ManuscriptExportCommands::ChooseTemplate chooseTemplate =
        [self](ManuscriptExportFormat chosen) {
        return [](AwaitGuard<WorkspaceExportCommands> state,
                  ManuscriptExportFormat exported) -> QCoro::Task<std::optional<ManuscriptTemplate>> {
            if (!state || !state->_prompts.dialogs)
                co_return std::nullopt;
            std::optional<ManuscriptTemplate> chosenTemplate =
                co_await state->_prompts.dialogs->chooseExportTemplate(exported);
            co_return chosenTemplate;
        }(self, chosen);
    };
    ManuscriptExportCommands::ChooseDestination destination =
        [self, this, type](QString suggested) { return chooseDestination(self, this, std::move(suggested), type); };
    ManuscriptExportCommands::Review review = reviewStep(true);
    const ManuscriptExportResult result = co_await _services.exports.exportPublication(
        format, exportTitle, rootNodeId, std::move(review), std::move(chooseTemplate), std::move(destination));
    if (!self)
        co_return;
    const QString formatName = enumName(format).toUpper();
    SuccessMessage success = [formatName](const QString &path) {
        return formatName + uiText(QStringLiteral(" exported to ")) + path;
    };
    co_await handleManuscriptExportResultAsync(result, std::move(success));
}

// Answers true only if the check ended as checked. A cancelled or failed check, or one left to
// open an issue, answers false, though its message or jump has been handled by then.
QCoro::Task<bool> WorkspaceExportCommands::showManuscriptCheck(bool beforeExport, std::optional<qint64> rootNodeId,
                                                               bool saveFirst)
{
    const AwaitGuard self(this);
    ManuscriptExportCommands::Review review = reviewStep(beforeExport);
    const ManuscriptExportResult result =
        co_await _services.exports.check(std::move(review), rootNodeId, saveFirst);
    if (!self)
        co_return false;
    // An empty function: the handler tests it and shows no success message.
    SuccessMessage none;
    co_await handleManuscriptExportResultAsync(result, std::move(none));
    co_return result.status == ManuscriptExportStatus::checked;
}

// For callers that cannot await. The task takes the result by value, so the caller's reference
// need not outlive this call.
void WorkspaceExportCommands::handleManuscriptExportResult(const ManuscriptExportResult &result,
                                                           SuccessMessage successMessage)
{
    QCoro::Task<> task = handleManuscriptExportResultAsync(result, std::move(successMessage));
    _window.runCommand(std::move(task));
}

QCoro::Task<> WorkspaceExportCommands::handleManuscriptExportResultAsync(ManuscriptExportResult result,
                                                                         SuccessMessage successMessage)
{
    const AwaitGuard self(this);
    switch (result.status) {
    case ManuscriptExportStatus::completed:
        // Already translated: the path must not go through the lookup.
        if (result.path && successMessage)
            _window.showMessage(UiText::verbatim(successMessage(*result.path)));
        break;
    case ManuscriptExportStatus::cancelled:
    case ManuscriptExportStatus::checked: break;
    case ManuscriptExportStatus::openIssue:
        if (result.nodeId) {
            // The section must be selected before the issue is opened, because the issue is held
            // against the selected section's text. Selecting may take a while, hence the guard
            // after it.
            co_await _window.selectNode(*result.nodeId, true);
            if (self)
                openPendingManuscriptIssue();
        }
        break;
    case ManuscriptExportStatus::unavailable:
        _window.showMessage(QStringLiteral("Open or create a project first"));
        break;
    case ManuscriptExportStatus::saveFailed:
        _window.showMessage(QStringLiteral("Export was cancelled because the chapter was not saved"));
        break;
    case ManuscriptExportStatus::stale:
        _window.showMessage(QStringLiteral("The open project changed; start the export again"));
        break;
    case ManuscriptExportStatus::failed:
        // If the result holds no error text, the message is just its opening words.
        _window.showMessage(UiText::verbatim(uiText(QStringLiteral("Export failed: ")) + result.error.value_or(QString())));
        break;
    }
}

void WorkspaceExportCommands::openPendingManuscriptIssue()
{
    // Both members are emptied before any check, so an issue that cannot be opened now is not
    // applied to a later jump.
    const std::optional<ManuscriptIssue> issue = std::exchange(_pendingManuscriptIssue, std::nullopt);
    const std::optional<QString> suggestion = std::exchange(_pendingIssueSuggestion, std::nullopt);
    // The selection may have failed or moved on during the await; the issue is then dropped
    // silently. An issue without a node is ruled out first, so that it cannot match an empty
    // selection.
    if (!issue || !issue->nodeId || _services.session.selectedNodeId() != issue->nodeId)
        return;

    EditorTextModel &content = _services.editor.contentController();
    // An issue about the whole section (a project rule: empty, untitled,
    // marked for revision...) has no span to hold against the text: its
    // section opens as it is, with nothing selected.
    if (!issue->offset && !issue->length) {
        _window.showEditor();
        // A selection left from earlier would look like the issue's place. It shrinks to a cursor
        // at its extent: one from 3 to 8 becomes a cursor at 8.
        const TextSelection selection = content.selection();
        if (selection.isValid() && !selection.isCollapsed())
            content.setSelection(TextSelection::collapsed(selection.extent));
        return;
    }

    const QString text = content.text();
    // Both numbers must be present, not negative and end within the text. In a text of 10
    // characters, offset 7 with length 3 ends at 10 and passes; length 4 ends at 11 and does not.
    // An issue with only one of the two numbers also fails here.
    const bool inRange = issue->offset && issue->length && *issue->offset >= 0 && *issue->length >= 0
                         && *issue->offset + *issue->length <= text.size();
    // An issue without a version does not count as matching, whatever version is open.
    const bool sameVersion = issue->versionId && issue->versionId == _services.session.currentVersionId();
    // Offsets alone do not prove that the text is the one checked, so the version is compared and,
    // where the issue recorded its matched text, those characters as well.
    if (!inRange || !sameVersion
        || (issue->matchedText && text.mid(*issue->offset, *issue->length) != *issue->matchedText)) {
        _window.showMessage(QStringLiteral("The text changed; run the manuscript check again"));
        return;
    }

    _window.showEditor();
    if (!suggestion) {
        // The issue gives a start and a length, the selection a start and an end: offset 7 with
        // length 3 selects from 7 to 10.
        content.setSelection({int(*issue->offset), int(*issue->offset + *issue->length)});
        return;
    }
    // Works on the text read above, which the span was just checked against. It only computes a
    // result; the editor changes in the applied case alone, and the other cases show a message.
    const ProofreadingApplyResult applied = ProofreadingCommands::applySuggestion(
        text, _services.session.currentVersionId(), _services.session.currentVersionLocked(), *issue, *suggestion);
    switch (applied.status) {
    case ProofreadingApplyStatus::locked: _window.showMessage(QStringLiteral("This version is locked")); break;
    case ProofreadingApplyStatus::stale:
        _window.showMessage(QStringLiteral("The text changed; run the manuscript check again"));
        break;
    case ProofreadingApplyStatus::markup:
        _window.showMessage(QStringLiteral("The suggestion would change the formatting; it was not applied"));
        break;
    case ProofreadingApplyStatus::applied:
        // Text and selection are set in one call, so the selection is meant for the new text.
        // Missing values fall back to the unchanged text and position 0.
        content.setValue(applied.content.value_or(text),
                         {int(applied.selectionStart.value_or(0)), int(applied.selectionEnd.value_or(0))});
        _window.showMessage(QStringLiteral("Suggestion applied"));
        break;
    }
}

// Unsaved text is saved first, and the preview opens only if the editor then reports itself saved;
// otherwise this ends without a message of its own.
QCoro::Task<> WorkspaceExportCommands::showPreview(std::optional<qint64> rootNodeId)
{
    const AwaitGuard self(this);
    if (!_services.session.hasProject())
        co_return;
    if (!_services.editor.isSaved()) {
        co_await _window.saveSection(false);
        if (!self || !_services.editor.isSaved())
            co_return;
    }
    WorkspaceDialogs *dialogs = _prompts.dialogs;
    // Fetched after the save, as another project may have been opened while it was awaited.
    std::shared_ptr<ProjectManuscriptRepository> database =
        _services.session.repository<ProjectManuscriptRepository>();
    if (!dialogs || !database)
        co_return;
    // The preview belongs to this project and, for one item, to that item
    // still being in the book.
    const std::weak_ptr<ProjectManuscriptRepository> shown = database;
    std::function<bool()> isCurrent = [self, shown, rootNodeId]() {
        if (!self || !self->_services.session.isCurrentProject(shown.lock()))
            return false;
        // Without a root node the preview covers the whole book and the project check is enough;
        // with one, the node must still be found in the session.
        return !rootNodeId || self->_services.session.findNode(*rootNodeId) != nullptr;
    };
    co_await dialogs->showPreview(std::move(database), rootNodeId, std::move(isCurrent));
}

} // namespace zembra
