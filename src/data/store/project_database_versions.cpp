// Versions of a node's text, comments on versions and the writing activity.
#include "data/store/project_database.h"

#include "data/text/word_count.h"
#include "data/store/project_database_internal.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/text_edits.h"
#include "data/store/sql_helpers.h"

#include <QHash>

#include <QDateTime>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace zembra {

namespace {

// Stores and reads the versions of a node's text, the comments on them and the writing sessions.
// The helpers in the unnamed namespace open no transaction themselves, so saveDraft can join a
// content change, the title and the activity in one commit. A node is meant to have one current
// version, so the row that held the flag is cleared or deleted before another gets it. New content
// for an existing version goes through rewriteVersionContent, which moves the comments' anchors
// while the old text is still in the row, because the move is worked out from both texts.
constexpr const char *kVersionColumns =
    "id, node_id, label, content, change_note, source, word_count, character_count, is_current, locked, "
    "created_at, updated_at";
constexpr const char *kCommentColumns =
    "id, version_id, body, anchor_text, anchor_start, anchor_end, resolved, created_at, updated_at";

// A writing session stays open while the author saves at least every 30 minutes.
constexpr qint64 kSessionWindowMs = 30LL * 60 * 1000;

// The tail is pasted into the SQL as it stands, so values belong in its placeholders. Callers keep
// the result in a function-local static, so each query string is built once.
std::string versionQuery(const char *tail)
{
    return std::string("SELECT ") + kVersionColumns + " FROM node_versions " + tail;
}

std::string commentQuery(const char *tail)
{
    return std::string("SELECT ") + kCommentColumns + " FROM version_comments " + tail;
}

// A missing row is passed on as an empty result, not an error; a caller that needs the version
// throws versionNotFound itself.
std::optional<NodeVersion> readVersion(const std::optional<SqlRow> &row)
{
    if (!row)
        return std::nullopt;
    return NodeVersion::fromMap(*row);
}

StateError versionNotFound(qint64 versionId)
{
    return StateError(QStringLiteral("Version %1 was not found.").arg(versionId));
}

ArgumentError emptyCommentBody()
{
    return ArgumentError(QStringLiteral("Comment body cannot be empty."));
}


// The writes below run inside the caller's transaction.

qint64 insertVersion(SQLite::Database &db, qint64 now, const QString &content, const QString &label, qint64 nodeId,
                     const CreateVersionOptions &options, const std::optional<ContentTextCounts> &known = std::nullopt)
{
    // Counts handed in are stored without a check, so they must belong to this very content. The
    // text is counted here when the caller has none.
    const ContentTextCounts counts = known ? *known : ManuscriptFormatting::contentCounts(content);
    // Clearing comes before the insert; the other way round it would also unset the new row.
    // Without makeCurrent the node's current version stays as it is.
    if (options.makeCurrent)
        sql::execute(db, "UPDATE node_versions SET is_current = 0 WHERE node_id = ? AND is_current != 0", nodeId);
    const qint64 id = sql::insert(db,
                                  "INSERT INTO node_versions (node_id, label, content, change_note, source, "
                                  "word_count, character_count, is_current, locked, created_at, updated_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                                  nodeId, label, content, options.changeNote, enumName(options.source),
                                  counts.words, counts.characters, options.makeCurrent, now, now);
    detail::touchNode(db, nodeId, now);
    return id;
}

// `edits`, when the writer knows them, lead from the stored content to the
// new one (the comments' anchors follow them).
void rewriteVersionContent(SQLite::Database &db, qint64 now, const QString &content, qint64 versionId,
                           const std::optional<ContentTextCounts> &known = std::nullopt,
                           const std::vector<TextEdit> *edits = nullptr)
{
    const ContentTextCounts counts = known ? *known : ManuscriptFormatting::contentCounts(content);
    // Read first because an UPDATE on an unknown id would change nothing and report nothing. The
    // same row gives the lock flag and the node to touch.
    auto row = sql::queryRow(db, "SELECT node_id, locked FROM node_versions WHERE id = ?", versionId);
    if (!row)
        throw versionNotFound(versionId);
    // The lock guards the text: in these functions a content rewrite is what it stops, while label
    // changes do not ask for it.
    if (row->flag(u"locked"))
        throw StateError(QStringLiteral("Version %1 is locked.").arg(versionId));
    const qint64 nodeId = row->requiredInt(u"node_id");
    // Must run before the UPDATE below. It reads the old text from the row, and once the new text
    // is stored the two would be equal, so it would return early and leave the anchors at their
    // old offsets.
    detail::reanchorVersionComments(db, content, versionId, edits);
    sql::execute(db,
                 "UPDATE node_versions SET content = ?, word_count = ?, character_count = ?, updated_at = ? "
                 "WHERE id = ?",
                 content, counts.words, counts.characters, now, versionId);
    detail::touchNode(db, nodeId, now);
}

void addWritingActivity(SQLite::Database &db, qint64 now, qint64 nodeId, qint64 wordsAdded, qint64 charactersAdded)
{
    // Each amount is clamped on its own: a save that removes 12 words but adds 5 characters counts
    // as 0 words and 5 characters, so deleting never lowers a session's totals.
    const qint64 words = std::max<qint64>(0, wordsAdded);
    const qint64 characters = std::max<qint64>(0, charactersAdded);
    if (words == 0 && characters == 0)
        return;
    // The day key is part of the session lookup, so a save under a new day key opens a new session
    // even when the last save was a minute ago.
    const QString day = zembra::dayKey(now);
    // The window slides with every recorded save. After saves at 10:00 and 10:29 the session stays
    // open through 10:59; a save at 11:05 starts another.
    const auto session = sql::queryInt(db,
                                       "SELECT id FROM writing_sessions WHERE node_id = ? AND day_key = ? "
                                       "AND updated_at >= ? ORDER BY updated_at DESC LIMIT 1",
                                       nodeId, day, now - kSessionWindowMs);
    if (!session) {
        sql::insert(db,
                    "INSERT INTO writing_sessions (node_id, day_key, started_at, updated_at, words_added, "
                    "characters_added) VALUES (?, ?, ?, ?, ?, ?)",
                    nodeId, day, now, now, words, characters);
        return;
    }
    // Adding inside the statement keeps what the session already holds. started_at is left alone,
    // so the row spans from its first save to its latest.
    sql::execute(db,
                 "UPDATE writing_sessions SET updated_at = ?, words_added = words_added + ?, "
                 "characters_added = characters_added + ? WHERE id = ?",
                 now, words, characters, *session);
}

} // namespace

