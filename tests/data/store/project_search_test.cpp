/*
 * Checks the two searches of the store and the matcher for stored texts. searchCurrentVersions is
 * the quick one: it trims the query, looks in titles and current texts, treats LIKE wildcards as
 * such and stops at 50 hits. findProjectTextMatches takes the query literally, spaces included,
 * and reports for each matching version a count, a one-line snippet and the lock state.
 * StoredTextMatcher is tested by itself, without a database, on the rules for skipping markers and
 * image references.
 */
#include "data/text/stored_text_matcher.h"
#include "project_fixture.h"

#include <gmock/gmock.h>

namespace zembra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ProjectSearchTest = ProjectFixture;

// Keeps the order of the hits, since the tests compare order as well as content.
std::vector<qint64> hitIds(const std::vector<SearchHit> &hits)
{
    std::vector<qint64> ids;
    for (const auto &hit : hits)
        ids.push_back(hit.nodeId);
    return ids;
}

TEST_F(ProjectSearchTest, QuickSearchMatchesTitlesAndCurrentTextsOfNodesInTheBook)
{
    const qint64 byTitle = addNode({.title = QStringLiteral("The Harbour"), .position = 2});
    const qint64 byText = addNode({.title = QStringLiteral("Two"), .position = 1});
    const qint64 trashed = addNode({.title = QStringLiteral("Gone"), .position = 0, .trashedAt = 9});
    const qint64 oldOnly = addNode({.title = QStringLiteral("Old"), .position = 3});
    const qint64 noVersion = addNode({.title = QStringLiteral("harbour without text"), .position = 4});
    addVersion(byTitle, QStringLiteral("Nothing here"));
    // 343 characters in all: a marker of 28, then 15 up to the space after HARBOUR, then 300 x.
    // The preview of 180 therefore ends inside the run of x.
    const QString longText = QStringLiteral("<!-- zembra-align:center -->At the HARBOUR ") + QString(300, u'x');
    addVersion(byText, longText);
    addVersion(trashed, QStringLiteral("harbour"));
    // The word stands only in an older version; the current one says "plain", so this node must
    // not be found.
    addVersion(oldOnly, QStringLiteral("harbour"), {.current = false});
    addVersion(oldOnly, QStringLiteral("plain"));
    Q_UNUSED(noVersion);

    // trashed has the lowest position and noVersion has the word in its title, yet neither
    // appears: one is in the trash, the other has no current version.
    const auto hits = db->searchCurrentVersions(QStringLiteral("  harbour "));
    // Ordered by position; only nodes with a current version take part.
    EXPECT_THAT(hitIds(hits), ElementsAre(byText, byTitle));
    EXPECT_EQ(hits[0].nodeTitle, QStringLiteral("Two"));
    EXPECT_EQ(hits[0].preview, longText.left(180)); // stored text, markers included

    EXPECT_THAT(db->searchCurrentVersions(QStringLiteral("   ")), IsEmpty());
    EXPECT_THAT(db->searchCurrentVersions(QStringLiteral("gone")), IsEmpty());
    // The wildcards of LIKE stay wildcards; a quote is just a character.
    EXPECT_THAT(hitIds(db->searchCurrentVersions(QStringLiteral("t_e h%bour"))), ElementsAre(byText, byTitle));
    // The underscore needs one more character, but "Nothing here" ends right after "here".
    EXPECT_THAT(hitIds(db->searchCurrentVersions(QStringLiteral("Here_"))), IsEmpty());
    EXPECT_THAT(db->searchCurrentVersions(QStringLiteral("x' OR '1'='1")), IsEmpty());
}

TEST_F(ProjectSearchTest, QuickSearchStopsAtFiftyHits)
{
    // One transaction holds all the inserts; without it SQLite would commit the statements one by
    // one.
    sql::Transaction writing(raw());
    for (int i = 0; i < 51; ++i)
        addVersion(addNode({.title = QStringLiteral("Scene %1").arg(i), .position = i}), QStringLiteral("rain"));
    writing.commit();
    const auto hits = db->searchCurrentVersions(QStringLiteral("rain"));
    ASSERT_EQ(hits.size(), 50u);
    // Positions run from 0 to 50, so the limit drops the last one, Scene 50.
    EXPECT_EQ(hits.back().nodeTitle, QStringLiteral("Scene 49"));
}

