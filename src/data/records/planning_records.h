#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {

// The kinds of planning material. Stored by value name; ordering by the stored
// name puts them as character, location, note, plotThread.
enum class PlanningItemType { character, location, plotThread, note };

template<> struct EnumNames<PlanningItemType> {
    static constexpr const char *typeName = "PlanningItemType";
    static constexpr std::array<const char *, 4> names{"character", "location", "plotThread", "note"};
};

// A character, location, plot thread or project note (a `planning_items` row).
struct PlanningItem
{
    qint64 id = 0;
    PlanningItemType type = PlanningItemType::character;
    QString name;
    std::optional<QString> summary;
    std::optional<QString> details;
    StringMap attributes;

    static PlanningItem fromMap(const SqlRow &row);
    bool operator==(const PlanningItem &) const = default;
};

// A relationship between two characters; the smaller id is always first.
struct CharacterRelationship
{
    qint64 id = 0;
    qint64 characterAId = 0;
    qint64 characterBId = 0;
    QString label;
    std::optional<QString> details;

    static CharacterRelationship fromMap(const SqlRow &row);
    bool operator==(const CharacterRelationship &) const = default;
};

// A character's note at one node of the book (one cell of the arc grid).
struct CharacterArcPoint
{
    qint64 nodeId = 0;
    qint64 characterId = 0;
    QString note;

    static CharacterArcPoint fromMap(const SqlRow &row);
    bool operator==(const CharacterArcPoint &) const = default;
};

// A plot thread's note at one node: the plot note of their link row.
struct PlotGridCell
{
    qint64 nodeId = 0;
    qint64 itemId = 0;
    QString plotNote;

    static PlotGridCell fromMap(const SqlRow &row);
    bool operator==(const PlotGridCell &) const = default;
};

// The JSON object text in which a planning item's attributes are stored.
QString stringMapToJson(const StringMap &map);

} // namespace zembra
