/*
 * Builds planning records from database rows and turns string maps into JSON text. The fromMap
 * functions look columns up by name, so a query's column order does not matter, and they keep no
 * state between rows.
 */
#include "data/planning_records.h"

#include <nlohmann/json.hpp>

namespace zembra {

PlanningItem PlanningItem::fromMap(const SqlRow &row)
{
    PlanningItem item;
    item.id = row.requiredInt(u"id");
    item.type = requiredEnumColumn<PlanningItemType>(row, u"item_type");
    item.name = row.requiredText(u"name");
    item.summary = row.optionalText(u"summary");
    item.details = row.optionalText(u"details");
    item.attributes = _stringMapFromJson(row.optionalText(u"attributes_json"));
    return item;
}

CharacterRelationship CharacterRelationship::fromMap(const SqlRow &row)
{
    CharacterRelationship relationship;
    relationship.id = row.requiredInt(u"id");
    relationship.characterAId = row.requiredInt(u"character_a_id");
    relationship.characterBId = row.requiredInt(u"character_b_id");
    relationship.label = row.requiredText(u"label");
    relationship.details = row.optionalText(u"details");
    return relationship;
}

CharacterArcPoint CharacterArcPoint::fromMap(const SqlRow &row)
{
    CharacterArcPoint point;
    point.nodeId = row.requiredInt(u"node_id");
    point.characterId = row.requiredInt(u"character_id");
    point.note = row.requiredText(u"note");
    return point;
}

PlotGridCell PlotGridCell::fromMap(const SqlRow &row)
{
    PlotGridCell cell;
    cell.nodeId = row.requiredInt(u"node_id");
    cell.itemId = row.requiredInt(u"item_id");
    // An absent note becomes a null QString, so here, unlike in the optional fields above, the
    // record does not keep absence as a separate state.
    cell.plotNote = row.optionalText(u"plot_note").value_or(QString());
    return cell;
}

QString _stringMapToJson(const StringMap &map)
{
    // Starting from an explicit object makes an empty map give "{}"; a default-constructed value
    // would dump as "null". The ordered type keeps the map's iteration order in the text.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &[key, value] : map)
        object[key.toStdString()] = value.toStdString();
    return QString::fromStdString(object.dump());
}

} // namespace zembra
