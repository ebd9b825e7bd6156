#include "features/board/scene_board_prompts.h"

#include "features/board/board_filter_picker_dialog.h"
#include "features/board/scene_board_edit_dialog.h"

namespace zembra {

std::optional<SceneBoardDraft> DialogSceneBoardPrompts::editCard(QWidget *parent, const BookNode &node)
{
    SceneBoardEditDialog dialog(node, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.draft() : std::nullopt;
}

std::optional<std::vector<qint64>> DialogSceneBoardPrompts::pickFilter(QWidget *parent, PlanningItemType type,
                                                                       const std::vector<PlanningItem> &items,
                                                                       const std::vector<qint64> &selected)
{
    BoardFilterPickerDialog dialog(type, items, selected, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedIds();
}

} // namespace zembra
