/*
 * Turns rows of query results into the program's records, one fromMap per record type. Columns are
 * found by name, so a query must return them under the names used here, whatever table or
 * expression they come from. Most enumerations go through the strict requiredEnumColumn; a
 * project's mood and a collection's kind and filters are read leniently and fall back to a default
 * or to no value. Nothing is written back, so a value replaced while reading stays as it was in
 * the file.
 */
#include "data/records/collection_records.h"
#include "data/store/record_rows.h"
#include "data/records/idea_map_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "data/store/sql_row.h"
#include "data/util/errors.h"

// Reading records from result rows: each record's fromMap applies the common
// reading rules of SqlRow to its own columns.

namespace zembra {

namespace {

// Book nodes of these kinds never carry export flags, whatever is stored.
bool exportFlagsAllowed(BookNodeType type)
{
    // The test names the excluded kinds, so a type added to BookNodeType later carries the flags
    // unless it is listed here.
    return type != BookNodeType::folder && type != BookNodeType::note;
}

// Lenient reading of an enumeration column: NULL, a non-text value or an
// unknown name gives none.
template<typename E>
std::optional<E> lenientEnumColumn(const SqlRow &row, QStringView column)
{
    // find gives a null pointer when the row has no such column, and get_if gives one when the
    // value is not text. Both end in the same empty result, so callers cannot tell a missing
    // column from a NULL or an unknown name.
    const SqlValue *value = row.find(column);
    const QString *name = value ? std::get_if<QString>(value) : nullptr;
    if (!name)
        return std::nullopt;
    return enumFromName<E>(*name);
}

} // namespace

// The dereference relies on dateFromEpoch giving an empty result only for an empty input;
// requiredInt always hands it a number. Columns that may be NULL must call dateFromEpoch with
// optionalInt instead, as trashed_at does.
qint64 requiredDate(const SqlRow &row, QStringView column)
{
    return *dateFromEpoch(row.requiredInt(column));
}

BookNode BookNode::fromMap(const SqlRow &row)
{
    BookNode node;
    node.id = row.requiredInt(u"id");
    node.nodeUuid = row.requiredText(u"node_uuid");
    node.parentId = row.optionalInt(u"parent_id");
    node.nodeType = requiredEnumColumn<BookNodeType>(row, u"node_type");
    node.title = row.requiredText(u"title");
    node.summary = row.optionalText(u"summary");
    node.position = row.requiredInt(u"position");
    // Needs nodeType, so the type has to be read before this. For a folder stored with
    // include_in_export = 1, the && stops at flagsAllowed and the record says false without
    // looking at the column.
    const bool flagsAllowed = exportFlagsAllowed(node.nodeType);
    node.includeInExport = flagsAllowed && row.flag(u"include_in_export");
    node.includeTitleInExport = flagsAllowed && row.flag(u"include_title_in_export");
    node.startOnNewPage = flagsAllowed && row.flag(u"start_on_new_page");
    node.status = requiredEnumColumn<BookNodeStatus>(row, u"status");
    node.createdAt = requiredDate(row, u"created_at");
    node.updatedAt = requiredDate(row, u"updated_at");
    // NULL stays an empty date, which marks a node that is not in the trash.
    node.trashedAt = dateFromEpoch(row.optionalInt(u"trashed_at"));
    node.targetWordCount = row.optionalInt(u"target_word_count");
    return node;
}

NodeVersion NodeVersion::fromMap(const SqlRow &row)
{
    NodeVersion version;
    version.id = row.requiredInt(u"id");
    version.nodeId = row.requiredInt(u"node_id");
    version.label = row.requiredText(u"label");
    version.content = row.requiredText(u"content");
    version.changeNote = row.optionalText(u"change_note");
    version.source = requiredEnumColumn<VersionSource>(row, u"source");
    // Both counts are taken as stored, not counted from content, so code that changes the text
    // must update them in the same write.
    version.wordCount = row.requiredInt(u"word_count");
    version.characterCount = row.requiredInt(u"character_count");
    version.isCurrent = row.flag(u"is_current");
    version.locked = row.flag(u"locked");
    version.createdAt = requiredDate(row, u"created_at");
    version.updatedAt = requiredDate(row, u"updated_at");
    return version;
}

ProjectMetadata ProjectMetadata::fromMap(const SqlRow &row)
{
    ProjectMetadata metadata;
    metadata.projectUuid = row.requiredText(u"project_uuid");
    metadata.title = row.requiredText(u"title");
    metadata.subtitle = row.optionalText(u"subtitle");
    metadata.description = row.optionalText(u"description");
    metadata.genre = row.optionalText(u"genre");
    metadata.languageCode = row.requiredText(u"language_code");
    // Same steps as lenientEnumColumn, with neutral as the fallback: a missing column, a NULL or
    // an unknown mood name does not keep the project from being read. The status below is read
    // strictly.
    const SqlValue *mood = row.find(u"writing_mood");
    const QString *moodName = mood ? std::get_if<QString>(mood) : nullptr;
    metadata.writingMood = moodName ? enumFromName<WritingMood>(*moodName).value_or(WritingMood::neutral)
                                    : WritingMood::neutral;
    metadata.status = requiredEnumColumn<BookProjectStatus>(row, u"status");
    metadata.createdAt = requiredDate(row, u"created_at");
    metadata.updatedAt = requiredDate(row, u"updated_at");
    metadata.archivedAt = dateFromEpoch(row.optionalInt(u"archived_at"));
    return metadata;
}

VersionComment VersionComment::fromMap(const SqlRow &row)
{
    VersionComment comment;
    comment.id = row.requiredInt(u"id");
    comment.versionId = row.requiredInt(u"version_id");
    comment.body = row.requiredText(u"body");
    comment.anchorText = row.optionalText(u"anchor_text");
    // The three anchor values are read independently. Nothing here checks that they are set
    // together or that the start comes before the end, so users of the record must allow for a
    // partial anchor.
    comment.anchorStart = row.optionalInt(u"anchor_start");
    comment.anchorEnd = row.optionalInt(u"anchor_end");
    comment.resolved = row.flag(u"resolved");
    comment.createdAt = requiredDate(row, u"created_at");
    comment.updatedAt = requiredDate(row, u"updated_at");
    return comment;
}

ProjectCollection ProjectCollection::fromMap(const SqlRow &row)
{
    ProjectCollection collection;
    collection.id = row.requiredInt(u"id");
    collection.title = row.requiredText(u"title");
    // An unknown kind reads as manual, so its entries come from the stored node list and not from
    // a search.
    collection.kind = lenientEnumColumn<ProjectCollectionKind>(row, u"collection_kind")
                          .value_or(ProjectCollectionKind::manual);
    collection.queryText = row.optionalText(u"query_text").value_or(QString());
    // An unknown status or type name gives no value, just as NULL does, so that filter drops out
    // instead of failing the whole collection.
    collection.nodeStatus = lenientEnumColumn<BookNodeStatus>(row, u"node_status");
    collection.nodeType = lenientEnumColumn<BookNodeType>(row, u"node_type");
    return collection;
}

ProjectCollectionEntry ProjectCollectionEntry::fromMap(const SqlRow &row)
{
    ProjectCollectionEntry entry;
    // The row is a node's row with two more columns, so "id" must be the node's id; a join that
    // lets the collection's id take that name would fill in the wrong node.
    entry.node = BookNode::fromMap(row);
    // current_word_count and current_preview are not columns of any table in the schema: the query
    // has to compute or alias them. NULL, as for a node with no current version, becomes 0 and an
    // empty text.
    entry.currentWordCount = row.optionalInt(u"current_word_count").value_or(0);
    entry.currentPreview = row.optionalText(u"current_preview").value_or(QString());
    return entry;
}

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
    // Which of the two references is set follows from kind. That is enforced by the table's CHECK
    // and not tested again here.
    card.bookNodeId = row.optionalInt(u"book_node_id");
    card.planningItemId = row.optionalInt(u"planning_item_id");
    card.imageId = row.optionalInt(u"image_id");
    card.x = row.requiredReal(u"x");
    card.y = row.requiredReal(u"y");
    card.width = row.requiredReal(u"width");
    card.height = row.requiredReal(u"height");
    card.title = row.requiredText(u"title");
    card.body = row.requiredText(u"body");
    // The table's default, 4294964416, is above 2147483647, so a signed 32-bit integer cannot hold
    // this value.
    card.colorValue = row.requiredInt(u"color_value");
    card.createdAt = requiredDate(row, u"created_at");
    card.updatedAt = requiredDate(row, u"updated_at");
    return card;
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
    // The width and height read above are stored apart from this flag, so a collapsed group still
    // carries its full size.
    group.collapsed = row.flag(u"collapsed");
    group.createdAt = requiredDate(row, u"created_at");
    group.updatedAt = requiredDate(row, u"updated_at");
    return group;
}

