#include "features/editor/unsaved_changes_check.h"

#include "features/editor/editor_controller.h"


namespace zembra {

namespace {

// The editor's automatic save held for as long as the question and its
// answer take; the editor may go away meanwhile.
class AutosaveHold
{
public:
    explicit AutosaveHold(QPointer<EditorController> editor) : _editor(std::move(editor))
    {
        if (_editor)
            _editor->holdAutosave();
    }
    ~AutosaveHold()
    {
        if (_editor)
            _editor->releaseAutosave();
    }
    AutosaveHold(const AutosaveHold &) = delete;
    AutosaveHold &operator=(const AutosaveHold &) = delete;

private:
    QPointer<EditorController> _editor;
};

} // namespace

QCoro::Task<bool> confirmLeaveUnsaved(QPointer<EditorController> editor, UnsavedChangesPrompt ask,
                                      std::function<QCoro::Task<>()> save)
{
    if (!editor || editor->isSaved())
        co_return true;
    // Nothing saves the draft behind the question: "Discard" leaves the
    // section as it was stored before it was asked.
    const AutosaveHold hold(editor);
    std::optional<UnsavedChangesChoice> choice;
    if (ask)
        choice = co_await ask();
    if (!editor || !choice)
        co_return false;
    switch (*choice) {
    case UnsavedChangesChoice::save:
        if (save)
            co_await save();
        co_return editor && editor->isSaved();
    case UnsavedChangesChoice::discard:
        editor->discardChanges();
        co_return true;
    case UnsavedChangesChoice::cancel:
        break;
    }
    co_return false;
}

} // namespace zembra
