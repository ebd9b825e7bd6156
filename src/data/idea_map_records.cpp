/*
 * Turns database rows into board, card, group and connection values, and makes altered copies of
 * cards and groups. Each fromMap starts from a default object and fills it column by column, so
 * the names used here must match the columns of the row passed in. copyWith leaves its source
 * untouched and changes only the returned value; nothing here writes to the database.
 */
#include "data/idea_map_records.h"

namespace zembra {

IdeaMapBoard IdeaMapBoard::fromMap(const SqlRow &row)
{
    IdeaMapBoard board;
    board.id = row.requiredInt(u"id");
    board.title = row.requiredText(u"title");
    board.isDefault = row.flag(u"is_default");
    return board;
}

IdeaMapCard IdeaMapCard::fromMap(const SqlRow &row)
{
    IdeaMapCard card;
    card.id = row.requiredInt(u"id");
    card.boardId = row.requiredInt(u"board_id");
    card.kind = requiredEnumColumn<IdeaMapCardKind>(row, u"card_kind");
    // These three are read as optionals, so a card may lack any of them; nothing here ties the ids
    // that are present to the card's kind.
    card.bookNodeId = row.optionalInt(u"book_node_id");
    card.planningItemId = row.optionalInt(u"planning_item_id");
    card.imageId = row.optionalInt(u"image_id");
    card.x = row.requiredReal(u"x");
    card.y = row.requiredReal(u"y");
    card.width = row.requiredReal(u"width");
    card.height = row.requiredReal(u"height");
    card.title = row.requiredText(u"title");
    card.body = row.requiredText(u"body");
    card.colorValue = row.requiredInt(u"color_value");
    card.createdAt = _requiredDate(row, u"created_at");
    card.updatedAt = _requiredDate(row, u"updated_at");
    return card;
}

IdeaMapCard IdeaMapCard::copyWith(std::optional<double> newX, std::optional<double> newY,
                                  std::optional<double> newWidth, std::optional<double> newHeight,
                                  std::optional<qint64> newColorValue) const
{
    IdeaMapCard copy = *this;
    copy.x = newX.value_or(x);
    copy.y = newY.value_or(y);
    copy.width = newWidth.value_or(width);
    copy.height = newHeight.value_or(height);
    copy.colorValue = newColorValue.value_or(colorValue);
    return copy;
}

IdeaMapGroup IdeaMapGroup::fromMap(const SqlRow &row)
{
    IdeaMapGroup group;
    group.id = row.requiredInt(u"id");
    group.boardId = row.requiredInt(u"board_id");
    group.title = row.requiredText(u"title");
    group.x = row.requiredReal(u"x");
    group.y = row.requiredReal(u"y");
    group.width = row.requiredReal(u"width");
    group.height = row.requiredReal(u"height");
    group.colorValue = row.requiredInt(u"color_value");
    group.collapsed = row.flag(u"collapsed");
    group.createdAt = _requiredDate(row, u"created_at");
    group.updatedAt = _requiredDate(row, u"updated_at");
    return group;
}

// Works as for cards but takes no colour: colorValue comes from the source, as do title, collapsed
// and updatedAt.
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

IdeaMapConnection IdeaMapConnection::fromMap(const SqlRow &row)
{
    IdeaMapConnection connection;
    connection.id = row.requiredInt(u"id");
    connection.boardId = row.requiredInt(u"board_id");
    // Both ends are required, and their order is kept for undirected connections too, since
    // directed is a separate flag.
    connection.fromCardId = row.requiredInt(u"from_card_id");
    connection.toCardId = row.requiredInt(u"to_card_id");
    connection.directed = row.flag(u"directed");
    connection.label = row.requiredText(u"label");
    connection.createdAt = _requiredDate(row, u"created_at");
    return connection;
}

} // namespace zembra