std::vector<NodeVersion> ProjectDatabase::listVersions(qint64 nodeId)
{
    // The comparison gives 1 for the current version, which puts it on top. The id settles the
    // order of versions updated in the same millisecond.
    static const std::string query =
        versionQuery("WHERE node_id = ? ORDER BY is_current = 1 DESC, updated_at DESC, id DESC");
    return sql::queryRecords<NodeVersion>(database(), query.c_str(), nodeId);
}

std::optional<NodeVersion> ProjectDatabase::getCurrentVersion(qint64 nodeId)
{
    static const std::string query = versionQuery("WHERE node_id = ? AND is_current = 1 LIMIT 1");
    return readVersion(sql::queryRow(database(), query.c_str(), nodeId));
}

// The result runs parallel to nodeIds: slot n belongs to nodeIds[n] and is empty when that node
// has no current version. For ids 7, 9, 7 where only 7 has one, slots 0 and 2 hold it and slot 1
// is empty.
std::vector<std::optional<NodeVersion>> ProjectDatabase::getCurrentVersions(const std::vector<qint64> &nodeIds)
{
    // The ids travel as one JSON array in one parameter, so the statement text stays the same for
    // any number of ids and does not run into SQLite's limit on bound parameters.
    static const std::string query =
        versionQuery("WHERE is_current = 1 AND node_id IN (SELECT value FROM json_each(?))");
    std::vector<NodeVersion> read =
        sql::queryRecords<NodeVersion>(database(), query.c_str(), sql::jsonIdArray(nodeIds));
    // The query returns rows in no set order and skips nodes without a current version, so rows
    // are matched to the request by node id, not by position.
    QHash<qint64, size_t> byNode;
    byNode.reserve(qsizetype(read.size()));
    for (size_t n = 0; n < read.size(); ++n)
        byNode.insert(read[n].nodeId, n); // with two current versions (a damaged file), either one
    std::vector<std::optional<NodeVersion>> versions(nodeIds.size());
    for (size_t n = 0; n < nodeIds.size(); ++n) {
        if (const auto found = byNode.constFind(nodeIds[n]); found != byNode.cend())
            versions[n] = read[found.value()];
    }
    return versions;
}

