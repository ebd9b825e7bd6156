/*
 * Writes a string map as compact JSON text, in the map's order.
 */
#include "data/records/planning_records.h"

#include <nlohmann/json.hpp>

namespace zembra {

QString stringMapToJson(const StringMap &map)
{
    // Starting from an explicit object makes an empty map give {} instead of null.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &[key, value] : map)
        object[key.toStdString()] = value.toStdString();
    return QString::fromStdString(object.dump());
}

} // namespace zembra
