#pragma once

#include "data/records/planning_records.h"

#include <QDialog>

#include <optional>
#include <set>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace zembra {

// "Manage links": the planning items of one type with a search field; the
// ticked ones are the items to link. Cancelling discards the ticks.
class PlanningLinksPickerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 480;
    static constexpr int dialogHeight = 500;

    PlanningLinksPickerDialog(std::vector<PlanningItem> items, std::set<qint64> selectedIds, PlanningItemType type,
                              QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    const std::set<qint64> &selected() const { return _selected; }
    // The items the list shows for the present query.
    std::vector<PlanningItem> listed() const;
    void toggle(qint64 id);
    const std::optional<std::set<qint64>> &result() const { return _result; }
    void apply();

private:
    void redrawList();

    std::vector<PlanningItem> _items;
    std::set<qint64> _selected;
    PlanningItemType _type;
    QLineEdit *_search;
    QWidget *_list = nullptr;
    QVBoxLayout *_listHolder;
    std::optional<std::set<qint64>> _result;
};

std::optional<std::set<qint64>> showPlanningLinksPicker(QWidget *parent, std::vector<PlanningItem> items,
                                                        std::set<qint64> selectedIds, PlanningItemType type);

} // namespace zembra