TEST(StoredTextMatcherTest, MatchesLiterallyAndSkipsMarkersAndImageReferences)
{
    struct Case
    {
        const char *name;
        QString query;
        bool caseSensitive;
        QString content;
        // Offsets count UTF-16 code units, so a letter outside the basic plane takes two.
        std::vector<qsizetype> starts;
    };
    // The starts can be checked by counting. In "aaaaa" the matches at 0 and 2 leave a single
    // letter, too short for a third. In the image id case the reference covers offsets 3 to 29, so
    // only the 12 at 0 and the one at 31 remain. In the case beyond the basic plane, the first
    // letter fills 1 and 2, b stands at 3, and the second letter starts at 4.
    const std::vector<Case> cases = {
        {"dot and bracket are literal", QStringLiteral("a.[b]"), true, QStringLiteral("axb a.[b] a.[b"), {4}},
        {"no overlap, left to right", QStringLiteral("aa"), true, QStringLiteral("aaaaa"), {0, 2}},
        {"case-insensitive across scripts", QStringLiteral("ёлка"), false, QStringLiteral("Ёлка и ЁЛКА"), {0, 7}},
        {"case-sensitive", QStringLiteral("Rain"), true, QStringLiteral("rain Rain"), {5}},
        {"image id is protected", QStringLiteral("12"), true,
         QStringLiteral("12 ![12](zembra-image:12 \"12\") 12"), {0, 31}},
        {"bare image token is protected", QStringLiteral("7"), true, QStringLiteral("zembra-image:7 7"), {15}},
        {"alignment marker is protected", QStringLiteral("center"), false,
         QStringLiteral("## <!-- zembra-align:center -->Center"), {31}},
        {"colour markers in any case", QStringLiteral("color"), false,
         QStringLiteral("<!--ZEMBRA-COLOR:#c62828-->color<!--/Zembra-Color-->"), {27}},
        {"a match reaching into a marker is skipped", QStringLiteral("d<!--"), true,
         QStringLiteral("red<!-- /zembra-background --> red<!-- nothing -->"), {33}},
        {"an invalid marker is plain text", QStringLiteral("middle"), true,
         QStringLiteral("<!-- zembra-align:middle -->"), {18}},
        {"line separators are white space inside a marker", QStringLiteral("left"), true,
         QStringLiteral("<!--\u2028zembra-align:left\u2029--> left"), {27}},
        {"a marker broken by a line feed is plain text", QStringLiteral("left"), true,
         QStringLiteral("<!--\nzembra-align:left -->"), {18}},
        {"letters outside the basic plane ignoring case", QStringLiteral("\U00010400"), false,
         QStringLiteral("a\U00010428b\U00010400"), {1, 4}},
        {"escaped bracket inside alternative text", QStringLiteral("map"), true,
         QStringLiteral("![a \\[map\\]](zembra-image:3) map"), {29}},
    };
    for (const Case &c : cases) {
        const StoredTextMatcher matcher(c.query, c.caseSensitive);
        EXPECT_EQ(matcher.matches(c.content), c.starts) << c.name;
    }
}

TEST_F(ProjectSearchTest, FindReportsCountsSnippetsAndLockedVersions)
{
    const qint64 chapter = addNode({.title = QStringLiteral("Chapter")});
    const qint64 scene = addNode({.parent = chapter, .type = QStringLiteral("scene"), .title = QStringLiteral("S")});
    const qint64 locked = addNode({.title = QStringLiteral("Locked"), .position = 1});
    const qint64 trashed = addNode({.title = QStringLiteral("Trashed"), .position = 2, .trashedAt = 3});
    const qint64 none = addNode({.title = QStringLiteral("None"), .position = 3});

    QString longText = QString(10, u'a') + QStringLiteral("needle") + QString(984, u'b');
    const qint64 sceneVersion = addVersion(scene, longText);
    // The 70 letters and 4 white space characters put the first match at 74. The snippet runs from
    // 14 to 180, which leaves 56 c and 87 d, and each run of white space becomes one space.
    const qint64 chapterVersion =
        addVersion(chapter, QString(70, u'c') + QStringLiteral("\n\n  Needle\tand\r\nneedle ") + QString(200, u'd'));
    const qint64 lockedVersion =
        addVersion(locked, QStringLiteral("needle"), {.label = QStringLiteral("Final"), .locked = true});
    addVersion(trashed, QStringLiteral("needle"));
    addVersion(none, QStringLiteral("nothing"));

    const auto matches = db->findProjectTextMatches(QStringLiteral("needle"), false);
    ASSERT_EQ(matches.size(), 3u);
    // Top-level nodes first (by position), then children by parent.
    EXPECT_EQ(matches[0].versionId, chapterVersion);
    // A locked version is reported with its flag set, although replaceProjectText would skip it.
    EXPECT_EQ(matches[1].versionId, lockedVersion);
    EXPECT_EQ(matches[2].versionId, sceneVersion);

    // Window from 60 before the first match (at 74) to 100 after it, on one line.
    const QString expectedChapter = QString(56, u'c') + QStringLiteral(" Needle and needle ") + QString(87, u'd');
    EXPECT_EQ(matches[0].snippet.toStdString(), expectedChapter.toStdString());
    EXPECT_EQ(matches[0].matchCount, 2);
    EXPECT_EQ(matches[1], (ProjectTextMatch{locked, QStringLiteral("Locked"), lockedVersion, QStringLiteral("Final"),
                                            QStringLiteral("needle"), 1, true}));
    // A match near the start gives a snippet from the text's start.
    EXPECT_EQ(matches[2].snippet, longText.left(10 + 6 + 100));
    EXPECT_FALSE(matches[2].locked);

    // Only the chapter has the word with a capital N.
    EXPECT_EQ(db->findProjectTextMatches(QStringLiteral("Needle"), true).size(), 1u);
    EXPECT_THAT(db->findProjectTextMatches(QString(), false), IsEmpty());
    // The window never splits a surrogate pair: it would start on the low half here.
    const qint64 emoji = addNode({.title = QStringLiteral("Emoji"), .position = 9});
    // "a", the two halves of the emoji and 59 b put "pin" at 62. Going back 60 lands on 2, the low
    // half, so the window has to start at 1.
    addVersion(emoji, QStringLiteral("a\U0001F600") + QString(59, u'b') + QStringLiteral("pin"));
    const auto emojiMatches = db->findProjectTextMatches(QStringLiteral("pin"), true);
    ASSERT_EQ(emojiMatches.size(), 1u);
    EXPECT_TRUE(emojiMatches[0].snippet.startsWith(QStringLiteral("\U0001F600b")));

    // Spaces are not trimmed: a query of one space is a real query.
    EXPECT_EQ(db->findProjectTextMatches(QStringLiteral(" "), false).size(), 1u);
}

} // namespace
} // namespace zembra::testing
