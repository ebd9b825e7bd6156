#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {

// A manual collection lists chosen nodes in the user's order; a saved search
// finds its members anew from a stored query and filters.
enum class ProjectCollectionKind { manual, savedSearch };

template<> struct EnumNames<ProjectCollectionKind> {
    static constexpr const char *typeName = "ProjectCollectionKind";
    static constexpr std::array<const char *, 2> names{"manual", "savedSearch"};
};

// One `project_collections` row. Unknown stored names are tolerated: a kind
// reads as manual, a status or node type as none.
struct ProjectCollection
{
    qint64 id = 0;
    QString title;
    ProjectCollectionKind kind = ProjectCollectionKind::manual;
    QString queryText;
    std::optional<BookNodeStatus> nodeStatus;
    std::optional<BookNodeType> nodeType;

    static ProjectCollection fromMap(const SqlRow &row);
    bool operator==(const ProjectCollection &) const = default;
};

// One member of a collection listing, with its current version's word count
// and the beginning of its stored text.
struct ProjectCollectionEntry
{
    BookNode node;
    qint64 currentWordCount = 0;
    QString currentPreview;

    static ProjectCollectionEntry fromMap(const SqlRow &row);
    bool operator==(const ProjectCollectionEntry &) const = default;
};

} // namespace zembra