IdeaMapConnection IdeaMapConnection::fromMap(const SqlRow &row)
{
    IdeaMapConnection connection;
    connection.id = row.requiredInt(u"id");
    connection.boardId = row.requiredInt(u"board_id");
    // The order of the two ends is kept as stored; for a directed connection it carries the
    // direction.
    connection.fromCardId = row.requiredInt(u"from_card_id");
    connection.toCardId = row.requiredInt(u"to_card_id");
    connection.directed = row.flag(u"directed");
    connection.label = row.requiredText(u"label");
    connection.createdAt = requiredDate(row, u"created_at");
    return connection;
}

PlanningItem PlanningItem::fromMap(const SqlRow &row)
{
    PlanningItem item;
    item.id = row.requiredInt(u"id");
    item.type = requiredEnumColumn<PlanningItemType>(row, u"item_type");
    item.name = row.requiredText(u"name");
    item.summary = row.optionalText(u"summary");
    item.details = row.optionalText(u"details");
    // The optional is passed on whole, so it is stringMapFromJson that decides what a NULL column
    // becomes.
    item.attributes = stringMapFromJson(row.optionalText(u"attributes_json"));
    return item;
}

CharacterRelationship CharacterRelationship::fromMap(const SqlRow &row)
{
    CharacterRelationship relationship;
    relationship.id = row.requiredInt(u"id");
    // The two ids keep their stored order, so code looking for one character's relationships must
    // compare both fields.
    relationship.characterAId = row.requiredInt(u"character_a_id");
    relationship.characterBId = row.requiredInt(u"character_b_id");
    relationship.label = row.requiredText(u"label");
    relationship.details = row.optionalText(u"details");
    return relationship;
}

CharacterArcPoint CharacterArcPoint::fromMap(const SqlRow &row)
{
    CharacterArcPoint point;
    // There is no id of its own: the node and the character together are the key, as in the table.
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
    // The table forbids NULL in plot_note, so the fallback matters only for a query that yields
    // NULL under that name; the cell then has an empty note.
    cell.plotNote = row.optionalText(u"plot_note").value_or(QString());
    return cell;
}

} // namespace zembra
