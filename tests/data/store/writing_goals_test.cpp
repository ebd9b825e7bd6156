/*
 * Checks writing goals, word targets, word counts, recent sessions and daily totals through the
 * project database. Tests put nodes, versions and sessions in place with fixture helpers or plain
 * SQL, call the database, and compare its answers or the stored rows. Time comes from the
 * fixture's `now`, which tests move to see what a call stamps and which day counts as today. The
 * day test also switches the process's time zone, since days are local calendar days.
 */
#include "project_fixture.h"

#include <QDateTime>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <cstdlib>
#include <ctime>

namespace zembra::testing {
namespace {

class WritingGoalsTest : public ProjectFixture
{
protected:
    // Writes a session row directly, so a test chooses its day key and times freely. Nothing ties
    // the two together here: the day tests pair real dates with update times of 1 to 5.
    void addSession(std::optional<qint64> node, const QString &dayKey, qint64 updatedAt, qint64 words)
    {
        sql::execute(raw(),
                     "INSERT INTO writing_sessions (node_id, day_key, started_at, updated_at, words_added, "
                     "characters_added) VALUES (?, ?, ?, ?, ?, ?)",
                     node, dayKey, updatedAt - 10, updatedAt, words, words * 5);
    }
};

TEST_F(WritingGoalsTest, NewProjectIsEmpty)
{
    EXPECT_EQ(db->getWritingGoal(), WritingGoal());
    EXPECT_EQ(db->getProjectWordCount(), 0);
    EXPECT_TRUE(db->listRecentWritingSessions().empty());
    const auto days = db->listWritingDayStats();
    // Days without sessions are listed too, with 0 words, and the last entry is today by the
    // fixture's clock.
    ASSERT_EQ(days.size(), 14u);
    for (const auto &day : days)
        EXPECT_EQ(day.wordsAdded, 0);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(days.back().day).date(), localDateTime(now).date());
}

TEST_F(WritingGoalsTest, GoalIsOneRowAndNoneClearsAColumn)
{
    db->updateWritingGoal(80000, 1000, 1'800'000'000'000);
    EXPECT_EQ(db->getWritingGoal(), (WritingGoal{80000, 1000, 1'800'000'000'000}));
    db->updateWritingGoal(90000, std::nullopt, std::nullopt);
    EXPECT_EQ(db->getWritingGoal(), (WritingGoal{90000, std::nullopt, std::nullopt}));
    EXPECT_EQ(sql::queryInt(raw(), "SELECT count(*) FROM writing_goals"), 1);
}

TEST_F(WritingGoalsTest, NodeTargetIsStoredAndTouchesTheNode)
{
    const qint64 chapter = addNode({});
    db->setNodeWordTarget(chapter, 2500);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT target_word_count FROM book_nodes WHERE id = ?", chapter), 2500);
    // Moving the clock makes the second call's stamp differ from the first, so the last check
    // proves that clearing a target also touches the node.
    now += 1000;
    db->setNodeWordTarget(chapter, std::nullopt);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT target_word_count FROM book_nodes WHERE id = ?", chapter), std::nullopt);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT updated_at FROM book_nodes WHERE id = ?", chapter), now);
}

TEST_F(WritingGoalsTest, WordCountAndProgressFollowFlagsTrashAndCurrentVersions)
{
    const qint64 excluded = addNode({.title = QStringLiteral("Excluded"), .includeInExport = false});
    // The scene's own flag is on, so its 20 words count although its parent is left out: the flag
    // is not inherited.
    const qint64 scene = addNode({.parent = excluded, .type = QStringLiteral("scene"), .title = QStringLiteral("S")});
    const qint64 trashed = addNode({.title = QStringLiteral("Trashed"), .position = 1, .trashedAt = 5});
    const qint64 part = addNode({.type = QStringLiteral("part"), .title = QStringLiteral("Part"), .position = 2});
    const qint64 sub = addNode({.parent = part, .type = QStringLiteral("subchapter"), .title = QStringLiteral("Sub")});
    const qint64 note = addNode({.type = QStringLiteral("note"), .title = QStringLiteral("N"), .position = 3});
    addVersion(excluded, QString(), {.wordCount = 100});
    addVersion(scene, QString(), {.wordCount = 20});
    addVersion(scene, QString(), {.wordCount = 999, .current = false});
    addVersion(trashed, QString(), {.wordCount = 300});
    addVersion(part, QString(), {.wordCount = 4});
    addVersion(note, QString(), {.wordCount = 7}); // the row's flag is 1 here: the type is not looked at
    // The excluded chapter and the trashed one add nothing; the scene's old version neither.
    EXPECT_EQ(db->getProjectWordCount(), 20 + 4 + 7);

    // The subchapter has no version, so it shows that a node without text is still listed, with 0
    // words and its target. The part and the note count towards the project's words but do not
    // appear in the progress list.
    sql::execute(raw(), "UPDATE book_nodes SET target_word_count = 50 WHERE id = ?", sub);
    const auto progress = db->listNodeWritingProgress();
    // Top-level first, then by parent id: the chapter, then the scene, then the subchapter.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0], (NodeWritingProgress{excluded, QStringLiteral("Excluded"), BookNodeType::chapter, 100,
                                                std::nullopt}));
    EXPECT_EQ(progress[1], (NodeWritingProgress{scene, QStringLiteral("S"), BookNodeType::scene, 20, std::nullopt}));
    EXPECT_EQ(progress[2], (NodeWritingProgress{sub, QStringLiteral("Sub"), BookNodeType::subchapter, 0, 50}));
}

