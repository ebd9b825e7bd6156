#include "features/editor/unsaved_changes_check.h"

#include "features/editor/editor_controller.h"

#include <QPointer>

namespace zembra {

QCoro::Task<bool> confirmLeaveUnsaved(EditorController &editor, UnsavedChangesPrompt ask,
                                      std::function<QCoro::Task<>()> save)
{
    if (editor.isSaved())
        co_return true;
    QPointer<EditorController> guard(&editor);
    std::optional<UnsavedChangesChoice> choice;
    if (ask)
        choice = co_await ask();
    if (!guard || !choice)
        co_return false;
    switch (*choice) {
    case UnsavedChangesChoice::save:
        if (save)
            co_await save();
        co_return guard && guard->isSaved();
    case UnsavedChangesChoice::discard:
        guard->discardChanges();
        co_return true;
    case UnsavedChangesChoice::cancel:
        break;
    }
    co_return false;
}

} // namespace zembra
