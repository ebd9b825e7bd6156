#pragma once

#include "data/records/planning_records.h"

#include <QDialog>

namespace zembra {

// "Delete planning item": asks before an item goes, with its links. Enter
// answers the safe "Cancel".
class PlanningDeleteDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int messageWidth = 420;

    explicit PlanningDeleteDialog(const PlanningItem &item, QWidget *parent = nullptr);
};

} // namespace zembra
