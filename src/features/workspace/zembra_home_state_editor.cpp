// The window's commands on the selected section's versions, comments,
// formatting and planning links.
#include "features/workspace/zembra_home_state.h"
#include "features/workspace/workspace_services.h"

#include "data/store/repositories/project_images_repository.h"
#include "data/store/repositories/project_planning_repository.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "features/editor/body_text_formatting.h"
#include "features/editor/editor_comment_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/editor_version_commands.h"
#include "data/util/error_text.h"
#include "l10n/app_localizations.h"
#include "session/project_session_controller.h"
#include "ui_kit/workspace_prompts.h"
#include "platform/rich_clipboard.h"

#include <algorithm>

namespace zembra {

namespace {

// Matches by id alone, so a version whose label or content has changed since still counts as
// listed, and an empty list gives false. The commands below use it after a dialog closes, to see
// whether the version in hand still exists.
bool listsVersion(const std::vector<NodeVersion> &versions, qint64 versionId)
{
    return std::any_of(versions.begin(), versions.end(),
                       [versionId](const NodeVersion &version) { return version.id == versionId; });
}

} // namespace

void ZembraHomeState::setInspectorTab(EditorInspectorTab tab)
{
    _inspectorTab = tab;
    redraw();
}

// Hands out a save for later use and starts nothing itself. The version commands and the backup
// run it at the point where they need the text on disk, which may be after other waits, so it
// holds the window through a QPointer and answers false once the window is gone.
std::function<QCoro::Task<bool>()> ZembraHomeState::silentSaveStep()
{
    QPointer<ZembraHomeState> self(this);
    // A coroutine lambda reads its captures through the function object, so whoever receives this
    // step must keep it alive until the task it returned has finished.
    return [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_await self->saveCurrentNode(false);
        // Success is read from the editor controller after the save, because the save call itself
        // gives no result here. The pointer is tested again since the window can close during the
        // wait.
        co_return self && self->_services->editorController().isSaved();
    };
}

// Shows a message for the two outcomes that the commands have in common and returns true when it
// did, which tells the caller to stop. False does not mean success: saveFailed, lastVersion or
// backupFailed also come back as false and are left to the caller.
bool ZembraHomeState::reportVersionProblem(const VersionCommandResult &result)
{
    switch (result.status) {
    case VersionCommandStatus::stale:
        // The section or its versions changed while the command waited: the
        // choice the author made no longer applies.
        showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        return true;
    case VersionCommandStatus::failed:
        showMessage(uiText(QStringLiteral("Version could not be changed")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
        return true;
    default:
        return false;
    }
}

// Without a version the editor keeps its text, so callers can pass a result's version on without
// testing it first. The title now in the editor is passed along with the version's content.
void ZembraHomeState::loadCurrentVersionIntoEditor(const std::optional<NodeVersion> &version)
{
    if (version)
        applyEditorText(version->content, titleController().text());
}

QCoro::Task<> ZembraHomeState::selectVersion(NodeVersion version)
{
    QPointer<ZembraHomeState> self(this);
    // The command decides when to ask about unsaved text, and a vanished window counts as a
    // refusal. The lambda is a local of this coroutine, so its capture lives as long as the
    // command that is awaited below.
    auto confirm = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->confirmLeaveUnsaved();
    };
    const VersionCommandResult result = co_await _services->versionCommands().selectVersion(std::move(version), confirm);
    if (!self || reportVersionProblem(result))
        co_return;
    // Any other status that gets this far ends without a message and leaves the editor's text
    // alone.
    if (result.status == VersionCommandStatus::completed)
        loadCurrentVersionIntoEditor(result.version);
}

QCoro::Task<> ZembraHomeState::renameVersion(NodeVersion version)
{
    if (!_services->projectSession().hasProject() || !_environment.editorPrompts)
        co_return;
    QPointer<ZembraHomeState> self(this);
    // The project is remembered before the dialog opens, because the author may close it or open
    // another one while the dialog waits.
    const std::shared_ptr<ProjectFileRepository> database = project();
    const std::optional<QString> label = co_await _environment.editorPrompts->askText(
        QStringLiteral("Rename version"), QStringLiteral("Version label"), version.label);
    // A cancelled dialog and a label of nothing but whitespace, such as three spaces, both end the
    // command without a message.
    if (!self || !label || ecma::trim(*label).isEmpty())
        co_return;
    // The project is tested first, then the id is looked up in the list as it stands now, not as
    // it was when the dialog opened.
    if (!_services->projectSession().isCurrentProject(database) || !listsVersion(versions(), version.id)) {
        showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        co_return;
    }
    reportVersionProblem(_services->versionCommands().renameVersion(version, *label));
}

// Nothing is awaited here, so the body runs through in one go and needs neither a QPointer nor a
// second look at the project.
QCoro::Task<> ZembraHomeState::duplicateVersion(NodeVersion version)
{
    const VersionCommandResult result = _services->versionCommands().duplicateVersion(version);
    if (reportVersionProblem(result))
        co_return;
    loadCurrentVersionIntoEditor(result.version);
}

QCoro::Task<> ZembraHomeState::deleteVersion(NodeVersion version)
{
    QPointer<ZembraHomeState> self(this);
    // This step runs inside the delete command. A false answer from it, whether the window is
    // gone, the backup was not made or something threw, is how the deletion is held back.
    auto backup = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        AsyncDecision save = self->silentSaveStep();
        // Only a backup file actually made lets the deletion go on.
        try {
            // The save step goes into the backup so that the file can include the text still in
            // the editor. After this wait only the local result is read, so the window may close
            // meanwhile without harm.
            const WorkspaceLibraryResult made =
                co_await self->_services->projectLibrary().createBackup(std::move(save), QStringLiteral("before_version_delete"));
            co_return made.status == WorkspaceLibraryStatus::completed && made.backup.has_value();
        } catch (...) {
            // An exception is turned into a plain false, so it ends as a failed backup and does
            // not escape through the delete command.
            co_return false;
        }
    };
    const VersionCommandResult result = co_await _services->versionCommands().deleteVersion(std::move(version), backup);
    if (!self || reportVersionProblem(result))
        co_return;
    switch (result.status) {
    case VersionCommandStatus::lastVersion:
        showMessage(QStringLiteral("A chapter must keep at least one version"));
        break;
    case VersionCommandStatus::backupFailed:
        showMessage(QStringLiteral("Version was not deleted because backup failed"));
        break;
    // The version to show comes from the result. The parameter was moved into the command above
    // and must not be read any more.
    case VersionCommandStatus::completed: loadCurrentVersionIntoEditor(result.version); break;
    default: break;
    }
}

QCoro::Task<> ZembraHomeState::toggleVersionLock(NodeVersion version)
{
    QPointer<ZembraHomeState> self(this);
    // The saved state is taken before the command starts and passed along with the save step, so
    // the command can tell whether that step is needed.
    const bool saved = _services->editorController().isSaved();
    EditorVersionCommands::Step saveFirst = silentSaveStep();
    const VersionCommandResult result =
        co_await _services->versionCommands().toggleVersionLock(std::move(version), saved, std::move(saveFirst));
    if (!self || reportVersionProblem(result))
        co_return;
    if (result.status == VersionCommandStatus::saveFailed)
        showMessage(QStringLiteral("Save the current version before locking it"));
}

// Does nothing when no version is current. Otherwise the version is copied into the other
// coroutine, which then does its own reporting.
QCoro::Task<> ZembraHomeState::toggleCurrentVersionLock()
{
    if (const std::optional<NodeVersion> version = currentVersion())
        co_await toggleVersionLock(*version);
}

QCoro::Task<> ZembraHomeState::createVersionFromCurrent()
{
    QPointer<ZembraHomeState> self(this);
    // This is a copy of the body as it stood when the command was given. The save step may wait,
    // and text typed during that wait does not change what is passed on.
    const QString text = bodyController().text();
    EditorVersionCommands::Step saveFirst = silentSaveStep();
    const VersionCommandResult result = co_await _services->versionCommands().createFromCurrent(text, std::move(saveFirst));
    if (!self)
        co_return;
    switch (result.status) {
    case VersionCommandStatus::unavailable: showMessage(QStringLiteral("Select a chapter first")); break;
    case VersionCommandStatus::saveFailed:
        showMessage(QStringLiteral("Save the current version before creating a new one"));
        break;
    case VersionCommandStatus::completed: showMessage(QStringLiteral("New version created")); break;
    case VersionCommandStatus::failed:
        showMessage(uiText(QStringLiteral("Version could not be created")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
        break;
    // Failures have their own wording above, so the shared report adds only the stale message here
    // and stays silent for any other status.
    default: reportVersionProblem(result); break;
    }
}

QCoro::Task<> ZembraHomeState::compareVersions()
{
    if (versions().size() < 2) {
        showMessage(QStringLiteral("Create at least two versions first"));
        co_return;
    }
    if (!_environment.editorPrompts)
        co_return;
    QPointer<ZembraHomeState> self(this);
    const std::shared_ptr<ProjectFileRepository> database = project();
    // Project and section are both noted before the dialog, since the author could move to another
    // section of the same project while comparing.
    const std::optional<qint64> nodeId = selectedNodeId();
    const std::optional<VersionComparisonAction> action =
        co_await _environment.editorPrompts->compareVersions(currentVersionId(), versions(), _editorTextScale);
    if (!self || !action)
        co_return;
    // The dialog was open for a while: act only on a version that still
    // belongs to the section it was shown for.
    if (!_services->projectSession().isCurrentProject(database) || selectedNodeId() != nodeId
        || !listsVersion(versions(), action->version.id)) {
        showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        co_return;
    }
    // Creating a version finishes without waiting, while selecting one goes through the full path,
    // including the question about unsaved text.
    if (action->type == VersionComparisonActionType::createVersion)
        createVersionFromComparison(action->version);
    else
        co_await selectVersion(action->version);
}

void ZembraHomeState::createVersionFromComparison(const NodeVersion &version)
{
    const VersionCommandResult result = _services->versionCommands().createFromComparison(version);
    // The first test has already shown a message for stale and failed results. The second drops
    // every other unfinished status quietly, so the success message appears only for a completed
    // one.
    if (reportVersionProblem(result) || result.status != VersionCommandStatus::completed)
        return;
    loadCurrentVersionIntoEditor(result.version);
    showMessage(QStringLiteral("Version created from comparison"));
}

QCoro::Task<std::optional<QString>> ZembraHomeState::askCommentBody(std::optional<QString> quotedText,
                                                                    QString initialValue)
{
    // A window without editor prompts gives the same empty answer as a cancelled dialog, so
    // callers need just one test for both.
    if (!_environment.editorPrompts)
        co_return std::nullopt;
    co_return co_await _environment.editorPrompts->askCommentBody(std::move(quotedText), std::move(initialValue));
}

QCoro::Task<> ZembraHomeState::addVersionComment()
{
    if (!_services->projectSession().hasProject() || !currentVersionId())
        co_return;
    QPointer<ZembraHomeState> self(this);
    // An anchor is a pair of offsets into the text. Saving first makes those offsets refer to the
    // stored version and not to edits that exist only in the editor, and the command stops if the
    // save did not succeed.
    if (!_services->editorController().isSaved()) {
        co_await saveCurrentNode(false);
        if (!self || !_services->editorController().isSaved())
            co_return;
    }
    // Project, version, text and selection are read only after the save, because each could have
    // changed while it ran. The text is held by reference, so it must not be used beyond the next
    // wait.
    const std::shared_ptr<ProjectFileRepository> database = project();
    const std::optional<qint64> versionId = currentVersionId();
    const QString &text = bodyController().text();
    const TextSelection selection = bodyController().selection();
    std::optional<VersionCommentAnchor> anchor;
    // With no valid selection the anchor stays empty, and the comment is added without a quoted
    // passage.
    if (selection.isValid()) {
        // Ordered, clamped and kept off the middle of a surrogate pair.
        const TextRange range = body_text_formatting::rangeOf(selection, text);
        anchor = VersionCommentAnchor::fromSelection(range.start, range.end, text);
    }
    // Named, not a conditional inside the awaited call: the compiler mishandles
    // temporaries of a conditional expression in a co_await operand.
    std::optional<QString> quoted;
    if (anchor)
        quoted = anchor->text;
    const std::optional<QString> body = co_await askCommentBody(quoted);
    if (!self || !body || ecma::trim(*body).isEmpty())
        co_return;
    // The version id is compared as well as the project, because the anchor's offsets make sense
    // only in the version they were measured on.
    if (!_services->projectSession().isCurrentProject(database) || currentVersionId() != versionId) {
        showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        co_return;
    }
    const CommentCommandResult result = _services->commentCommands().addComment(anchor, *body);
    if (result.status == CommentCommandStatus::failed) {
        showMessage(uiText(QStringLiteral("Comment could not be saved")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
        co_return;
    }
    // The inspector is opened on the comments tab and focus mode is ended, so that the new comment
    // comes into view.
    _inspectorVisible = true;
    _inspectorTab = EditorInspectorTab::comments;
    _focusMode = false;
    redraw();
}

QCoro::Task<> ZembraHomeState::editVersionComment(VersionComment comment)
{
    if (!_services->projectSession().hasProject())
        co_return;
    QPointer<ZembraHomeState> self(this);
    const std::shared_ptr<ProjectFileRepository> database = project();
    // The dialog shows the quoted passage and starts from the present wording. An empty answer
    // afterwards keeps the old comment; it does not delete it.
    const std::optional<QString> body = co_await askCommentBody(comment.anchorText, comment.body);
    if (!self || !body || ecma::trim(*body).isEmpty())
        co_return;
    // If another project is open by now the edit is dropped without a message, as the comment
    // belongs to the earlier one.
    if (!_services->projectSession().isCurrentProject(database))
        co_return;
    const CommentCommandResult result = _services->commentCommands().editComment(comment, *body);
    if (result.status == CommentCommandStatus::failed)
        showMessage(uiText(QStringLiteral("Comment could not be saved")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
}

void ZembraHomeState::toggleVersionCommentResolved(const VersionComment &comment)
{
    if (!_services->projectSession().hasProject())
        return;
    const CommentCommandResult result = _services->commentCommands().toggleResolved(comment);
    if (result.status == CommentCommandStatus::failed)
        showMessage(uiText(QStringLiteral("Comment could not be saved")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
}

QCoro::Task<> ZembraHomeState::deleteVersionComment(VersionComment comment)
{
    if (!_services->projectSession().hasProject() || !_environment.prompts)
        co_return;
    QPointer<ZembraHomeState> self(this);
    const std::shared_ptr<ProjectFileRepository> database = project();
    std::vector<PromptAction> actions;
    // The order of these two entries matters: the answer is a position in this list, so Cancel is
    // 0 and Delete is 1, and the test below relies on that.
    actions.push_back({QStringLiteral("Cancel"), PromptActionKind::text, QString()});
    actions.push_back({QStringLiteral("Delete"), PromptActionKind::filled, QStringLiteral("delete")});
    const std::optional<int> answer = co_await _environment.prompts->choose(
        QStringLiteral("Delete comment"), QStringLiteral("Delete this editorial comment?"), std::move(actions));
    // A dismissed dialog gives an empty optional, which never equals 1, so it counts as a refusal
    // just like Cancel.
    if (!self || answer != 1 || !_services->projectSession().isCurrentProject(database))
        co_return;
    const CommentCommandResult result = _services->commentCommands().deleteComment(comment);
    if (result.status == CommentCommandStatus::failed)
        showMessage(uiText(QStringLiteral("Comment could not be deleted")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
}

void ZembraHomeState::selectVersionCommentAnchor(const VersionComment &comment)
{
    const QString &text = bodyController().text();
    // Both offsets must exist, lie within the present text and enclose at least one character. In
    // a text of 10 units an anchor from 4 to 10 is selected, while one from 4 to 11 or from 4 to 4
    // leads to the message below.
    if (comment.anchorStart && comment.anchorEnd && *comment.anchorStart >= 0 && *comment.anchorEnd <= text.size()
        && *comment.anchorStart < *comment.anchorEnd) {
        const int start = body_text_formatting::clampOffset(*comment.anchorStart, text, false);
        const int end = body_text_formatting::clampOffset(*comment.anchorEnd, text, true);
        bodyController().setSelection(TextSelection{start, end});
        return;
    }
    showMessage(QStringLiteral("The quoted text has changed and is no longer anchored"));
}

void ZembraHomeState::toggleCommentsVisible()
{
    if (!currentVersionId())
        return;
    // Hides the inspector only when the comments are what it shows. If it is open on another tab,
    // the first call switches to the comments and a second one closes it.
    if (_inspectorVisible && _inspectorTab == EditorInspectorTab::comments) {
        _inspectorVisible = false;
    } else {
        _inspectorVisible = true;
        _inspectorTab = EditorInspectorTab::comments;
        _focusMode = false;
    }
    redraw();
}

// ---- formatting ------------------------------------------------------------

void ZembraHomeState::applyTextFormat(TextFormatAction action)
{
    if (!selectedNodeId() || currentVersionLocked())
        return;
    // An attached visual editor carries out the action itself. The plain text path below is for
    // when there is none, and running both would apply the format twice.
    if (_visualEditorKey.isAttached()) {
        _visualEditorKey.format(action);
        return;
    }
    EditorTextModel &body = bodyController();
    // No edit means the action has nothing to change, and the text is left alone. Otherwise text
    // and selection are set together, so the selection fits the new text.
    if (const std::optional<BodyTextEdit> edit = body_text_formatting::apply(action, body.text(), body.selection()))
        body.setValue(edit->text, edit->selection);
}

QCoro::Task<> ZembraHomeState::insertProjectImage()
{
    const std::shared_ptr<ProjectImagesRepository> database = repository<ProjectImagesRepository>();
    if (!database || !selectedNodeId() || currentVersionLocked() || !_environment.editorPrompts)
        co_return;
    QPointer<ZembraHomeState> self(this);
    const std::optional<qint64> nodeId = selectedNodeId();
    const std::optional<BookImageAsset> image = co_await _environment.editorPrompts->pickProjectImage(database);
    if (!self || !image)
        co_return;
    // The lock is tested a second time along with project and section, because any of the three
    // can change while the picker is open.
    if (!_services->projectSession().isCurrentProject(database) || selectedNodeId() != nodeId || currentVersionLocked())
        co_return;
    if (_visualEditorKey.isAttached()) {
        _visualEditorKey.insertImage(*image);
        co_return;
    }
    EditorTextModel &body = bodyController();
    const BodyTextEdit edit = body_text_formatting::insertImage(*image, body.text(), body.selection());
    body.setValue(edit.text, edit.selection);
}

void ZembraHomeState::copyCurrentSectionAsText()
{
    if (!selectedNodeId())
        return;
    // The text comes from the editor's own models, so edits that are not saved yet are copied too.
    const QString text = ManuscriptFormatting::sectionToPlainText(titleController().text(), bodyController().text());
    if (text.isEmpty()) {
        showMessage(QStringLiteral("Nothing to copy"));
        return;
    }
    if (!_environment.clipboard)
        return;
    _environment.clipboard->setText(text);
    showMessage(QStringLiteral("Current section copied as text"));
}

// ---- planning links --------------------------------------------------------

QCoro::Task<> ZembraHomeState::managePlanningLinks(PlanningItemType type)
{
    const std::shared_ptr<ProjectPlanningRepository> database = repository<ProjectPlanningRepository>();
    const std::optional<qint64> nodeId = selectedNodeId();
    const std::optional<BookNode> node = selectedNode();
    // Folders take no planning links, so the dialog is not offered for them.
    if (!database || !nodeId || !node || node->nodeType == BookNodeType::folder || !_environment.editorPrompts)
        co_return;
    QPointer<ZembraHomeState> self(this);
    std::vector<PlanningItem> items;
    std::set<qint64> linkedBefore;
    try {
        items = database->listPlanningItems(type);
        // The node's ids are kept only if they occur among the items of the requested type. With
        // items 1 and 2 listed and the node linked to 2 and 7, the dialog starts with 2 alone, and
        // the link to 7 is never touched.
        for (qint64 id : database->listPlanningItemIdsForNode(*nodeId)) {
            if (std::any_of(items.begin(), items.end(), [id](const PlanningItem &item) { return item.id == id; }))
                linkedBefore.insert(id);
        }
    } catch (...) {
        showMessage(uiText(QStringLiteral("Links could not be updated")) + QStringLiteral(": ") + currentErrorText());
        co_return;
    }
    const std::optional<std::set<qint64>> chosen =
        co_await _environment.editorPrompts->pickPlanningLinks(items, linkedBefore, type);
    if (!self || !chosen || !_services->projectSession().isCurrentProject(database) || selectedNodeId() != nodeId)
        co_return;
    try {
        // Only differences are written. If 2 was linked and the author chose 1 instead, item 1 is
        // linked, item 2 is unlinked, and an item with the same state before and after causes no
        // write.
        for (const PlanningItem &item : items) {
            const bool was = linkedBefore.count(item.id) > 0;
            const bool now = chosen->count(item.id) > 0;
            if (was != now)
                database->setPlanningItemLinked(*nodeId, item.id, now);
        }
        // The refresh comes once, after all the writes, and sits inside the try so that an error
        // from it is reported as well.
        _services->projectSession().refreshPlanningItems();
    } catch (...) {
        showMessage(uiText(QStringLiteral("Links could not be updated")) + QStringLiteral(": ") + currentErrorText());
    }
}

void ZembraHomeState::removePlanningLink(const PlanningItem &item)
{
    const std::shared_ptr<ProjectPlanningRepository> database = repository<ProjectPlanningRepository>();
    const std::optional<qint64> nodeId = selectedNodeId();
    if (!database || !nodeId)
        return;
    try {
        // The removal takes effect at once, without a question or a dialog.
        database->setPlanningItemLinked(*nodeId, item.id, false);
        if (_services->projectSession().isCurrentProject(database))
            _services->projectSession().refreshPlanningItems();
    } catch (...) {
        showMessage(uiText(QStringLiteral("Link could not be removed")) + QStringLiteral(": ") + currentErrorText());
    }
}

} // namespace zembra