std::optional<NodeVersion> ProjectDatabase::getVersion(qint64 versionId)
{
    static const std::string query = versionQuery("WHERE id = ? LIMIT 1");
    return readVersion(sql::queryRow(database(), query.c_str(), versionId));
}

qint64 ProjectDatabase::createVersion(const QString &content, const QString &label, qint64 nodeId,
                                      const CreateVersionOptions &options)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    return sql::inTransaction(db, [&] { return insertVersion(db, now, content, label, nodeId, options); });
}

// No edits are known here, so the comments' anchors follow a comparison of the two texts. Throws
// for an unknown or a locked version.
void ProjectDatabase::updateVersionContent(const QString &content, qint64 versionId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] { rewriteVersionContent(db, now, content, versionId); });
}

qint64 ProjectDatabase::duplicateVersion(qint64 versionId)
{
    const auto version = getVersion(versionId);
    if (!version)
        throw versionNotFound(versionId);
    // The copy becomes the node's current version and starts unlocked even when the original is
    // locked. Its counts are worked out afresh, and the original's comments stay with the
    // original.
    return createVersion(version->content, version->label + QStringLiteral(" copy"), version->nodeId,
                         {QStringLiteral("Duplicated from ") + version->label, version->source, true});
}

void ProjectDatabase::deleteVersion(qint64 versionId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        // The node and the current flag have to be read before the DELETE, which takes them away.
        // An unknown id ends quietly here instead of throwing.
        auto row = sql::queryRow(db, "SELECT node_id, is_current FROM node_versions WHERE id = ?", versionId);
        if (!row)
            return;
        const qint64 nodeId = row->requiredInt(u"node_id");
        sql::execute(db, "DELETE FROM node_versions WHERE id = ?", versionId);
        if (row->flag(u"is_current")) {
            // Runs after the DELETE, so it cannot pick the version being removed. The most
            // recently updated one left takes over; if none is left, the node has no current
            // version.
            const auto successor = sql::queryInt(db,
                                                 "SELECT id FROM node_versions WHERE node_id = ? "
                                                 "ORDER BY updated_at DESC, id DESC LIMIT 1",
                                                 nodeId);
            if (successor)
                sql::execute(db, "UPDATE node_versions SET is_current = 1, updated_at = ? WHERE id = ?", now,
                             *successor);
        }
        detail::touchNode(db, nodeId, now);
    });
}

void ProjectDatabase::makeVersionCurrent(qint64 versionId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        // Looked up before anything is written, so an unknown id throws while the old current
        // version still has its flag.
        const auto nodeId = sql::queryInt(db, "SELECT node_id FROM node_versions WHERE id = ?", versionId);
        if (!nodeId)
            throw versionNotFound(versionId);
        // Clear all, then set one. In the reverse order this statement would also clear the
        // version just chosen, as it belongs to the same node.
        sql::execute(db, "UPDATE node_versions SET is_current = 0 WHERE node_id = ? AND is_current != 0", *nodeId);
        sql::execute(db, "UPDATE node_versions SET is_current = 1, updated_at = ? WHERE id = ?", now, versionId);
        detail::touchNode(db, *nodeId, now);
    });
}

