#pragma once

#include "data/store/sql_row.h"
#include "data/util/enum_names.h"

namespace zembra {

// A required time column, checked to lie in the range a date-time can hold.
qint64 requiredDate(const SqlRow &row, QStringView column);

// Reads a required enumeration column by value name (unknown names fail).
template<typename E>
E requiredEnumColumn(const SqlRow &row, QStringView column)
{
    return requireEnum<E>(row.requiredText(column));
}

} // namespace zembra
