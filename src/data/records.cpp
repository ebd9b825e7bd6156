/*
 * Builds typed records from database rows: a fromMap call starts with a default record, fills it
 * column by column and returns it by value. Times pass through _dateFromEpoch, which refuses
 * values a date-time cannot hold, so an exception there leaves the caller without a record. Stored
 * enum names go through requiredEnumColumn, except the writing mood, which has a fallback. The
 * functions keep no state between calls, so rows can be read in any order.
 */
#include "data/records.h"

#include <nlohmann/json.hpp>

namespace zembra {

namespace {
// The range of a date-time: 100,000,000 days either side of the epoch.
constexpr qint64 maxEpochMilliseconds = 8'640'000'000'000'000LL;

// BookNode::fromMap combines this answer with each stored export flag, so folders and notes read
// as false whatever their row holds.
bool exportFlagsAllowed(BookNodeType type)
{
    return type != BookNodeType::folder && type != BookNodeType::note;
}
} // namespace

// None passes through unchanged, and both limits are themselves accepted: 8,640,000,000,000,000 is
// returned as it is, while 8,640,000,000,000,001 throws.
std::optional<qint64> _dateFromEpoch(std::optional<qint64> stored)
{
    if (!stored)
        return std::nullopt;
    if (*stored > maxEpochMilliseconds || *stored < -maxEpochMilliseconds)
        throw ArgumentError(QStringLiteral("Time value %1 is out of range.").arg(*stored));
    return stored;
}

qint64 _requiredDate(const SqlRow &row, QStringView column)
{
    // The dereference relies on _dateFromEpoch giving none only for none; a present value either
    // comes back or throws.
    return *_dateFromEpoch(row.requiredInt(column));
}

QDateTime localDateTime(qint64 millisecondsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch).toLocalTime();
}

// Keeps the members in their stored order. For example, {"a":"x","b":3,"c":""} gives the single
// pair a, x: b is not a string and c is empty.
StringMap _stringMapFromJson(const std::optional<QString> &text)
{
    StringMap result;
    if (!text || text->isEmpty())
        return result;
    const QByteArray utf8 = text->toUtf8();
    // The last argument turns parse exceptions off, so malformed text yields a discarded value,
    // which the next check turns into an empty map.
    const auto decoded = nlohmann::ordered_json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return result;
    for (const auto &[key, value] : decoded.items()) {
        // This test must come before get_ref, which throws when the value is of another type.
        if (!value.is_string())
            continue;
        const auto &string = value.get_ref<const std::string &>();
        if (string.empty())
            continue;
        result.emplace_back(QString::fromStdString(key), QString::fromStdString(string));
    }
    return result;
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
    // The node type has to be read before this point, because it decides whether the three flags
    // below count.
    const bool flagsAllowed = exportFlagsAllowed(node.nodeType);
    node.includeInExport = flagsAllowed && row.flag(u"include_in_export");
    node.includeTitleInExport = flagsAllowed && row.flag(u"include_title_in_export");
    node.startOnNewPage = flagsAllowed && row.flag(u"start_on_new_page");
    node.status = requiredEnumColumn<BookNodeStatus>(row, u"status");
    node.createdAt = _requiredDate(row, u"created_at");
    node.updatedAt = _requiredDate(row, u"updated_at");
    node.trashedAt = _dateFromEpoch(row.optionalInt(u"trashed_at"));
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
    version.wordCount = row.requiredInt(u"word_count");
    version.characterCount = row.requiredInt(u"character_count");
    version.isCurrent = row.flag(u"is_current");
    version.locked = row.flag(u"locked");
    version.createdAt = _requiredDate(row, u"created_at");
    version.updatedAt = _requiredDate(row, u"updated_at");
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
    // A missing column, a value that is not text and an unknown name all end as neutral, so the
    // mood alone cannot stop the metadata from loading.
    const SqlValue *mood = row.find(u"writing_mood");
    const QString *moodName = mood ? std::get_if<QString>(mood) : nullptr;
    metadata.writingMood = moodName ? enumFromName<WritingMood>(*moodName).value_or(WritingMood::neutral)
                                    : WritingMood::neutral;
    metadata.status = requiredEnumColumn<BookProjectStatus>(row, u"status");
    metadata.createdAt = _requiredDate(row, u"created_at");
    metadata.updatedAt = _requiredDate(row, u"updated_at");
    // A project without an archive time keeps none here; a stored time must still lie within the
    // range.
    metadata.archivedAt = _dateFromEpoch(row.optionalInt(u"archived_at"));
    return metadata;
}

VersionComment VersionComment::fromMap(const SqlRow &row)
{
    VersionComment comment;
    comment.id = row.requiredInt(u"id");
    comment.versionId = row.requiredInt(u"version_id");
    comment.body = row.requiredText(u"body");
    // The three anchor fields are read independently of one another, and isAnchored looks only at
    // the text.
    comment.anchorText = row.optionalText(u"anchor_text");
    comment.anchorStart = row.optionalInt(u"anchor_start");
    comment.anchorEnd = row.optionalInt(u"anchor_end");
    comment.resolved = row.flag(u"resolved");
    comment.createdAt = _requiredDate(row, u"created_at");
    comment.updatedAt = _requiredDate(row, u"updated_at");
    return comment;
}

} // namespace zembra