TEST_F(WritingGoalsTest, RecentSessionsAreTheLatestTwentyWithTitles)
{
    const qint64 chapter = addNode({.title = QStringLiteral("One")});
    const qint64 deleted = addNode({.title = QStringLiteral("Two"), .position = 1});
    // Even numbers go to the node deleted below, odd ones to the chapter. The newest session is
    // number 24, of the deleted node, then 23 with 23 words; the twentieth is number 5, hence
    // 1005.
    for (int i = 0; i < 25; ++i)
        addSession(i % 2 ? chapter : deleted, QStringLiteral("2024-01-01"), 1000 + i, i);
    sql::execute(raw(), "DELETE FROM book_nodes WHERE id = ?", deleted);

    const auto sessions = db->listRecentWritingSessions();
    ASSERT_EQ(sessions.size(), 20u);
    EXPECT_EQ(sessions.front().updatedAt, 1024);
    EXPECT_EQ(sessions.front().nodeTitle, std::nullopt); // its node was deleted for good
    EXPECT_EQ(sessions[1].nodeTitle, QStringLiteral("One"));
    EXPECT_EQ(sessions[1].wordsAdded, 23);
    EXPECT_EQ(sessions.back().updatedAt, 1005);
}

// Runs a body with the process's local time zone set to the given one.
class ScopedTimeZone
{
public:
    // Remembers the old value as a copy, because changing the environment may invalidate the
    // pointer from getenv. tzset makes the C library take up the new zone.
    explicit ScopedTimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one mean different things, so a variable that was not set is
        // removed again. As a destructor, this also runs when a failed ASSERT leaves the test
        // early.
        if (m_old)
            qputenv("TZ", m_old->c_str());
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST_F(WritingGoalsTest, DayStatsAreFourteenCalendarDaysAcrossSummerTime)
{
    ScopedTimeZone zone("Europe/Berlin");
    // 2025-04-05 10:00 local; summer time began on 2025-03-30, inside the window.
    const QDateTime morning(QDate(2025, 4, 5), QTime(10, 0), Qt::LocalTime);
    now = morning.toMSecsSinceEpoch();

    // The window is today and the 13 days before it, 2025-03-23 to 2025-04-05, so these 1000 words
    // must show up nowhere.
    addSession(std::nullopt, QStringLiteral("2025-03-22"), 1, 1000); // one day before the window
    addSession(std::nullopt, QStringLiteral("2025-03-23"), 2, 5);
    addSession(std::nullopt, QStringLiteral("2025-03-30"), 3, 7);
    addSession(std::nullopt, QStringLiteral("2025-03-30"), 4, 8);
    addSession(std::nullopt, QStringLiteral("2025-04-05"), 5, 11);

    const auto days = db->listWritingDayStats();
    ASSERT_EQ(days.size(), 14u);
    for (size_t i = 0; i < days.size(); ++i) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(days[i].day);
        // Each entry has to begin at local midnight. Steps of a fixed 24 hours would be an hour
        // off on one side of the clock change.
        EXPECT_EQ(start.date(), QDate(2025, 3, 23).addDays(qint64(i))) << i;
        EXPECT_EQ(start.time(), QTime(0, 0)) << i;
    }
    // The zone really applies: the night of the change lasts 23 hours.
    EXPECT_EQ(days[8].day - days[7].day, 23 * 3600 * 1000);
    EXPECT_EQ(days[0].wordsAdded, 5);
    EXPECT_EQ(days[7].wordsAdded, 15); // two sessions of 2025-03-30 summed
    EXPECT_EQ(days[13].wordsAdded, 11);
    // The sum would reveal words counted on a day that is not checked above.
    qint64 total = 0;
    for (const auto &day : days)
        total += day.wordsAdded;
    EXPECT_EQ(total, 5 + 15 + 11);
}

} // namespace
} // namespace zembra::testing
