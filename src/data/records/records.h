#pragma once

#include "data/util/enum_names.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace zembra {

// Records are read from result rows by the store (see data/store/record_rows.h).
class SqlRow;

enum class BookNodeType { book, folder, part, introduction, authorNote, section, chapter, subchapter, scene, note, appendix };
enum class BookNodeStatus { planned, drafting, needsRevision, ready, hidden };
enum class VersionSource { manual, autosave, ai, import };
enum class WritingMood { neutral, novel, romance, detective, horror, fantasy, articles, research, technology, history, poetry };
enum class BookProjectStatus { idea, draft, editing, finalReview, published, archived };

template<> struct EnumNames<BookNodeType> {
    static constexpr const char *typeName = "BookNodeType";
    static constexpr std::array<const char *, 11> names{
        "book", "folder", "part", "introduction", "authorNote", "section",
        "chapter", "subchapter", "scene", "note", "appendix"};
};
template<> struct EnumNames<BookNodeStatus> {
    static constexpr const char *typeName = "BookNodeStatus";
    static constexpr std::array<const char *, 5> names{"planned", "drafting", "needsRevision", "ready", "hidden"};
};
template<> struct EnumNames<VersionSource> {
    static constexpr const char *typeName = "VersionSource";
    static constexpr std::array<const char *, 4> names{"manual", "autosave", "ai", "import"};
};
template<> struct EnumNames<WritingMood> {
    static constexpr const char *typeName = "WritingMood";
    static constexpr std::array<const char *, 11> names{
        "neutral", "novel", "romance", "detective", "horror", "fantasy",
        "articles", "research", "technology", "history", "poetry"};
};
template<> struct EnumNames<BookProjectStatus> {
    static constexpr const char *typeName = "BookProjectStatus";
    static constexpr std::array<const char *, 6> names{"idea", "draft", "editing", "finalReview", "published", "archived"};
};

// An ordered map of texts: JSON attribute maps keep the order of their members.
using StringMap = std::vector<std::pair<QString, QString>>;

// Times are milliseconds since the Unix epoch. A stored value must lie in the
// range a date-time can represent (±100,000,000 days around the epoch).
std::optional<qint64> dateFromEpoch(std::optional<qint64> stored);
// The local date-time for display.
QDateTime localDateTime(qint64 millisecondsSinceEpoch);

// Reads a JSON object of string members; anything that is not such an object
// gives an empty map, and members that are not non-empty strings are dropped.
StringMap stringMapFromJson(const std::optional<QString> &text);

// One node of the book tree.
struct BookNode
{
    qint64 id = 0;
    QString nodeUuid;
    std::optional<qint64> parentId;
    BookNodeType nodeType = BookNodeType::chapter;
    QString title;
    std::optional<QString> summary;
    qint64 position = 0;
    bool includeInExport = false;
    bool includeTitleInExport = false;
    bool startOnNewPage = false;
    BookNodeStatus status = BookNodeStatus::planned;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> trashedAt;
    std::optional<qint64> targetWordCount;

    static BookNode fromMap(const SqlRow &row);
    bool operator==(const BookNode &) const = default;
};

// One stored version of a node's text.
struct NodeVersion
{
    qint64 id = 0;
    qint64 nodeId = 0;
    QString label;
    QString content;
    std::optional<QString> changeNote;
    VersionSource source = VersionSource::manual;
    qint64 wordCount = 0;
    qint64 characterCount = 0;
    bool isCurrent = false;
    bool locked = false;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static NodeVersion fromMap(const SqlRow &row);
    bool operator==(const NodeVersion &) const = default;
};

// The project's single metadata record.
struct ProjectMetadata
{
    QString projectUuid;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> description;
    std::optional<QString> genre;
    QString languageCode;
    WritingMood writingMood = WritingMood::neutral;
    BookProjectStatus status = BookProjectStatus::draft;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> archivedAt;

    static ProjectMetadata fromMap(const SqlRow &row);
    bool operator==(const ProjectMetadata &) const = default;
};

// A note attached to a version, either to the whole text or to a quoted span.
struct VersionComment
{
    qint64 id = 0;
    qint64 versionId = 0;
    QString body;
    std::optional<QString> anchorText;
    std::optional<qint64> anchorStart;
    std::optional<qint64> anchorEnd;
    bool resolved = false;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    bool isAnchored() const { return anchorText.has_value(); }
    static VersionComment fromMap(const SqlRow &row);
    bool operator==(const VersionComment &) const = default;
};

} // namespace zembra
