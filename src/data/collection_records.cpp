/*
 * Builds collection records from SQL rows, column by column. Enumeration columns are read
 * leniently, so a name this program does not know leaves a default or an empty value.
 */
#include "data/collection_records.h"

namespace zembra {

namespace {
// Lenient reading of an enumeration column: NULL, a non-text value or an
// unknown name gives none.
template<typename E>
std::optional<E> lenientEnumColumn(const SqlRow &row, QStringView column)
{
    const SqlValue *value = row.find(column);
    const QString *name = value ? std::get_if<QString>(value) : nullptr;
    if (!name)
        return std::nullopt;
    return enumFromName<E>(*name);
}
} // namespace

ProjectCollection ProjectCollection::fromMap(const SqlRow &row)
{
    ProjectCollection collection;
    collection.id = row.requiredInt(u"id");
    collection.title = row.requiredText(u"title");
    // An unknown kind becomes manual, whereas an unknown status or type below stays empty.
    collection.kind = lenientEnumColumn<ProjectCollectionKind>(row, u"collection_kind")
                          .value_or(ProjectCollectionKind::manual);
    collection.queryText = row.optionalText(u"query_text").value_or(QString());
    collection.nodeStatus = lenientEnumColumn<BookNodeStatus>(row, u"node_status");
    collection.nodeType = lenientEnumColumn<BookNodeType>(row, u"node_type");
    return collection;
}

// The row must carry the node's own columns beside the two current_ ones, since BookNode reads the
// same row. An absent count becomes 0.
ProjectCollectionEntry ProjectCollectionEntry::fromMap(const SqlRow &row)
{
    ProjectCollectionEntry entry;
    entry.node = BookNode::fromMap(row);
    entry.currentWordCount = row.optionalInt(u"current_word_count").value_or(0);
    entry.currentPreview = row.optionalText(u"current_preview").value_or(QString());
    return entry;
}

} // namespace zembra
