#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class EditorController;

// The answer of the "Unsaved changes" question; none when it was dismissed.
enum class UnsavedChangesChoice { discard, cancel, save };

using UnsavedChangesPrompt = std::function<QCoro::Task<std::optional<UnsavedChangesChoice>>()>;

// The leave-unsaved decision over the main editor: true when the caller may
// replace what the editor shows. A clean editor answers true without asking.
// "Save" runs the save and answers whether the editor is clean afterwards;
// "Discard" reverts the draft and stops its pending automatic save, so the
// discarded text cannot be written later; "Cancel" and a dismissal answer
// false, and so does an editor that went away while the question was open.
// From the question to the end of its answer the editor's automatic save is
// held, so nothing stores the draft that "Discard" is about to drop.
// The editor comes as a guarded pointer: the question may outlive it.
QCoro::Task<bool> confirmLeaveUnsaved(QPointer<EditorController> editor, UnsavedChangesPrompt ask,
                                      std::function<QCoro::Task<>()> save);

} // namespace zembra
