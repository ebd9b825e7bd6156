#pragma once

#include "data/records/planning_records.h"

#include <QFrame>

namespace zembra {

// The attributes box of an item: each stored attribute's label in bold (the
// field's label, or the key for a key the kind has no field for) and its
// value beneath, divided from the next.
class PlanningAttributes : public QFrame
{
    Q_OBJECT
public:
    static constexpr int padding = 12;

    explicit PlanningAttributes(const PlanningItem &item, QWidget *parent = nullptr);
};

} // namespace zembra
