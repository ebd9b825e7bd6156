#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace zembra {

// Literal search in stored texts for project-wide find and replace. Every
// character of the query stands for itself; letters of any script may be
// compared ignoring case. Matches are found from left to right without
// overlap, and a match that touches a format marker ("<!-- zembra-... -->")
// or an image reference (from "![" to ")" around "zembra-image:<id>", or a
// bare "zembra-image:<id>") is never reported: replacing text there would
// silently change formatting or point a reference at another image.
class StoredTextMatcher
{
public:
    StoredTextMatcher(QString query, bool caseSensitive);

    // Start offsets (UTF-16 code units) of the matches; each is length() long.
    std::vector<qsizetype> matches(const QString &content) const;
    qsizetype length() const { return m_query.size(); }

    // The content with every match replaced by the replacement, taken literally.
    QString replaced(const QString &content, const std::vector<qsizetype> &starts,
                     const QString &replacement) const;

    // Spans [start, end) of the format markers and image references of a
    // stored text, sorted and merged.
    static std::vector<std::pair<qsizetype, qsizetype>> protectedRanges(const QString &content);

private:
    QString m_query;
    Qt::CaseSensitivity m_case;
};

} // namespace zembra
