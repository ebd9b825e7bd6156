/*
 * Searches and replaces text in the current versions of nodes that are not in the trash. The quick
 * search leaves matching to SQLite's LIKE and returns the start of each text as a preview. Finding
 * and replacing instead run StoredTextMatcher over the content in memory and visit the nodes in
 * the same order. The version ids that finding reports are what replacing takes as its selection,
 * and replacing looks for the matches again in freshly read text instead of relying on earlier
 * positions.
 */
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"

#include "data/util/ecma_whitespace.h"
#include "data/text/manuscript_formatting.h"
#include "data/store/sql_helpers.h"
#include "data/text/stored_text_matcher.h"
#include "data/text/text_edits.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

namespace {

// Both widths count UTF-16 units of a QString, not visible characters.
constexpr qsizetype snippetBefore = 60;
constexpr qsizetype snippetAfter = 100;

// The text around the first match on one line: every run of white space
// (line breaks included) becomes one space. The window never cuts a
// surrogate pair in two.
QString snippetAround(const QString &content, qsizetype matchStart, qsizetype matchLength)
{
    // A match at 200 of length 5 gives the window 140 to 305, with the end exclusive. A match at
    // 20 starts the window at 0, and a text of 250 units ends it at 250.
    qsizetype start = std::max<qsizetype>(0, matchStart - snippetBefore);
    qsizetype end = std::min(content.size(), matchStart + matchLength + snippetAfter);
    // Both ends move outward, so a split pair is taken in whole and the window grows by at most
    // one unit on each side.
    if (start > 0 && content.at(start).isLowSurrogate() && content.at(start - 1).isHighSurrogate())
        --start;
    if (end < content.size() && content.at(end).isLowSurrogate() && content.at(end - 1).isHighSurrogate())
        ++end;
    QString collapsed;
    collapsed.reserve(end - start);
    // Starting as false lets white space at the edge of the window add one space, which the final
    // trim removes.
    bool inSpace = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = content.at(i);
        if (ecma::isWhiteSpace(c)) {
            if (!inSpace)
                collapsed.append(u' ');
            inSpace = true;
        } else {
            collapsed.append(c);
            inSpace = false;
        }
    }
    return ecma::trim(collapsed);
}

} // namespace

// Returns at most 50 hits. The preview is the first 180 characters of the content, so it need not
// contain the match. A query of white space alone returns nothing; without that check the pattern
// would be "%%", which matches any text.
std::vector<SearchHit> ProjectDatabase::searchCurrentVersions(const QString &query)
{
    const QString trimmed = ecma::trim(query);
    if (trimmed.isEmpty())
        return {};
    // The user's text is one bound value; its "%" and "_" stay wildcards.
    const QString pattern = QStringLiteral("%") + trimmed + QStringLiteral("%");
    // The numbered parameter ?1 is bound once and used for both title and content, so a hit in
    // either is enough. LIKE ignores case for ASCII letters by default.
    const auto rows = sql::queryRows(database(),
                                     "SELECT n.id, n.title, substr(v.content, 1, 180) AS preview "
                                     "FROM book_nodes n "
                                     "JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 "
                                     "WHERE n.trashed_at IS NULL AND (n.title LIKE ?1 OR v.content LIKE ?1) "
                                     "ORDER BY n.position, n.id LIMIT 50",
                                     pattern);
    std::vector<SearchHit> hits;
    hits.reserve(rows.size());
    for (const SqlRow &row : rows)
        hits.push_back({row.requiredInt(u"id"), row.requiredText(u"title"), row.requiredText(u"preview")});
    return hits;
}