void ProjectDatabase::updateVersionLabel(const QString &label, qint64 versionId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // An unknown id matches no row and raises no error. A single statement is atomic in SQLite, so
    // no transaction is opened.
    sql::execute(db, "UPDATE node_versions SET label = ?, updated_at = ? WHERE id = ?", label, now, versionId);
}

void ProjectDatabase::setVersionLocked(bool locked, qint64 versionId)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::execute(db, "UPDATE node_versions SET locked = ?, updated_at = ? WHERE id = ?", locked, now, versionId);
}

std::vector<VersionComment> ProjectDatabase::listVersionComments(qint64 versionId, bool includeResolved)
{
    // resolved sorts 0 before 1, so open comments come first, and within each group the oldest
    // leads.
    static const std::string all = commentQuery("WHERE version_id = ? ORDER BY resolved, created_at, id");
    static const std::string open =
        commentQuery("WHERE version_id = ? AND resolved = 0 ORDER BY resolved, created_at, id");
    return sql::queryRecords<VersionComment>(database(), (includeResolved ? all : open).c_str(), versionId);
}

qint64 ProjectDatabase::createVersionComment(qint64 versionId, const QString &body,
                                             const std::optional<QString> &anchorText,
                                             std::optional<qint64> anchorStart, std::optional<qint64> anchorEnd)
{
    const QString trimmedBody = ecma::trim(body);
    if (trimmedBody.isEmpty())
        throw emptyCommentBody();
    SQLite::Database &db = database();
    const qint64 now = m_context.now();

    std::optional<QString> storedAnchor;
    std::optional<qint64> start;
    std::optional<qint64> end;
    // An empty anchor text counts as none: the comment then belongs to the version as a whole,
    // with text and both offsets stored as NULL.
    if (anchorText && !anchorText->isEmpty()) {
        const auto row = sql::queryRow(db, "SELECT content FROM node_versions WHERE id = ?", versionId);
        if (!row)
            throw versionNotFound(versionId);
        const QString content = row->requiredText(u"content");
        // The text is kept even when it is not found in the content below. Such a comment has no
        // offsets, and reanchorVersionComments passes it over.
        storedAnchor = anchorText;
        const qint64 length = anchorText->size();
        // The bounds are tested before the slice, which needs a range inside the text. In "the cat
        // saw the cat" the offsets 12 to 19 hold for "the cat" and keep the second passage; 11 to
        // 18 do not match, so the search below finds the first, 0 to 7.
        const bool givenOffsetsHold = anchorStart && anchorEnd && *anchorStart >= 0 && *anchorEnd <= content.size()
            && *anchorStart < *anchorEnd
            && QStringView(content).sliced(*anchorStart, *anchorEnd - *anchorStart) == *anchorText;
        if (givenOffsetsHold) {
            start = anchorStart;
            end = anchorEnd;
        } else if (const qsizetype found = content.indexOf(*anchorText); found >= 0) {
            start = qint64(found);
            end = qint64(found) + length;
        }
    }
    return sql::insert(db,
                       "INSERT INTO version_comments (version_id, body, anchor_text, anchor_start, anchor_end, "
                       "resolved, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?)",
                       versionId, trimmedBody, storedAnchor, start, end, now, now);
}

void ProjectDatabase::updateVersionComment(qint64 commentId, const CommentChanges &changes)
{
    // An absent body stays empty and is bound as NULL, which COALESCE turns into the stored value.
    // A body that is given but blank is refused, not taken as absent.
    std::optional<QString> body;
    if (changes.body) {
        body = ecma::trim(*changes.body);
        if (body->isEmpty())
            throw emptyCommentBody();
    }
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::execute(db,
                 "UPDATE version_comments SET body = COALESCE(?1, body), resolved = COALESCE(?2, resolved), "
                 "updated_at = ?3 WHERE id = ?4",
                 body, changes.resolved, now, commentId);
}

