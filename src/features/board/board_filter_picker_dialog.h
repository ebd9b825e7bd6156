#pragma once

#include "data/records/planning_records.h"
#include "ui_kit/collection_dialog_frame.h"

#include <vector>

class QLineEdit;
class QStackedWidget;

namespace zembra {

class CollectionCheckList;

// The characters or plot threads the board filters by: a search over the
// names and a list to tick. Ticks hidden by the search stay; Clear empties
// them, and Apply answers them in the order they were ticked.
class BoardFilterPickerDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 520;
    static constexpr int contentHeight = 480;

    BoardFilterPickerDialog(PlanningItemType type, const std::vector<PlanningItem> &items,
                            const std::vector<qint64> &selected, QWidget *parent = nullptr);

    const std::vector<qint64> &selectedIds() const { return _selected; }
    bool showsNoItems() const;

    // The dialog's title for a type: "Filter by characters" or
    // "Filter by plot threads".
    static QString titleOf(PlanningItemType type);

private:
    void _filter();
    void _showCount();
    void _setChecked(qint64 id, bool checked);

    std::vector<qint64> _selected;
    QLineEdit *_search = nullptr;
    CollectionCheckList *_list = nullptr;
    QStackedWidget *_pages = nullptr;
    LocalizedButton *_apply = nullptr;
};

} // namespace zembra
