/*
 * Asks the board's two questions through modal dialogs that live on the stack, so the answer is
 * returned by value before the dialog is destroyed.
 */
#include "features/board/scene_board_prompts.h"

#include "features/board/board_filter_picker_dialog.h"
#include "features/board/scene_board_edit_dialog.h"
#include "ui_kit/dialog_input_keeper.h"

namespace zembra {

DialogSceneBoardPrompts::DialogSceneBoardPrompts(WorkspaceSaveRegistry *saves)
    : _saves(saves)
{
}

std::optional<SceneBoardDraft> DialogSceneBoardPrompts::editCard(QWidget *parent, const BookNode &node)
{
    // Only an accepted dialog yields its draft; closing it in another way gives nothing, which
    // editNode() takes as "write nothing".
    SceneBoardEditDialog dialog(node, parent);
    const int result = execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    return result == QDialog::Accepted ? dialog.draft() : std::nullopt;
}

std::optional<std::vector<qint64>> DialogSceneBoardPrompts::pickFilter(QWidget *parent, PlanningItemType type,
                                                                       const std::vector<PlanningItem> &items,
                                                                       const std::vector<qint64> &selected)
{
    BoardFilterPickerDialog dialog(type, items, selected, parent);
    // An accepted dialog with nothing chosen gives an empty list, which clears the filter, while a
    // cancel gives no list.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedIds();
}

} // namespace zembra