void ProjectDatabase::deleteVersionComment(qint64 commentId)
{
    sql::execute(database(), "DELETE FROM version_comments WHERE id = ?", commentId);
}

void detail::reanchorVersionComments(SQLite::Database &db, const QString &content, qint64 versionId,
                                     const std::vector<TextEdit> *edits)
{
    // A comment whose offsets were once cleared is not picked up here again, even if its words
    // later return to the text.
    const auto rows = sql::queryRows(db,
                                     "SELECT id, anchor_text, anchor_start, anchor_end FROM version_comments "
                                     "WHERE version_id = ? AND anchor_text IS NOT NULL AND anchor_text != '' "
                                     "AND anchor_start IS NOT NULL AND anchor_end IS NOT NULL",
                                     versionId);
    if (rows.empty())
        return;
    // This has to be the text from before the rewrite, since the stored offsets point into it.
    const auto version = sql::queryRow(db, "SELECT content FROM node_versions WHERE id = ?", versionId);
    const QString before = version ? version->optionalText(u"content").value_or(QString()) : QString();
    if (before == content)
        return;
    // Where the text went: told by the caller when what it tells leads from
    // the stored text to the new one, or else worked out by comparing the two
    // texts (none when that costs too much). Only the writer knows which of
    // two alike passages it changed; a comparison may take the wrong one.
    std::optional<std::vector<TextEdit>> changes;
    // The caller's edits are used only when they fit both texts; a stale list falls back to the
    // comparison instead of moving anchors wrongly.
    if (edits && text_edits::fit(*edits, before, content))
        changes = *edits;
    else
        changes = text_edits::between(before, content);
    SQLite::Statement update(db, "UPDATE version_comments SET anchor_start = ?, anchor_end = ? WHERE id = ?");
    for (const SqlRow &row : rows) {
        const QString anchor = row.requiredText(u"anchor_text");
        const auto found = reanchoredStart(before, content, changes, anchor, row.requiredInt(u"anchor_start"),
                                           row.requiredInt(u"anchor_end"));
        // Start and end are stored together or cleared together, so no row keeps half a range.
        std::optional<qint64> end;
        if (found)
            end = *found + anchor.size();
        sql::bindAll(update, found, end, row.requiredInt(u"id"));
        update.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so
        // without this the second comment would fail.
        update.reset();
    }
}

std::optional<qint64> detail::reanchoredStart(const QString &before, const QString &after,
                                              const std::optional<std::vector<TextEdit>> &edits,
                                              const QString &anchor, qint64 start, qint64 end)
{
    // The offsets count as good only if they still quote the anchor in the old text. The bounds
    // come first because the slice needs a valid range.
    const bool heldItsText = start >= 0 && start < end && end <= before.size()
        && QStringView(before).sliced(start, end - start) == anchor;
    if (edits && heldItsText) {
        // The passage either survives where the edits moved it or is gone:
        // the same words elsewhere are other words.
        const auto moved = text_edits::mappedStart(*edits, start, end);
        // The mapped place must lie inside the new text and still read exactly as the anchor; a
        // passage edited within itself fails this and loses its offsets.
        if (moved && *moved + anchor.size() <= after.size()
            && QStringView(after).sliced(*moved, anchor.size()) == anchor)
            return *moved;
        return std::nullopt;
    }
    // A move that cannot be followed: the occurrence nearest to where the
    // change moved the passage.
    return closestOccurrence(after, anchor, movedAnchorStart(before, after, start, end));
}

