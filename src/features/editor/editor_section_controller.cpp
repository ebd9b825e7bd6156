/*
 * Runs the author's commands on the selected section: its versions, comments, text formatting,
 * images, plain-text copy and planning links. A command checks the session, asks the author
 * through the prompts where a choice is needed, and hands the work to the version or comment
 * commands, a repository or the text model. The outcome then goes back into the editor or to the
 * window as a message. Because the session can change while a dialog or save is awaited, commands
 * that go on after a wait hold a QPointer to the controller and stop when it is gone. Registered
 * commands are enabled and disabled again whenever the session reports a change.
 */
#include "features/editor/editor_section_controller.h"

#include "data/store/repositories/project_images_repository.h"
#include "data/store/repositories/project_planning_repository.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "l10n/error_words.h"
#include "features/editor/body_text_formatting.h"
#include "features/editor/editor_comment_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_prompts.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/editor_version_commands.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "ui_kit/workspace_prompts.h"
#include "l10n/app_localizations.h"
#include "platform/rich_clipboard.h"

#include <QPointer>

#include <algorithm>
#include <set>

namespace zembra {

namespace {

// Tells whether a version is still among those of the section, matched by id alone, so a version
// whose label or content has changed since still counts. An empty list gives false.
bool listsVersion(const std::vector<NodeVersion> &versions, qint64 versionId)
{
    return std::any_of(versions.begin(), versions.end(),
                       [versionId](const NodeVersion &version) { return version.id == versionId; });
}

} // namespace

// Only stores what it is given. No command exists and no signal is connected until
// registerCommands is called.
EditorSectionController::EditorSectionController(Services services, Prompts prompts, EditorSectionWindow &window,
                                                 QObject *parent)
    : QObject(parent)
    , _services(services)
    , _prompts(prompts)
    , _window(window)
{
}

// Adds the commands first and ends with updateCommands, which sets the enabled state by id and so
// needs the ids to be registered. From then on the session's changed signal keeps those states up
// to date.
void EditorSectionController::registerCommands(CommandRegistry &commands)
{
    // Turns a member coroutine into a command handler. The coroutine is started anew each time the
    // handler runs, and its task goes to the window, which runs it. The handlers capture this
    // directly, so they may be called only while the controller exists.
    const auto task = [this](QCoro::Task<> (EditorSectionController::*operation)()) {
        return [this, operation]() { _window.runCommand((this->*operation)()); };
    };
    const auto add = [&commands](const char *id, const char *label, CommandRegistry::Handler handler) {
        commands.add(QString::fromLatin1(id), QString::fromUtf8(label), std::move(handler));
    };
    add(command_ids::createVersion, uiKey("New version"), task(&EditorSectionController::createVersionFromCurrent));
    add(command_ids::compareVersions, uiKey("Compare versions"), task(&EditorSectionController::compareVersions));
    add(command_ids::toggleVersionLock, uiKey("Lock current version"),
        task(&EditorSectionController::toggleCurrentVersionLock));
    add(command_ids::addVersionComment, uiKey("Comment on selection"),
        task(&EditorSectionController::addVersionComment));
    add(command_ids::insertProjectImage, uiKey("Insert image"), task(&EditorSectionController::insertProjectImage));
    // Copying is an ordinary function that waits for nothing, so it needs no task and no
    // runCommand.
    add(command_ids::copySectionAsText, uiKey("Copy current section as text"), [this]() { copyCurrentSectionAsText(); });
    _commands = &commands;
    connect(&_services.session, &ProjectSessionController::changed, this, &EditorSectionController::updateCommands);
    updateCommands();
}

// Derives every command's state from the session as it is now, not from what changed, so it can be
// called at any time and any number of times.
void EditorSectionController::updateCommands()
{
    // Without a registry there is nothing to enable; registerCommands sets it.
    if (!_commands)
        return;
    const ProjectSessionController &session = _services.session;
    const std::optional<BookNode> node = session.selectedNode();
    // False for a folder and also when nothing is selected, so one flag covers both cases for the
    // commands below.
    const bool section = node && node->nodeType != BookNodeType::folder;
    const std::optional<NodeVersion> version = session.currentVersion();
    const bool locked = version && version->locked;
    const auto enable = [this](const char *id, bool enabled) {
        _commands->setEnabled(QString::fromLatin1(id), enabled);
    };
    enable(command_ids::createVersion, section);
    // A comparison needs two versions: with one the command is off, with two it is on.
    // compareVersions checks the same limit again for callers that do not come through the
    // registry.
    enable(command_ids::compareVersions, session.versions().size() > 1);
    enable(command_ids::toggleVersionLock, version.has_value());
    // The lock button says what a press will do.
    _commands->setText(QString::fromLatin1(command_ids::toggleVersionLock),
                       QString::fromUtf8(locked ? uiKey("Unlock current version") : uiKey("Lock current version")));
    // The lock is not asked about here: a comment can be added to a locked version, since it
    // leaves the text alone.
    enable(command_ids::addVersionComment, version.has_value());
    // Copying reads a locked version too; an image changes the text.
    enable(command_ids::insertProjectImage, section && !locked);
    enable(command_ids::copySectionAsText, section);
}

EditorTextModel &EditorSectionController::body()
{
    return _services.editor.contentController();
}

// A section without a current version counts as unlocked, so its text can be edited.
bool EditorSectionController::currentVersionLocked() const
{
    const std::optional<NodeVersion> version = _services.session.currentVersion();
    return version && version->locked;
}

// Builds the save that a version command can run before its own work. It resolves to true only if
// the editor is saved afterwards, whatever saveSection itself reported, and to false when the
// controller is gone before or after the wait.
std::function<QCoro::Task<bool>()> EditorSectionController::silentSaveStep()
{
    QPointer<EditorSectionController> self(this);
    return [self]() {
        // The pointer is passed as a parameter, not captured by the inner lambda: parameters are
        // copied into the coroutine's frame and survive a suspension, while captures live in the
        // lambda object, which is destroyed at the end of this statement.
        return [](QPointer<EditorSectionController> controller) -> QCoro::Task<bool> {
            if (!controller)
                co_return false;
            co_await controller->_window.saveSection(false);
            co_return controller && controller->_services.editor.isSaved();
        }(self);
    };
}

// Shows the message for the two outcomes that are handled alike, stale and failed, and returns
// true when it did, so that the caller can stop. Every other status gives false and is left to the
// caller, including completed and the refusals such as lastVersion or saveFailed.
bool EditorSectionController::reportVersionProblem(const VersionCommandResult &result)
{
    switch (result.status) {
    case VersionCommandStatus::stale:
        // The section or its versions changed while the command waited: the
        // choice the author made no longer applies.
        _window.showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        return true;
    case VersionCommandStatus::failed:
        _window.showMessage(uiText(QStringLiteral("Version could not be changed")) + QStringLiteral(": ")
                            + result.error.value_or(QString()));
        return true;
    default:
        return false;
    }
}

// Replaces the body with the version's content and keeps the title that stands in the editor,
// because the title does not come from the version. Without a version the editor is left as it is.
void EditorSectionController::loadIntoEditor(const std::optional<NodeVersion> &version)
{
    if (version)
        _services.editor.load(_services.editor.titleController().text(), version->content);
}

// Joins the translated heading and the error, as in "Comment could not be saved: ...". The
// argument is the untranslated key; it is looked up here, so callers pass uiKey and not uiText. A
// missing error leaves the part after the colon empty.
void EditorSectionController::showCommentProblem(const char *what, const std::optional<QString> &error)
{
    _window.showMessage(uiText(QString::fromUtf8(what)) + QStringLiteral(": ") + error.value_or(QString()));
}

// Answers none when there is no prompts object, the same as when the author dismisses the dialog,
// so callers have one case to handle.
QCoro::Task<std::optional<QString>> EditorSectionController::askCommentBody(std::optional<QString> quotedText,
                                                                            QString initialValue)
{
    if (!_prompts.editor)
        co_return std::nullopt;
    co_return co_await _prompts.editor->askCommentBody(std::move(quotedText), std::move(initialValue));
}

// Makes another version current and shows its text. The question about unsaved changes is passed
// along as a step, so the version commands decide when to ask it. The editor is loaded only on
// completed; after any other status its text stays untouched.
QCoro::Task<> EditorSectionController::selectVersion(NodeVersion version)
{
    QPointer<EditorSectionController> self(this);
    // Holds the guarded pointer in the coroutine's own frame, as in silentSaveStep. If the
    // controller is gone by the time the question is due, the answer is false, which means not
    // confirmed.
    auto confirm = [self]() {
        return [](QPointer<EditorSectionController> controller) -> QCoro::Task<bool> {
            if (!controller)
                co_return false;
            const bool confirmed = co_await controller->_window.confirmLeaveUnsaved();
            co_return confirmed;
        }(self);
    };
    const VersionCommandResult result = co_await _services.versions.selectVersion(std::move(version), confirm);
    if (!self || reportVersionProblem(result))
        co_return;
    if (result.status == VersionCommandStatus::completed)
        loadIntoEditor(result.version);
}

// Asks for a new label, prefilled with the old one. The version is taken by value so that it stays
// valid while the dialog is open.
QCoro::Task<> EditorSectionController::renameVersion(NodeVersion version)
{
    if (!_services.session.hasProject() || !_prompts.editor)
        co_return;
    QPointer<EditorSectionController> self(this);
    // Remembered before the dialog opens, to be compared with the session's project once the
    // author has answered.
    const std::shared_ptr<ProjectFileRepository> database = _services.session.project();
    const QString title = QStringLiteral("Rename version");
    const QString field = QStringLiteral("Version label");
    const std::optional<QString> label = co_await _prompts.editor->askText(title, field, version.label);
    // A label of spaces only is treated like a dismissed dialog: "   " trims to an empty string
    // and ends the command without a message. The trimming serves this test alone; the label is
    // passed on as it was typed.
    if (!self || !label || ecma::trim(*label).isEmpty())
        co_return;
    // The project is checked before the version list, since an id says something only within its
    // own project. The list check also catches a version that was deleted, or a change to another
    // section, while the dialog was open.
    if (!_services.session.isCurrentProject(database) || !listsVersion(_services.session.versions(), version.id)) {
        _window.showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        co_return;
    }
    reportVersionProblem(_services.versions.renameVersion(version, *label));
}

// Waits for nothing, so neither the controller nor the session needs checking again after the
// call. The editor then shows the version the command returned.
QCoro::Task<> EditorSectionController::duplicateVersion(NodeVersion version)
{
    const VersionCommandResult result = _services.versions.duplicateVersion(version);
    if (reportVersionProblem(result))
        co_return;
    loadIntoEditor(result.version);
}

// Deletes a version after a backup, which is handed over as a step for the version commands to
// run. On completed the editor takes the version that comes back with the result, so it does not
// go on showing the deleted one.
QCoro::Task<> EditorSectionController::deleteVersion(NodeVersion version)
{
    QPointer<EditorSectionController> self(this);
    auto backup = [self]() {
        return [](QPointer<EditorSectionController> controller) -> QCoro::Task<bool> {
            if (!controller)
                co_return false;
            // The backup gets the silent save as a step of its own, so the window can write the
            // unsaved text first and have it included in the backup.
            std::function<QCoro::Task<bool>()> save = controller->silentSaveStep();
            const bool backedUp = co_await controller->_window.backupBeforeVersionDelete(std::move(save));
            co_return backedUp;
        }(self);
    };
    const VersionCommandResult result = co_await _services.versions.deleteVersion(std::move(version), backup);
    if (!self || reportVersionProblem(result))
        co_return;
    // Stale and failed have been reported above, so only the outcomes particular to deleting
    // remain. Both refusals leave the editor's text alone.
    switch (result.status) {
    case VersionCommandStatus::lastVersion:
        _window.showMessage(QStringLiteral("A chapter must keep at least one version"));
        break;
    case VersionCommandStatus::backupFailed:
        _window.showMessage(QStringLiteral("Version was not deleted because backup failed"));
        break;
    case VersionCommandStatus::completed: loadIntoEditor(result.version); break;
    default: break;
    }
}

// Passes on whether the editor is saved, together with a way to save it, so the version commands
// can save before they lock. A failed save is the one outcome with a message here beyond those of
// reportVersionProblem.
QCoro::Task<> EditorSectionController::toggleVersionLock(NodeVersion version)
{
    QPointer<EditorSectionController> self(this);
    const bool saved = _services.editor.isSaved();
    EditorVersionCommands::Step saveFirst = silentSaveStep();
    const VersionCommandResult result =
        co_await _services.versions.toggleVersionLock(std::move(version), saved, std::move(saveFirst));
    if (!self || reportVersionProblem(result))
        co_return;
    if (result.status == VersionCommandStatus::saveFailed)
        _window.showMessage(QStringLiteral("Save the current version before locking it"));
}

// The form behind the registered command: it looks up the current version when it runs, and does
// nothing if there is none.
QCoro::Task<> EditorSectionController::toggleCurrentVersionLock()
{
    if (const std::optional<NodeVersion> version = _services.session.currentVersion())
        co_await toggleVersionLock(*version);
}

// Starts a new version from the text in the editor. Nothing is loaded on completed, unlike after
// duplicating or creating from a comparison, because the text came from the editor in the first
// place.
QCoro::Task<> EditorSectionController::createVersionFromCurrent()
{
    QPointer<EditorSectionController> self(this);
    // A copy, taken before the save step can wait, so later changes to the text model do not alter
    // it.
    const QString text = body().text();
    EditorVersionCommands::Step saveFirst = silentSaveStep();
    const VersionCommandResult result = co_await _services.versions.createFromCurrent(text, std::move(saveFirst));
    if (!self)
        co_return;
    // failed is handled here to say that the version could not be created, instead of the general
    // wording in reportVersionProblem. Of the two statuses that function reports, only stale can
    // therefore reach it through default.
    switch (result.status) {
    case VersionCommandStatus::unavailable: _window.showMessage(QStringLiteral("Select a chapter first")); break;
    case VersionCommandStatus::saveFailed:
        _window.showMessage(QStringLiteral("Save the current version before creating a new one"));
        break;
    case VersionCommandStatus::completed: _window.showMessage(QStringLiteral("New version created")); break;
    case VersionCommandStatus::failed:
        _window.showMessage(uiText(QStringLiteral("Version could not be created")) + QStringLiteral(": ")
                    + result.error.value_or(QString()));
        break;
    default: reportVersionProblem(result); break;
    }
}

// Shows the versions side by side and carries out what the author chose: a new version from the
// chosen one, or a switch to it.
QCoro::Task<> EditorSectionController::compareVersions()
{
    if (_services.session.versions().size() < 2) {
        _window.showMessage(QStringLiteral("Create at least two versions first"));
        co_return;
    }
    if (!_prompts.editor)
        co_return;
    QPointer<EditorSectionController> self(this);
    // Project and section are both remembered: the project may stay the same while another section
    // is selected, and the answer must not be applied there.
    const std::shared_ptr<ProjectFileRepository> database = _services.session.project();
    const std::optional<qint64> nodeId = _services.session.selectedNodeId();
    const std::optional<qint64> currentVersionId = _services.session.currentVersionId();
    std::vector<NodeVersion> versions = _services.session.versions();
    const double textScale = _window.textScale();
    const std::optional<VersionComparisonAction> action =
        co_await _prompts.editor->compareVersions(currentVersionId, std::move(versions), textScale);
    if (!self || !action)
        co_return;
    // The dialog was open for a while: act only on a version that still
    // belongs to the section it was shown for.
    if (!_services.session.isCurrentProject(database) || _services.session.selectedNodeId() != nodeId
        || !listsVersion(_services.session.versions(), action->version.id)) {
        _window.showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        co_return;
    }
    // The switch goes through selectVersion and so asks about unsaved changes, just as a direct
    // selection does.
    if (action->type == VersionComparisonActionType::createVersion)
        createVersionFromComparison(action->version);
    else
        co_await selectVersion(action->version);
}

// Reports a problem if there is one, then loads the new version and confirms it. Statuses without
// a message of their own, neither completed nor stale nor failed, end silently.
void EditorSectionController::createVersionFromComparison(const NodeVersion &version)
{
    const VersionCommandResult result = _services.versions.createFromComparison(version);
    if (reportVersionProblem(result) || result.status != VersionCommandStatus::completed)
        return;
    loadIntoEditor(result.version);
    _window.showMessage(QStringLiteral("Version created from comparison"));
}


// Adds a comment to the current version, anchored to the selected text or, without a valid
// selection, to none. The order matters: save, read the selection, ask, check the session again,
// write.
QCoro::Task<> EditorSectionController::addVersionComment()
{
    if (!_services.session.hasProject() || !_services.session.currentVersionId())
        co_return;
    QPointer<EditorSectionController> self(this);
    // The anchor consists of offsets into the editor's text, so that text has to be stored before
    // they are taken; otherwise they could point at other words in the saved version. If the text
    // is still unsaved after the attempt, the command ends.
    if (!_services.editor.isSaved()) {
        co_await _window.saveSection(false);
        if (!self || !_services.editor.isSaved())
            co_return;
    }
    // Read after the save and together with the selection, so the check after the dialog compares
    // against the version the offsets were taken from.
    const std::shared_ptr<ProjectFileRepository> database = _services.session.project();
    const std::optional<qint64> versionId = _services.session.currentVersionId();
    const QString &text = body().text();
    const TextSelection selection = body().selection();
    std::optional<VersionCommentAnchor> anchor;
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
    // The version is compared and not just the section: offsets taken in one version of a section
    // mean nothing in another.
    if (!_services.session.isCurrentProject(database) || _services.session.currentVersionId() != versionId) {
        _window.showMessage(QStringLiteral("The version changed in the meantime; nothing was done"));
        co_return;
    }
    const CommentCommandResult result = _services.comments.addComment(anchor, *body);
    if (result.status == CommentCommandStatus::failed) {
        showCommentProblem(uiKey("Comment could not be saved"), result.error);
        co_return;
    }
    _window.showComments();
}

// The dialog opens with the quoted text and the present body. An answer that is blank after
// trimming changes nothing, so a comment cannot be emptied this way.
QCoro::Task<> EditorSectionController::editVersionComment(VersionComment comment)
{
    if (!_services.session.hasProject())
        co_return;
    QPointer<EditorSectionController> self(this);
    const std::shared_ptr<ProjectFileRepository> database = _services.session.project();
    const std::optional<QString> body = co_await askCommentBody(comment.anchorText, comment.body);
    if (!self || !body || ecma::trim(*body).isEmpty())
        co_return;
    // Only the project is compared again. No offsets are taken from the editor here, so a change
    // of section in the meantime does not stop the edit.
    if (!_services.session.isCurrentProject(database))
        co_return;
    const CommentCommandResult result = _services.comments.editComment(comment, *body);
    if (result.status == CommentCommandStatus::failed)
        showCommentProblem(uiKey("Comment could not be saved"), result.error);
}

// Asks nothing and waits for nothing, so the project checked here is still the one in use when the
// comment is written.
void EditorSectionController::toggleVersionCommentResolved(const VersionComment &comment)
{
    if (!_services.session.hasProject())
        return;
    const CommentCommandResult result = _services.comments.toggleResolved(comment);
    if (result.status == CommentCommandStatus::failed)
        showCommentProblem(uiKey("Comment could not be saved"), result.error);
}

// Asks for confirmation first. Without a prompts object to ask through, nothing is deleted.
QCoro::Task<> EditorSectionController::deleteVersionComment(VersionComment comment)
{
    if (!_services.session.hasProject() || !_prompts.choices)
        co_return;
    QPointer<EditorSectionController> self(this);
    const std::shared_ptr<ProjectFileRepository> database = _services.session.project();
    std::vector<PromptAction> actions;
    actions.push_back({QStringLiteral("Cancel"), PromptActionKind::text, QString()});
    actions.push_back({QStringLiteral("Delete"), PromptActionKind::filled, QStringLiteral("delete"), true});
    const UiText title = QStringLiteral("Delete comment");
    const UiText question = QStringLiteral("Delete this editorial comment?");
    const std::optional<int> answer = co_await _prompts.choices->choose(title, question, std::move(actions));
    // Delete is the second action, at index 1. Cancel gives 0 and a dismissed dialog gives none;
    // both differ from 1 and end the command. Changing the order of the actions means changing
    // this number.
    if (!self || answer != 1 || !_services.session.isCurrentProject(database))
        co_return;
    const CommentCommandResult result = _services.comments.deleteComment(comment);
    if (result.status == CommentCommandStatus::failed)
        showCommentProblem(uiKey("Comment could not be deleted"), result.error);
}

// Selects the words a comment quotes, going by its stored offsets; it does not compare the text
// found there with the quote.
void EditorSectionController::selectVersionCommentAnchor(const VersionComment &comment)
{
    const QString &text = body().text();
    // Both offsets must be present, inside the text and in order. In a text of 10 units, 4 to 10
    // is accepted, 4 to 11 runs past the end and 5 to 5 is empty; the last two lead to the message
    // below. A comment made without a selection ends there too.
    if (comment.anchorStart && comment.anchorEnd && *comment.anchorStart >= 0 && *comment.anchorEnd <= text.size()
        && *comment.anchorStart < *comment.anchorEnd) {
        const int start = body_text_formatting::clampOffset(*comment.anchorStart, text, false);
        const int end = body_text_formatting::clampOffset(*comment.anchorEnd, text, true);
        body().setSelection(TextSelection{start, end});
        return;
    }
    _window.showMessage(QStringLiteral("The quoted text has changed and is no longer anchored"));
}


// ---- formatting ------------------------------------------------------------

void EditorSectionController::applyTextFormat(TextFormatAction action)
{
    // Checked here as well, because this function is no registered command and no disabled button
    // stands in front of it.
    if (!_services.session.selectedNodeId() || currentVersionLocked())
        return;
    // An attached visual editor does the formatting itself; the text model is changed directly
    // only when there is none.
    if (_visualEditor.isAttached()) {
        _visualEditor.format(action);
        return;
    }
    EditorTextModel &body = _services.editor.contentController();
    // No edit comes back when the action does not apply, and then the model is not written.
    // Otherwise text and selection are set in one call, so the selection always belongs to the new
    // text.
    if (const std::optional<BodyTextEdit> edit = body_text_formatting::apply(action, body.text(), body.selection()))
        body.setValue(edit->text, edit->selection);
}

// Lets the author pick an image of the project and inserts it at the selection. All conditions are
// checked before the dialog, so that it does not open for nothing.
QCoro::Task<> EditorSectionController::insertProjectImage()
{
    const std::shared_ptr<ProjectImagesRepository> database = _services.session.repository<ProjectImagesRepository>();
    if (!database || !_services.session.selectedNodeId() || currentVersionLocked() || !_prompts.editor)
        co_return;
    QPointer<EditorSectionController> self(this);
    const std::optional<qint64> nodeId = _services.session.selectedNodeId();
    const std::optional<BookImageAsset> image = co_await _prompts.editor->pickProjectImage(database);
    if (!self || !image)
        co_return;
    // The lock is checked a second time, along with project and section, because the version may
    // have been locked, or a locked one selected, while the picker was open.
    if (!_services.session.isCurrentProject(database) || _services.session.selectedNodeId() != nodeId || currentVersionLocked())
        co_return;
    if (_visualEditor.isAttached()) {
        _visualEditor.insertImage(*image);
        co_return;
    }
    EditorTextModel &body = _services.editor.contentController();
    // Text and selection are read only now, after the picker has closed, so the image goes where
    // the selection is at this moment.
    const BodyTextEdit edit = body_text_formatting::insertImage(*image, body.text(), body.selection());
    body.setValue(edit.text, edit.selection);
}

// Takes title and body from the editor, not from the stored version, so unsaved changes are copied
// too.
void EditorSectionController::copyCurrentSectionAsText()
{
    if (!_services.session.selectedNodeId())
        return;
    const QString text = ManuscriptFormatting::sectionToPlainText(_services.editor.titleController().text(), body().text());
    if (text.isEmpty()) {
        _window.showMessage(QStringLiteral("Nothing to copy"));
        return;
    }
    if (!_prompts.clipboard)
        return;
    _prompts.clipboard->setText(text);
    _window.showMessage(QStringLiteral("Current section copied as text"));
}

// ---- planning links --------------------------------------------------------

QCoro::Task<> EditorSectionController::managePlanningLinks(PlanningItemType type)
{
    // Links are offered for a section only, not for a folder. The picker is filled from the
    // repository, and afterwards only the differences are written.
    const std::shared_ptr<ProjectPlanningRepository> database = _services.session.repository<ProjectPlanningRepository>();
    const std::optional<qint64> nodeId = _services.session.selectedNodeId();
    const std::optional<BookNode> node = _services.session.selectedNode();
    if (!database || !nodeId || !node || node->nodeType == BookNodeType::folder || !_prompts.editor)
        co_return;
    QPointer<EditorSectionController> self(this);
    std::vector<PlanningItem> items;
    std::set<qint64> linkedBefore;
    try {
        items = database->listPlanningItems(type);
        // The node's linked ids are narrowed to items of the requested type. Links to other types
        // are not passed to the picker and cannot be removed by its answer.
        for (qint64 id : database->listPlanningItemIdsForNode(*nodeId)) {
            if (std::any_of(items.begin(), items.end(), [id](const PlanningItem &item) { return item.id == id; }))
                linkedBefore.insert(id);
        }
    } catch (...) {
        _window.showMessage(uiText(QStringLiteral("Links could not be updated")) + QStringLiteral(": ") + currentErrorWords().translated());
        co_return;
    }
    const std::optional<std::set<qint64>> chosen =
        co_await _prompts.editor->pickPlanningLinks(items, linkedBefore, type);
    // The list of items and the links before belong to this node, so an answer given after a
    // change of project or section is dropped.
    if (!self || !chosen || !_services.session.isCurrentProject(database) || _services.session.selectedNodeId() != nodeId)
        co_return;
    try {
        // Writes only what changed. With items 1, 2 and 3, links to 1 and 2 before and 2 and 3
        // chosen, 1 is unlinked, 3 is linked and 2 is not touched. An id in the answer that is not
        // among the items is ignored.
        for (const PlanningItem &item : items) {
            const bool was = linkedBefore.count(item.id) > 0;
            const bool now = chosen->count(item.id) > 0;
            if (was != now)
                database->setPlanningItemLinked(*nodeId, item.id, now);
        }
        _services.session.refreshPlanningItems();
    } catch (...) {
        _window.showMessage(uiText(QStringLiteral("Links could not be updated")) + QStringLiteral(": ") + currentErrorWords().translated());
    }
}

// Unlinks a single item from the selected node without asking. The item itself is not deleted, and
// a failure is shown as a message instead of being raised.
void EditorSectionController::removePlanningLink(const PlanningItem &item)
{
    const std::shared_ptr<ProjectPlanningRepository> database = _services.session.repository<ProjectPlanningRepository>();
    const std::optional<qint64> nodeId = _services.session.selectedNodeId();
    if (!database || !nodeId)
        return;
    try {
        database->setPlanningItemLinked(*nodeId, item.id, false);
        if (_services.session.isCurrentProject(database))
            _services.session.refreshPlanningItems();
    } catch (...) {
        _window.showMessage(uiText(QStringLiteral("Link could not be removed")) + QStringLiteral(": ") + currentErrorWords().translated());
    }
}

} // namespace zembra
