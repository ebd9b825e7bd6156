/*
 * Carries out export, import and revision for the section selected in the session. Each command
 * notes the project and section it starts with, asks the user, makes sure the editor is saved, and
 * compares those notes with the session again before it goes on. That order matters because
 * dialogs, saving and background work let the user move elsewhere in the meantime. Results reach
 * the user through the window, which also supplies the body text for a revision.
 */
#include "features/ai/ai_section_commands.h"

#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/util/error_text.h"
#include "features/ai/ai_prompts.h"
#include "features/ai/ai_revision_workflow.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_version_commands.h"
#include "jobs/await_guard.h"
#include "l10n/number_text.h"
#include "platform/rich_clipboard.h"
#include "session/project_session_controller.h"

#include <algorithm>

namespace zembra {

namespace {

// An empty node is no section. Node types other than folder and note count as sections.
bool isSection(const std::optional<BookNode> &node)
{
    return node && node->nodeType != BookNodeType::folder && node->nodeType != BookNodeType::note;
}

} // namespace

AiSectionCommands::AiSectionCommands(Services services, AiSectionWindow &window, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _window(window)
{
}

// Stricter than checkSection, which doesn't ask for a current version; reviseCurrentSection
// therefore tests for one itself.
bool AiSectionCommands::available() const
{
    return _services.session.hasProject() && isSection(_services.session.selectedNode())
           && _services.session.currentVersion().has_value();
}

bool AiSectionCommands::checkSection()
{
    if (_services.session.hasProject() && isSection(_services.session.selectedNode()))
        return true;
    _window.showMessage(UiText("Select a chapter first"));
    return false;
}

// Returns at once when nothing is unsaved. The guard here watches just this object, so callers
// still check their own guard for the window.
QCoro::Task<bool> AiSectionCommands::saveFirst(UiText refusal)
{
    const AwaitGuard<AiSectionCommands> alive(this);
    if (_services.editor.isSaved())
        co_return true;
    co_await _window.saveSilently();
    if (!alive)
        co_return false;
    // saveSilently returns no outcome, so the editor is asked again whether the changes were
    // really saved.
    if (_services.editor.isSaved())
        co_return true;
    _window.showMessage(refusal);
    co_return false;
}

QCoro::Task<> AiSectionCommands::exportCurrentSection()
{
    if (!checkSection())
        co_return;
    ProjectSessionController &session = _services.session;
    // The shared pointer keeps the repository alive across the waits and serves later to tell
    // whether the same project is still open.
    const std::shared_ptr<ProjectManuscriptRepository> project = session.repository<ProjectManuscriptRepository>();
    // The dereference relies on checkSection having found a selected node just above.
    const qint64 nodeId = *session.selectedNodeId();
    // Looks for direct children, which is enough to know whether the section has anything below
    // it.
    const bool hasChildren = std::any_of(session.nodes().cbegin(), session.nodes().cend(),
                                         [nodeId](const BookNode &node) { return node.parentId == nodeId; });
    const AwaitGuard<AiSectionCommands> alive(this, [this] { return _window.shown(); });
    const std::optional<AiClipboardExportRequest> request = co_await _services.prompts.askClipboardExport(hasChildren);
    if (!request || !alive)
        co_return;
    const UiText refusal("Save the current version before exporting it");
    // The package is built from the project's repository, not from the editor, so unsaved typing
    // has to be stored first.
    const bool saved = co_await saveFirst(refusal);
    if (!saved || !alive)
        co_return;
    // Ends quietly if the user opened another project or section during the dialog or the save;
    // nodeId would no longer be the section on screen.
    if (!session.isCurrentProject(project) || session.selectedNodeId() != nodeId)
        co_return;
    try {
        const QString package = AiClipboardExchangeService().buildExportPackage(
            *project, nodeId, request->scope, request->task, request->includeNotes);
        if (_services.clipboard)
            _services.clipboard->setText(package);
        _window.showMessage(UiText("Manuscript package copied for ChatGPT"));
    } catch (...) {
        _window.showMessage(UiText("Export for AI failed") + QStringLiteral(": ") + currentErrorText());
    }
}

QCoro::Task<> AiSectionCommands::importCurrentSection()
{
    if (!checkSection())
        co_return;
    ProjectSessionController &session = _services.session;
    const std::shared_ptr<ProjectManuscriptRepository> project = session.repository<ProjectManuscriptRepository>();
    const std::shared_ptr<ProjectVersionRepository> versions = session.repository<ProjectVersionRepository>();
    const qint64 nodeId = *session.selectedNodeId();
    // A clipboard that cannot be read counts as empty.
    QString initial;
    try {
        if (_services.clipboard)
            initial = _services.clipboard->plainText();
    } catch (...) {
        initial.clear();
    }
    // An answer larger than the AI service would take is refused before the
    // dialog would spend seconds filling its field with it.
    if (!AiClipboardExchangeService::fitsResponseLimit(initial)) {
        _window.showMessage(UiText("The AI response is larger than 8 MiB and cannot be imported"));
        co_return;
    }
    const AwaitGuard<AiSectionCommands> alive(this, [this] { return _window.shown(); });
    const std::optional<QString> answer = co_await _services.prompts.askClipboardImport(initial);
    if (!answer || !alive)
        co_return;
    const UiText refusal("Save the current version before importing a new one");
    const bool saved = co_await saveFirst(refusal);
    if (!saved || !alive)
        co_return;
    if (!session.isCurrentProject(project) || session.selectedNodeId() != nodeId)
        co_return;
    // The answer is parsed and compared with the current texts on a
    // connection of its own; only the new versions are written here.
    const QString response = *answer;
    // Works on the repository passed in instead of the captured project, because the job runs on
    // its own connection. The id and the answer are captured as copies so that the job doesn't
    // depend on this coroutine's locals.
    auto plan = [nodeId, response](ProjectManuscriptRepository &source) {
        return AiClipboardExchangeService().planImport(source, nodeId, response);
    };
    std::function<bool()> stillCurrent = [this, project, nodeId]() {
        return _services.session.isCurrentProject(project) && _services.session.selectedNodeId() == nodeId;
    };
    QCoro::Task<BackgroundJobResult<AiClipboardImportPlan>> planning =
        _jobs.run<ProjectManuscriptRepository>(project->path(), std::move(plan), std::move(stillCurrent));
    const BackgroundJobResult<AiClipboardImportPlan> planned = co_await std::move(planning);
    // A dropped job ends without a message, while a failed one is reported below.
    if (!alive || planned.status == BackgroundJobStatus::dropped)
        co_return;
    if (planned.status == BackgroundJobStatus::failed) {
        _window.showMessage(UiText("Import from AI failed") + QStringLiteral(": ") + planned.error);
        co_return;
    }
    // Last check before anything is written: the plan was made for this section and must not be
    // applied after a switch.
    if (!session.isCurrentProject(project) || session.selectedNodeId() != nodeId)
        co_return;
    try {
        // planned.value is read here because the dropped and failed outcomes have already
        // returned.
        const AiClipboardImportResult result = AiClipboardExchangeService().applyImport(*versions, *planned.value);
        if (result.importedCount == 0) {
            _window.showMessage(UiText("The AI response has no changes"));
            co_return;
        }
        // The reload comes before showVersions so that the window works from the state after the
        // import.
        co_await _window.refreshWorkspaceNodes();
        // Only the project is compared now, not the section: the versions are already written, so
        // the user should hear about them even after selecting another section.
        if (!alive || !session.isCurrentProject(project))
            co_return;
        _window.showVersions();
        // With 3 imported and 1 skipped the English message reads "AI versions imported: 3 ·
        // Sections not found: 1". The second part is left out when nothing was skipped.
        UiText message = UiText("AI versions imported") + (QStringLiteral(": ") + formatGroupedInteger(qint64(result.importedCount)));
        if (result.skippedCount > 0) {
            message = message + QStringLiteral(" · ") + UiText("Sections not found")
                      + (QStringLiteral(": ") + formatGroupedInteger(qint64(result.skippedCount)));
        }
        _window.showMessage(message);
    } catch (...) {
        // The exception may come from the awaited reload, when this object could already be gone;
        // the guard is asked before _window is touched.
        if (alive)
            _window.showMessage(UiText("Import from AI failed") + QStringLiteral(": ") + currentErrorText());
    }
}

QCoro::Task<> AiSectionCommands::reviseCurrentSection()
{
    if (!checkSection())
        co_return;
    ProjectSessionController &session = _services.session;
    const AwaitGuard<AiSectionCommands> alive(this, [this] { return _window.shown(); });
    const std::shared_ptr<ProjectFileRepository> project = session.project();
    const qint64 nodeId = *session.selectedNodeId();
    // Noted before saving, so if the save leaves a different version current, the first
    // sameSection check ends the command.
    const std::optional<qint64> versionId = session.currentVersionId();
    if (!versionId) {
        _window.showMessage(UiText("Select a chapter first"));
        co_return;
    }
    const UiText refusal("Save the current version before creating a new one");
    const bool saved = co_await saveFirst(refusal);
    if (!saved || !alive)
        co_return;
    const auto sameSection = [&session, project, nodeId, versionId] {
        return session.isCurrentProject(project) && session.selectedNodeId() == nodeId
               && session.currentVersionId() == versionId;
    };
    // Stops without a message, as no revision has been requested yet. The same test after the
    // workflow does show one, because a finished revision is then discarded.
    if (!sameSection())
        co_return;
    const QString title = session.selectedNode()->title;
    const std::pair<int, int> selection = _window.bodySelection();
    AiRevisionWorkflow::Run run;
    // Read after the save and the check, with no wait in between, so text and selection belong to
    // the same moment and to the section noted above.
    run.text = _window.bodyText();
    run.sectionTitle = title;
    run.selectionStart = selection.first;
    run.selectionEnd = selection.second;
    run.textScale = _window.textScale();
    // The workflow is a separate object and may call back after this one is destroyed. QPointer
    // then turns null: screenShown answers false and messages are dropped.
    QPointer<AiSectionCommands> self(this);
    run.screenShown = [self] { return self && self->_window.shown(); };
    run.showMessage = [self](const UiText &text) {
        if (self)
            self->_window.showMessage(text);
    };
    AiRevisionWorkflow &workflow = _services.workflow;
    const std::optional<AiRevisionWorkflowResult> result = co_await workflow.run(std::move(run));
    if (!alive || !result)
        co_return;
    if (!sameSection()) {
        _window.showMessage(UiText("The open chapter changed; generate the revision again"));
        co_return;
    }
    // Creates the version from the whole revised text, with the change note describing the
    // request.
    const VersionCommandResult created = _services.versions.createFromAi(result->changeNote, result->text);
    switch (created.status) {
    case VersionCommandStatus::completed:
        // The editor takes its text from the created version rather than from the result, so it
        // shows what the version holds.
        if (created.version)
            _window.applyEditorText(created.version->content, title);
        _window.showVersions();
        _window.showMessage(UiText("AI version created"));
        break;
    case VersionCommandStatus::failed:
        _window.showMessage(UiText("AI version could not be created: ") + created.error.value_or(QString()));
        break;
    // Other statuses leave the editor and the window as they are, without a message.
    default:
        break;
    }
}

} // namespace zembra