// Treats the change as one replaced stretch between the longest common start and the longest
// common end of the two texts, and returns where the passage would begin. The result is a target
// for closestOccurrence, not a proven position.
qint64 detail::movedAnchorStart(const QString &before, const QString &after, qint64 start, qint64 end)
{
    const qint64 oldSize = before.size();
    const qint64 newSize = after.size();
    // Offsets that do not fit the old text cannot be shifted, so the start goes back unchanged as
    // the best available target.
    if (start < 0 || end < start || end > oldSize)
        return start;
    const qint64 limit = std::min(oldSize, newSize);
    qint64 prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix])
        ++prefix;
    // The passage ends before the first difference, so nothing in front of it moved.
    if (end <= prefix)
        return start;
    // Stopping at limit - prefix keeps the two common parts from overlapping. From "aa" to "aaa"
    // the prefix takes both characters, so the suffix stays 0 and no character is counted twice.
    qint64 suffix = 0;
    while (suffix < limit - prefix && before[oldSize - 1 - suffix] == after[newSize - 1 - suffix])
        ++suffix;
    // The passage lies wholly in the common end and shifts by the change in length. From "one two"
    // to "one big two" the prefix is 4 and the suffix 3, so "two" at 4 meets 7 - 3 and moves to 4
    // + 4 = 8.
    if (start >= oldSize - suffix)
        return start + (newSize - oldSize);
    return start;
}

std::optional<qint64> detail::closestOccurrence(const QString &content, const QString &anchor,
                                                          qint64 target)
{
    const qint64 n = content.size();
    const qint64 m = anchor.size();
    std::optional<qint64> result;
    std::optional<qint64> bestDistance;
    qint64 p = 0;
    // An anchor longer than the content makes n - m negative, so the loop does not run and the
    // result is empty.
    while (p <= n - m) {
        const qsizetype i = content.indexOf(anchor, p);
        if (i < 0)
            break;
        const qint64 distance = i > target ? i - target : target - i;
        // The strict comparison gives a tie to the earlier occurrence: with matches at 2 and 8 and
        // a target of 5, both are 3 away and 2 stays.
        if (!bestDistance || distance < *bestDistance) {
            result = i;
            bestDistance = distance;
        }
        // Occurrences come in increasing order, so past the target every
        // later one is farther away: the search can stop.
        if (i >= target)
            break;
        // The search goes on behind the match just found. An empty anchor has no length to step
        // over, so it moves on by one character instead of finding the same place again.
        p = m == 0 ? i + 1 : i + m;
    }
    return result;
}

void ProjectDatabase::recordWritingActivity(qint64 nodeId, qint64 wordsAdded, qint64 charactersAdded)
{
    // Returns early when neither amount is positive. If just one is, the helper clamps the other
    // to 0.
    if (wordsAdded <= 0 && charactersAdded <= 0)
        return;
    addWritingActivity(database(), m_context.now(), nodeId, wordsAdded, charactersAdded);
}

qint64 ProjectDatabase::saveDraft(const DraftWrite &draft)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // One transaction: one commit to wait for, and a failure leaves the
    // version, the title and the activity as they were.
    return sql::inTransaction(db, [&] {
        qint64 versionId = 0;
        if (draft.versionId) {
            // The pointer leads into the draft, which outlives this call. An unknown or locked
            // version throws here, before the title or the activity is written.
            rewriteVersionContent(db, now, draft.content, *draft.versionId, draft.contentCounts,
                                  draft.contentEdits ? &*draft.contentEdits : nullptr);
            versionId = *draft.versionId;
        } else {
            versionId = insertVersion(db, now, draft.content, draft.newVersionLabel, draft.nodeId, {},
                                      draft.contentCounts);
        }
        sql::execute(db, "UPDATE book_nodes SET title = ?, updated_at = ? WHERE id = ?", draft.title, now,
                     draft.nodeId);
        // Amounts of zero or less record no activity, but the content and the title are still
        // saved.
        addWritingActivity(db, now, draft.nodeId, draft.wordsAdded, draft.charactersAdded);
        // For a first save this is the new row's id; passing it in the next draft rewrites that
        // version instead of adding another.
        return versionId;
    });
}

} // namespace zembra
