/*
 * Makes changed copies of idea map cards and groups, leaving the original record untouched.
 */
#include "data/records/idea_map_records.h"

namespace zembra {

IdeaMapCard IdeaMapCard::copyWith(std::optional<double> newX, std::optional<double> newY,
                                  std::optional<double> newWidth, std::optional<double> newHeight,
                                  std::optional<qint64> newColorValue) const
{
    // Copying the whole record first carries over the ids, texts and times; updatedAt is not
    // refreshed here.
    IdeaMapCard copy = *this;
    // Only none keeps the old value: with x at 40, a given 0 moves the copy to 0.
    copy.x = newX.value_or(x);
    copy.y = newY.value_or(y);
    copy.width = newWidth.value_or(width);
    copy.height = newHeight.value_or(height);
    copy.colorValue = newColorValue.value_or(colorValue);
    return copy;
}

IdeaMapGroup IdeaMapGroup::copyWith(std::optional<double> newX, std::optional<double> newY,
                                    std::optional<double> newWidth, std::optional<double> newHeight) const
{
    IdeaMapGroup copy = *this;
    copy.x = newX.value_or(x);
    copy.y = newY.value_or(y);
    copy.width = newWidth.value_or(width);
    copy.height = newHeight.value_or(height);
    return copy;
}

} // namespace zembra
