#include "features/editor/editor_controller.h"

#include <QDebug>

#include <algorithm>

namespace zembra {

namespace {

// Runs the owner's save without waiting for it: the timer callback returns at
// once and the save continues on the event loop. Nothing of the controller is
// touched afterwards, so the controller may go away while the save waits, and
// no error leaves the timer callback.
QCoro::Task<> runSave(EditorController::SaveAction save)
{
    try {
        co_await save();
    } catch (const std::exception &error) {
        qWarning() << "Automatic save failed:" << error.what();
    } catch (...) {
        qWarning() << "Automatic save failed";
    }
}

} // namespace

EditorController::EditorController(std::function<bool()> canSave, std::function<bool()> isLocked, SaveAction save,
                                   std::chrono::milliseconds autosaveDelay, std::unique_ptr<AutosaveTimer> timer,
                                   QObject *parent)
    : QObject(parent)
    , _title(new EditorTextModel(this))
    , _content(new EditorTextModel(this))
    , _autosaveDelay(autosaveDelay)
    , _save(std::move(save))
    , _canSave(std::move(canSave))
    , _isLocked(std::move(isLocked))
    , _timer(timer ? std::move(timer) : std::make_unique<CappedAutosaveTimer>())
{
    connect(_title, &EditorTextModel::changed, this, &EditorController::onDraftChanged);
    connect(_content, &EditorTextModel::changed, this, &EditorController::onDraftChanged);
}

EditorController::~EditorController()
{
    if (_timer)
        _timer->stop();
}

bool EditorController::matchesPersistedDraft() const
{
    return _title->text() == _persistedTitle && _content->text() == _persistedContent;
}

void EditorController::onDraftChanged()
{
    if (_applyingText || _isDisposed)
        return;
    const QString &title = _title->text();
    const QString &content = _content->text();
    // A selection-only change.
    if (title == _lastSeenTitle && content == _lastSeenContent)
        return;
    _lastSeenTitle = title;
    _lastSeenContent = content;

    // Typing into a locked version is undone straight away.
    if (_isLocked && _isLocked()) {
        discardChanges();
        return;
    }
    const bool matches = matchesPersistedDraft();
    if (matches != _isSaved) {
        _isSaved = matches;
        emit changed();
    }
    if (matches) {
        // Nothing is left to save: nothing is held back any more.
        _heldBackSince.reset();
        cancelAutosave();
    } else {
        scheduleAutosave();
    }
}

void EditorController::scheduleAutosave()
{
    if (_isDisposed || !_canSave || !_canSave() || (_isLocked && _isLocked())) {
        cancelAutosave();
        return;
    }
    // A restart, not a stop and a start: the timer keeps counting its cap
    // from the first unsaved change, so that typing without a pause is still
    // saved.
    const std::chrono::milliseconds delay =
        _heldBackSince ? std::min(_autosaveDelay, kHeldBackRetryDelay) : _autosaveDelay;
    _timer->start(delay, [this] { onAutosaveTimeout(); });
}

void EditorController::onAutosaveTimeout()
{
    // A held save is made again once the hold is released.
    if (_isDisposed || _isSaved || _isSaving || _autosaveHolds > 0)
        return;
    if (!_canSave || !_canSave() || (_isLocked && _isLocked()) || !_save)
        return;
    runSave(_save);
}

void EditorController::cancelAutosave()
{
    if (_timer)
        _timer->stop();
}

void EditorController::holdAutosave()
{
    ++_autosaveHolds;
}

void EditorController::releaseAutosave()
{
    if (_autosaveHolds == 0 || --_autosaveHolds > 0)
        return;
    if (!_isSaved && !_isSaving)
        scheduleAutosave();
}

bool EditorController::beginSave()
{
    if (_isSaving)
        return false;
    cancelAutosave();
    _isSaving = true;
    emit changed();
    return true;
}

void EditorController::completeSave(const EditorDraft &draft)
{
    _persistedTitle = draft.title;
    _persistedContent = draft.content;
    // The record of the author's changes starts again from the saved text;
    // changes made while the save ran have no record against it.
    _content->markEdits(_content->text() == draft.content);
    _heldBackSince.reset();
    _isSaving = false;
    _isSaved = matchesPersistedDraft();
    emit changed();
    if (!_isSaved)
        scheduleAutosave();
}

void EditorController::failSave()
{
    if (!_isSaving)
        return;
    _heldBackSince.reset();
    _isSaving = false;
    emit changed();
    // A save that keeps failing is retried after every delay while the draft
    // still differs.
    if (!_isSaved)
        scheduleAutosave();
}

void EditorController::holdBackSave()
{
    if (!_isSaving)
        return;
    // A save of a section with nothing unsaved in it (the user's save of a
    // saved section) holds nothing back: no wait begins, none is retried.
    if (_isSaved)
        _heldBackSince.reset();
    else if (!_heldBackSince)
        _heldBackSince = _timer->now();
    _isSaving = false;
    emit changed();
    if (!_isSaved)
        scheduleAutosave();
}

bool EditorController::failOrHoldBackSave(bool readerRefused)
{
    if (!readerRefused) {
        failSave();
        return true;
    }
    holdBackSave();
    return isHeldBackLong();
}

bool EditorController::isHeldBackLong() const
{
    return _heldBackSince && _timer->now() - *_heldBackSince >= kHeldBackNoticeAfter;
}

void EditorController::abortSave()
{
    if (!_isSaving)
        return;
    _isSaving = false;
    emit changed();
}

void EditorController::settleFlags()
{
    _heldBackSince.reset();
    const bool notify = !_isSaved || _isSaving;
    _isSaved = true;
    _isSaving = false;
    if (notify)
        emit changed();
}

void EditorController::discardChanges()
{
    cancelAutosave();
    applyText(_persistedTitle, _persistedContent);
    settleFlags();
}

void EditorController::load(const QString &title, const QString &content)
{
    cancelAutosave();
    applyText(title, content);
    _persistedTitle = title;
    _persistedContent = content;
    settleFlags();
    emit loaded();
}

void EditorController::applyText(const QString &title, const QString &content)
{
    _applyingText = true;
    _title->setText(title);
    _content->setText(content);
    _content->markEdits();
    _lastSeenTitle = title;
    _lastSeenContent = content;
    _applyingText = false;
}

void EditorController::dispose()
{
    if (_isDisposed)
        return;
    _isDisposed = true;
    cancelAutosave();
    disconnect(_title, nullptr, this, nullptr);
    disconnect(_content, nullptr, this, nullptr);
}

} // namespace zembra