// Gives one entry per version that has a match, with the number of matches and a snippet of the
// first. The query is not trimmed, so searching for a space works.
std::vector<ProjectTextMatch> ProjectDatabase::findProjectTextMatches(const QString &query, bool caseSensitive)
{
    if (query.isEmpty())
        return {};
    const StoredTextMatcher matcher(query, caseSensitive);
    // "parent_id IS NOT NULL" is 0 for top-level nodes, which puts them first; children follow,
    // grouped by parent.
    SQLite::Statement statement(database(),
                                "SELECT n.id, n.title, v.id, v.label, v.content, v.locked "
                                "FROM book_nodes n "
                                "JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 "
                                "WHERE n.trashed_at IS NULL "
                                "ORDER BY n.parent_id IS NOT NULL, n.parent_id, n.position, n.id");
    std::vector<ProjectTextMatch> result;
    while (statement.executeStep()) {
        // Passing the byte count reads the whole content even if it holds a zero character, where
        // a plain C string would end.
        const auto column = statement.getColumn(4);
        const QString content = QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
        const std::vector<qsizetype> starts = matcher.matches(content);
        if (starts.empty())
            continue;
        ProjectTextMatch match;
        match.nodeId = statement.getColumn(0).getInt64();
        match.nodeTitle = QString::fromUtf8(statement.getColumn(1).getText());
        match.versionId = statement.getColumn(2).getInt64();
        match.versionLabel = QString::fromUtf8(statement.getColumn(3).getText());
        match.snippet = snippetAround(content, starts.front(), matcher.length());
        match.matchCount = qint64(starts.size());
        // Locked needs both integer storage and the value 1, so a stored 2 reads as unlocked.
        match.locked = statement.getColumn(5).getInt64() == 1 && statement.getColumn(5).isInteger();
        result.push_back(std::move(match));
    }
    return result;
}

// Changes only current versions named in versionIds, so an empty set changes nothing, and ids of
// older versions or of trashed nodes are passed over. Locked versions are skipped without an error
// and are not counted in the result.
ProjectReplaceResult ProjectDatabase::replaceProjectText(const QString &query, const QString &replacement,
                                                         bool caseSensitive, const QSet<qint64> &versionIds)
{
    if (query.isEmpty())
        return {};
    const StoredTextMatcher matcher(query, caseSensitive);
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // The texts are read inside the same transaction as the writes, so the match positions belong
    // to the content being replaced.
    return sql::inTransaction(db, [&] {
        ProjectReplaceResult result;
        const auto rows = sql::queryRows(db,
                                         "SELECT n.id AS node_id, v.id AS version_id, v.content, v.locked "
                                         "FROM book_nodes n "
                                         "JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 "
                                         "WHERE n.trashed_at IS NULL "
                                         "ORDER BY n.parent_id IS NOT NULL, n.parent_id, n.position, n.id");
        for (const SqlRow &row : rows) {
            const qint64 versionId = row.requiredInt(u"version_id");
            if (!versionIds.contains(versionId))
                continue;
            const QString content = row.requiredText(u"content");
            const std::vector<qsizetype> starts = matcher.matches(content);
            if (starts.empty() || row.flag(u"locked"))
                continue;
            const QString updated = matcher.replaced(content, starts, replacement);
            // The same counting rule as every other write of a version's content.
            const ContentTextCounts counts = ManuscriptFormatting::contentCounts(updated);
            // The replace knows where every change is: anchors follow them
            // exactly, with no comparison of the texts.
            const std::vector<TextEdit> edits =
                text_edits::ofReplacements(starts, matcher.length(), replacement.size());
            // This runs before the update, while the row still holds the old text in which the
            // starts were found.
            detail::reanchorVersionComments(db, updated, versionId, &edits);
            sql::execute(db,
                         "UPDATE node_versions SET content = ?, word_count = ?, character_count = ?, "
                         "updated_at = ? WHERE id = ?",
                         updated, counts.words, counts.characters, now, versionId);
            detail::touchNode(db, row.requiredInt(u"node_id"), now);
            // Three matches in one version and two in another give 5 replacements and 2 changed
            // versions.
            result.replacements += qint64(starts.size());
            result.versionsChanged += 1;
        }
        return result;
    });
}

} // namespace zembra
