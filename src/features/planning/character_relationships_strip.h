#pragma once

#include "data/records/planning_records.h"

#include <QFrame>
#include <vector>

namespace zembra {

// The framed box of a character's relationships in the details area: a
// heading with the "Manage relationships" button and one chip per
// relationship (the other character's name and the label).
class CharacterRelationshipsStrip : public QFrame
{
    Q_OBJECT
public:
    static constexpr int padding = 12;

    CharacterRelationshipsStrip(const PlanningItem &character, const std::vector<CharacterRelationship> &relationships,
                                const std::vector<PlanningItem> &characters, QWidget *parent = nullptr);

signals:
    void manageRequested();
};

} // namespace zembra
