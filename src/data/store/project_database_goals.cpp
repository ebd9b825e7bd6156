/*
 * Keeps the writing targets and reports progress against them. The project goal is a single row,
 * while word targets per section sit on the nodes themselves. Progress is read from two sources:
 * the word counts of current versions say how long the text is, and writing_sessions says how much
 * was added and when. The methods only read those counts and sessions; they do not record them.
 */
#include "data/store/project_database.h"
#include "data/text/word_count.h"
#include "data/store/project_database_internal.h"

#include "data/store/sql_helpers.h"

#include <QDate>
#include <SQLiteCpp/Database.h>
#include <unordered_map>

namespace zembra {


// The goal lives in the row with id 1. Before the first save there is no such row and a default
// goal is returned.
WritingGoal ProjectDatabase::getWritingGoal()
{
    const auto row = sql::queryRow(database(),
                                   "SELECT target_word_count, daily_word_target, deadline_at "
                                   "FROM writing_goals WHERE id = 1");
    if (!row)
        return WritingGoal();
    WritingGoal goal;
    goal.targetWordCount = row->optionalInt(u"target_word_count");
    goal.dailyWordTarget = row->optionalInt(u"daily_word_target");
    goal.deadlineAt = dateFromEpoch(row->optionalInt(u"deadline_at"));
    return goal;
}

// Replaces the whole row, so an empty argument clears that target instead of keeping it; pass all
// three values even to change one.
void ProjectDatabase::updateWritingGoal(std::optional<qint64> targetWordCount, std::optional<qint64> dailyWordTarget,
                                        std::optional<qint64> deadlineAt)
{
    SQLite::Database &db = database();
    sql::execute(db,
                 "INSERT OR REPLACE INTO writing_goals (id, target_word_count, daily_word_target, deadline_at, "
                 "updated_at) VALUES (1, ?, ?, ?, ?)",
                 targetWordCount, dailyWordTarget, deadlineAt, m_context.now());
}

// An empty target removes the section's goal. The node's updated_at moves too, which can affect
// the order of saved-search listings.
void ProjectDatabase::setNodeWordTarget(qint64 nodeId, std::optional<qint64> targetWordCount)
{
    SQLite::Database &db = database();
    sql::execute(db, "UPDATE book_nodes SET target_word_count = ?, updated_at = ? WHERE id = ?", targetWordCount,
                 m_context.now(), nodeId);
}

// Counts current versions of untrashed nodes included in the export, whatever their type. A node
// without a current version drops out of the join, and COALESCE turns the sum over no rows into 0.
qint64 ProjectDatabase::getProjectWordCount()
{
    return sql::queryInt(database(),
                         "SELECT COALESCE(SUM(v.word_count), 0) FROM book_nodes n "
                         "JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 "
                         "WHERE n.trashed_at IS NULL AND n.include_in_export = 1")
        .value_or(0);
}

std::vector<NodeWritingProgress> ProjectDatabase::listNodeWritingProgress()
{
    // The LEFT JOIN keeps sections nothing has been written in, with 0 words. Top-level nodes come
    // first, since the IS NOT NULL test is 0 for them; the rest are grouped by parent id, so this
    // is not the reading order of the tree.
    const auto rows = sql::queryRows(database(),
                                     "SELECT n.id, n.title, n.node_type, n.target_word_count, "
                                     "COALESCE(v.word_count, 0) AS word_count FROM book_nodes n "
                                     "LEFT JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 "
                                     "WHERE n.trashed_at IS NULL AND n.node_type IN ('chapter', 'subchapter', 'scene') "
                                     "ORDER BY n.parent_id IS NOT NULL, n.parent_id, n.position, n.id");
    std::vector<NodeWritingProgress> progress;
    progress.reserve(rows.size());
    for (const SqlRow &row : rows) {
        NodeWritingProgress item;
        item.nodeId = row.requiredInt(u"id");
        item.title = row.requiredText(u"title");
        item.nodeType = requiredEnumColumn<BookNodeType>(row, u"node_type");
        item.wordCount = row.requiredInt(u"word_count");
        item.targetWordCount = row.optionalInt(u"target_word_count");
        progress.push_back(std::move(item));
    }
    return progress;
}

std::vector<WritingSessionStat> ProjectDatabase::listRecentWritingSessions()
{
    // A session whose node no longer exists is still listed, with an empty title, because of the
    // LEFT JOIN.
    const auto rows = sql::queryRows(database(),
                                     "SELECT n.title AS node_title, s.started_at, s.updated_at, s.words_added "
                                     "FROM writing_sessions s LEFT JOIN book_nodes n ON n.id = s.node_id "
                                     "ORDER BY s.updated_at DESC, s.id DESC LIMIT 20");
    std::vector<WritingSessionStat> sessions;
    sessions.reserve(rows.size());
    for (const SqlRow &row : rows) {
        WritingSessionStat session;
        session.nodeTitle = row.optionalText(u"node_title");
        session.startedAt = requiredDate(row, u"started_at");
        session.updatedAt = requiredDate(row, u"updated_at");
        session.wordsAdded = row.requiredInt(u"words_added");
        sessions.push_back(std::move(session));
    }
    return sessions;
}

// Returns exactly 14 entries, oldest first and ending today, with 0 for days without a session. If
// today is the 20th, the first entry is the 7th.
std::vector<WritingDayStat> ProjectDatabase::listWritingDayStats()
{
    constexpr int dayCount = 14;
    const QDate today = localDateTime(m_context.now()).date();
    // Calendar dates, not 24-hour steps, so a change of summer time cannot
    // skip or repeat a day.
    const QDate firstDay = today.addDays(-(dayCount - 1));

    // Filtering and sorting compare day_key as stored, so keys must sort in date order and be
    // built by dayKeyOfDate in the same form.
    const auto rows = sql::queryRows(database(),
                                     "SELECT day_key, SUM(words_added) AS words_added, "
                                     "SUM(characters_added) AS characters_added FROM writing_sessions "
                                     "WHERE day_key >= ? GROUP BY day_key ORDER BY day_key",
                                     dayKeyOfDate(firstDay));
    std::unordered_map<QString, qint64> wordsByDay;
    for (const SqlRow &row : rows)
        wordsByDay[row.requiredText(u"day_key")] = row.requiredInt(u"words_added");

    std::vector<WritingDayStat> days;
    days.reserve(dayCount);
    for (int i = 0; i < dayCount; ++i) {
        const QDate date = firstDay.addDays(i);
        const auto found = wordsByDay.find(dayKeyOfDate(date));
        // Each day is stamped with its local start, which need not be 24 hours after the previous
        // one.
        days.push_back({date.startOfDay().toMSecsSinceEpoch(), found == wordsByDay.end() ? 0 : found->second});
    }
    return days;
}

} // namespace zembra
