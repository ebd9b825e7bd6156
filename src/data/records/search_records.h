#pragma once

#include <QString>

namespace zembra {

// One hit of the quick search: the preview is the start of the stored text.
struct SearchHit
{
    qint64 nodeId = 0;
    QString nodeTitle;
    QString preview;

    bool operator==(const SearchHit &) const = default;
};

// A current version that contains the searched text at least once.
struct ProjectTextMatch
{
    qint64 nodeId = 0;
    QString nodeTitle;
    qint64 versionId = 0;
    QString versionLabel;
    QString snippet; // around the first match, on one line
    qint64 matchCount = 0;
    bool locked = false;

    bool operator==(const ProjectTextMatch &) const = default;
};

struct ProjectReplaceResult
{
    qint64 replacements = 0;    // occurrences replaced
    qint64 versionsChanged = 0; // versions rewritten

    bool operator==(const ProjectReplaceResult &) const = default;
};

} // namespace zembra
