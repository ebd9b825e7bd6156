#include "features/editor/editor_save_service.h"

#include "data/store/repositories/project_draft_repository.h"
#include "data/util/ecma_whitespace.h"
#include "features/editor/editor_controller.h"
#include "data/util/error_text.h"
#include "l10n/error_words.h"
#include "session/project_session_controller.h"

namespace zembra {

EditorSaveService::EditorSaveService(ProjectSessionController &session, EditorController &editor, QObject *parent)
    : QObject(parent)
    , _session(session)
    , _editor(editor)
{
    connect(&_editor, &EditorController::loaded, this, &EditorSaveService::onEditorLoaded);
    connect(&_session, &ProjectSessionController::projectReplaced, this, &EditorSaveService::onProjectReplaced);
    onEditorLoaded();
}

void EditorSaveService::onEditorLoaded()
{
    _loadedDatabase = _session.repository<ProjectDraftRepository>();
    _loadedNodeId = _session.selectedNodeId();
}

void EditorSaveService::onProjectReplaced()
{
    // The draft belongs to the project that was there before: drop it, with
    // its pending automatic save and any save in flight.
    _editor.load(QString(), QString());
}

bool EditorSaveService::editorBelongsToSelection() const
{
    const auto loaded = _loadedDatabase.lock();
    return loaded && _session.isCurrentProject(loaded) && _loadedNodeId == _session.selectedNodeId();
}

bool EditorSaveService::matchesSelection(const std::shared_ptr<ProjectDraftRepository> &project, qint64 nodeId,
                                         std::optional<qint64> versionId) const
{
    return _session.isCurrentProject(project) && _session.selectedNodeId() == nodeId
        && (!versionId || versionId == _session.currentVersionId());
}

const EditorSaveService::Measured &EditorSaveService::measure(const QString &storedText)
{
    if (_hasMeasured && storedText == _measuredText)
        return _measured;
    // One walk of the text serves the editor's metrics and the store's
    // counts: this is most of a save's work on a long section.
    const ContentTextMeasure measured = ManuscriptFormatting::measureContent(storedText);
    _hasMeasured = false;
    _measured.metrics = EditorTextMetrics::fromMeasure(measured, storedText);
    _measured.counts = measured.counts;
    _measuredText = storedText;
    _hasMeasured = true;
    return _measured;
}

EditorSaveResult EditorSaveService::save()
{
    const std::shared_ptr<ProjectDraftRepository> database = _session.repository<ProjectDraftRepository>();
    const std::optional<qint64> selected = _session.selectedNodeId();
    if (!database || !selected)
        return {EditorSaveStatus::unavailable, std::nullopt};
    const qint64 nodeId = *selected;

    const std::optional<NodeVersion> current = _session.currentVersion();
    if (current && current->locked) {
        _editor.discardChanges();
        return {EditorSaveStatus::locked, std::nullopt};
    }
    // Text loaded for another project or node is never written here.
    if (!editorBelongsToSelection())
        return {EditorSaveStatus::superseded, std::nullopt};

    const EditorDraft draft = _editor.draft();
    const std::optional<qint64> versionId = _session.currentVersionId();
    EditorTextMetrics before;
    EditorTextMetrics after;
    ContentTextCounts counts;
    try {
        // Like with like: the old text is measured by the same rule as the new.
        before = current ? measure(current->content).metrics : EditorTextMetrics{};
        const Measured &measured = measure(draft.content);
        after = measured.metrics;
        counts = measured.counts;
    } catch (...) {
        return {EditorSaveStatus::failed, currentErrorWords()};
    }

    if (!_editor.beginSave())
        return {EditorSaveStatus::alreadySaving, std::nullopt};

    QString title = ecma::trim(draft.title);
    if (title.isEmpty())
        title = QStringLiteral("Untitled chapter");
    DraftWrite write;
    write.nodeId = nodeId;
    write.versionId = versionId;
    write.content = draft.content;
    write.title = title;
    write.wordsAdded = std::max<qint64>(0, after.words - before.words);
    write.charactersAdded = std::max<qint64>(0, after.characters - before.characters);
    write.contentCounts = counts;
    // The editor's own record of the author's changes: the comments keep
    // their anchors on every word it did not touch.
    write.contentEdits = draft.contentEdits;

    try {
        // Content, title and activity go in one transaction: one commit to
        // wait for, and a failure writes none of them.
        qint64 writtenVersionId = 0;
        try {
            writtenVersionId = database->saveDraft(write);
        } catch (...) {
            // The commit waited a moment for another program reading the
            // book and gave up: the words wait in the editor, not the window.
            if (!isCurrentErrorDatabaseBusy())
                throw;
            const UiText error = currentErrorWords();
            _editor.holdBackSave();
            return {EditorSaveStatus::heldBack, error};
        }

        if (!matchesSelection(database, nodeId, versionId)) {
            _editor.abortSave();
            return {EditorSaveStatus::superseded, std::nullopt};
        }
        _session.refreshAfterSave();
        if (matchesSelection(database, nodeId, writtenVersionId)) {
            _editor.completeSave(draft);
            return {EditorSaveStatus::saved, std::nullopt};
        }
        _editor.abortSave();
        return {EditorSaveStatus::superseded, std::nullopt};
    } catch (...) {
        const UiText error = currentErrorWords();
        _editor.failSave();
        return {EditorSaveStatus::failed, error};
    }
}

} // namespace zembra
