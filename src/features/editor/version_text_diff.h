#pragma once

#include "data/util/enum_names.h"

#include <QString>
#include <vector>

namespace zembra {

enum class VersionDiffKind { equal, added, removed, placeholder };

template<> struct EnumNames<VersionDiffKind> {
    static constexpr const char *typeName = "VersionDiffKind";
    static constexpr std::array<const char *, 4> names{"equal", "added", "removed", "placeholder"};
};

struct VersionDiffSpan
{
    QString text;
    VersionDiffKind kind = VersionDiffKind::equal;

    bool operator==(const VersionDiffSpan &) const = default;
};

struct VersionDiffStats
{
    qint64 addedWords = 0;
    qint64 removedWords = 0;
    qint64 changedParagraphs = 0;

    bool operator==(const VersionDiffStats &) const = default;
};

// Two texts compared word by word, as two columns of spans: the left column
// shows the first text with its removals, the right the second with its
// additions, and each column stands a placeholder (the other side's token
// with its visible characters blanked) where the other has a change, so that
// lines stay roughly aligned.
struct VersionTextDiff
{
    std::vector<VersionDiffSpan> left;
    std::vector<VersionDiffSpan> right;
    VersionDiffStats stats;
};

// Tokens are maximal runs of white space or of other characters; a word is a
// token that is not white space. Up to 4,000,000 token pairs the comparison
// is a longest common subsequence; above that, a common prefix and suffix
// with everything between them removed and added.
VersionTextDiff buildVersionTextDiff(const QString &leftText, const QString &rightText);

} // namespace zembra
