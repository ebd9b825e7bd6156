#pragma once

#include "features/editor/autosave_timer.h"
#include "features/editor/editor_text_model.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

// A snapshot of the two draft texts.
struct EditorDraft
{
    QString title;
    QString content; // stored text format
    // What the author changed since the last save: the edits that lead from
    // the persisted content to `content`, as the editor made them; none when
    // the content changed otherwise too (a command that rewrote it whole).
    std::optional<std::vector<TextEdit>> contentEdits;

    // Two drafts are the same texts.
    bool operator==(const EditorDraft &other) const { return title == other.title && content == other.content; }
};

// State of the section being edited: the draft, the last stored texts it is
// compared with, the autosave (after a pause in typing, and within the timer's
// cap while typing goes on) and the in-flight save. The project is out of
// reach here; the owner provides the save itself and the "can save" and
// "locked" answers, and brackets every save with beginSave followed by one of
// completeSave, failSave or abortSave.
//
// Listeners of `changed()` hear only when the saved or the saving flag flips;
// text changes reach the listeners of the two text models directly.
class EditorController : public QObject
{
    Q_OBJECT

public:
    using SaveAction = std::function<QCoro::Task<>()>;
    static constexpr std::chrono::milliseconds kDefaultAutosaveDelay{2000};
    // A save held back by another program reading the book is tried again
    // this soon, whatever the usual delay; the user hears of it only once
    // saves have been held back this long.
    static constexpr std::chrono::milliseconds kHeldBackRetryDelay{250};
    static constexpr std::chrono::milliseconds kHeldBackNoticeAfter{5000};

    // timer: the autosave timer; a capped timer on the Qt event loop when none
    // is given.
    EditorController(std::function<bool()> canSave, std::function<bool()> isLocked, SaveAction save,
                     std::chrono::milliseconds autosaveDelay = kDefaultAutosaveDelay,
                     std::unique_ptr<AutosaveTimer> timer = nullptr, QObject *parent = nullptr);
    ~EditorController() override;

    EditorTextModel &titleController() { return *_title; }
    EditorTextModel &contentController() { return *_content; }
    const EditorTextModel &titleController() const { return *_title; }
    const EditorTextModel &contentController() const { return *_content; }

    EditorDraft draft() const { return {_title->text(), _content->text(), _content->editsSinceMark()}; }
    const QString &persistedTitle() const { return _persistedTitle; }
    const QString &persistedContent() const { return _persistedContent; }
    bool isSaved() const { return _isSaved; }
    bool isSaving() const { return _isSaving; }
    bool isDisposed() const { return _isDisposed; }
    bool isAutosavePending() const { return _timer && _timer->isActive(); }
    std::chrono::milliseconds autosaveDelay() const { return _autosaveDelay; }

    // Shows a freshly read section as the persisted, clean state.
    void load(const QString &title, const QString &content);
    // Throws the draft away, shows the persisted texts again and drops a
    // pending automatic save, so that discarded text is never saved later.
    void discardChanges();
    void cancelAutosave();
    // Holds the automatic save while the user is asked what becomes of the
    // draft: saving it then would store the very text they may be about to
    // discard. Holds nest; when the last one goes, a draft still unsaved is
    // saved again after the usual delay.
    void holdAutosave();
    void releaseAutosave();
    bool isAutosaveHeld() const { return _autosaveHolds > 0; }
    // Claims the save; false while one is running.
    bool beginSave();
    // The save of `draft` (taken before the save began) has been stored.
    void completeSave(const EditorDraft &draft);
    void failSave();
    // The running save met another program reading the book and wrote
    // nothing: the draft stays unsaved and is saved again after
    // kHeldBackRetryDelay, and again, until a save goes through.
    void holdBackSave();
    // The running save threw: held back when another program reading the
    // book refused it, failed otherwise. Answers whether the user is to be
    // told now: at once of a failure, of a hold-back only once it lasts.
    bool failOrHoldBackSave(bool readerRefused);
    // Saves have been held back since the first of them, with none through
    // since.
    bool isHeldBack() const { return _heldBackSince.has_value(); }
    // The same, for at least kHeldBackNoticeAfter (on the timer's clock).
    bool isHeldBackLong() const;
    // The running save belonged to a section that is no longer shown.
    void abortSave();
    void dispose();

signals:
    // The saved or the saving flag changed.
    void changed();
    // load() put new texts in place (also when no flag changed).
    void loaded();

private:
    void onDraftChanged();
    void scheduleAutosave();
    void onAutosaveTimeout();
    void applyText(const QString &title, const QString &content);
    bool matchesPersistedDraft() const;
    void settleFlags();

    EditorTextModel *_title;
    EditorTextModel *_content;
    std::chrono::milliseconds _autosaveDelay;
    SaveAction _save;
    std::function<bool()> _canSave;
    std::function<bool()> _isLocked;
    std::unique_ptr<AutosaveTimer> _timer;
    QString _persistedTitle;
    QString _persistedContent;
    QString _lastSeenTitle;
    QString _lastSeenContent;
    // When the first of the saves held back since the last one through began
    // to wait.
    std::optional<std::chrono::steady_clock::time_point> _heldBackSince;
    int _autosaveHolds = 0;
    bool _applyingText = false;
    bool _isSaved = true;
    bool _isSaving = false;
    bool _isDisposed = false;
};

} // namespace zembra
