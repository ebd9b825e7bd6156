#include "features/editor/unsaved_changes_check.h"

#include "features/editor/editor_controller.h"


namespace zembra {

QCoro::Task<bool> confirmLeaveUnsaved(QPointer<EditorController> editor, UnsavedChangesPrompt ask,
                                      std::function<QCoro::Task<>()> save)
{
    if (!editor || editor->isSaved())
        co_return true;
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
