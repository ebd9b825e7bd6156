/*
 * Exercises how a project database keeps the versions of a scene, the comments anchored in their
 * text and the sessions of writing activity. The tests set `now`, the clock behind the stored
 * times, before a call, so that those times can be compared exactly. Results are read back through
 * the database's own methods, or with direct SQL where those methods would hide a detail. The
 * writing activity fixture builds on the version fixture and uses the same scene node, while the
 * text helpers and the day key are called directly on plain values.
 */
#include "project_fixture.h"
#include "data/text/word_count.h"
#include "data/store/project_database_internal.h"

#include "data/util/errors.h"
#include "support/expect_error.h"
#include "data/text/manuscript_formatting.h"

#include <QDateTime>
#include <QFile>
#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::expectError;
using zembra::testing::ProjectFixture;
using ::testing::ElementsAre;

namespace {

// Gives each test a fresh scene node to hang versions on, with helpers that look at the stored
// rows from outside the version methods.
class ProjectVersionsTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the next line already uses the database it
        // prepares.
        ProjectFixture::SetUp();
        node = db->createNode(QStringLiteral("Scene"), BookNodeType::scene);
    }

    // Keeps the order of listVersions, since that order is itself under test: the current version
    // first, then the latest update time, then the higher id.
    std::vector<qint64> versionIds()
    {
        std::vector<qint64> ids;
        for (const auto &version : db->listVersions(node))
            ids.push_back(version.id);
        return ids;
    }

    // Counts the marked rows directly. getCurrentVersion hands back a single version, so it could
    // not reveal that two rows of the node carry the mark.
    qint64 currentCount() { return scalar("SELECT count(*) FROM node_versions WHERE is_current = 1 AND node_id = ?", node); }
    // Read with SQL so that a test can tell a change that touches the node from one that touches
    // the version alone.
    qint64 nodeUpdatedAt() { return scalar("SELECT updated_at FROM book_nodes WHERE id = ?", node); }

    qint64 node = 0;
};

// Read in one go, the current versions come back in the order asked for,
// with none for a node without a version or an id that names no node.
TEST_F(ProjectVersionsTest, CurrentVersionsOfManyNodesInTheOrderAsked)
{
    // This version loses the current mark to the next one, so the lookup has to go by the mark and
    // not take the first row of the node.
    db->createVersion(QStringLiteral("old"), QStringLiteral("Draft 1"), node);
    const qint64 current = db->createVersion(QStringLiteral("new"), QStringLiteral("Draft 2"), node);
    const qint64 empty = db->createNode(QStringLiteral("Empty"), BookNodeType::scene);
    // Makes certain that the node exists but has no version, which is a different case from the id
    // 999 that names no node.
    db->database().exec("DELETE FROM node_versions WHERE node_id = " + std::to_string(empty));
    const qint64 other = db->createNode(QStringLiteral("Other"), BookNodeType::scene);
    const qint64 otherVersion = db->createVersion(QStringLiteral("other"), QStringLiteral("Draft 1"), other);

    // The request differs from the order of creation and names one node twice. The result has one
    // entry per id asked for, so five ids give five entries, and a caller can match them by
    // position.
    const auto versions = db->getCurrentVersions({other, empty, 999, node, other});
    ASSERT_EQ(versions.size(), 5u);
    EXPECT_EQ(versions[0]->id, otherVersion);
    EXPECT_FALSE(versions[1]);
    EXPECT_FALSE(versions[2]);
    EXPECT_EQ(versions[3]->id, current);
    // Compares the whole version, not just the id: the reading of many nodes must fill the same
    // fields as the reading of one.
    EXPECT_EQ(versions[3], db->getCurrentVersion(node));
    EXPECT_EQ(versions[4]->id, otherVersion);
    EXPECT_TRUE(db->getCurrentVersions({}).empty());
}

TEST_F(ProjectVersionsTest, CreateVersionKeepsExactlyOneCurrentAndCountsTheText)
{
    now = 100;
    const qint64 first = db->createVersion(QStringLiteral("One two"), QStringLiteral("Draft 1"), node);
    now = 200;
    // The separators are a no-break space followed by a plain one, an ideographic space and a line
    // separator, with white space at both ends. Runs count as one break and the ends add no word,
    // which leaves four words.
    const qint64 second = db->createVersion(QStringLiteral("  alpha\u00a0 beta\u3000gamma\u2028delta\n"),
                                            QStringLiteral("Draft 2"), node,
                                            {.changeNote = QStringLiteral("why"), .source = VersionSource::ai});
    EXPECT_EQ(currentCount(), 1);
    EXPECT_EQ(db->getCurrentVersion(node)->id, second);
    EXPECT_EQ(db->getVersion(first)->updatedAt, 100); // the old current keeps its time
    EXPECT_EQ(nodeUpdatedAt(), 200);

    // Dereferencing copies the version out, so the checks below look at one reading of the row.
    const NodeVersion version = *db->getVersion(second);
    // Counts rest on the content text of the stored format.
    const QString text = ManuscriptFormatting::toContentText(version.content);
    EXPECT_EQ(version.wordCount, wordCount(text));
    EXPECT_EQ(version.wordCount, 4);
    EXPECT_EQ(version.characterCount, text.size());
    EXPECT_EQ(version.changeNote, QStringLiteral("why"));
    EXPECT_EQ(version.source, VersionSource::ai);
    EXPECT_FALSE(version.locked);
    EXPECT_TRUE(version.isCurrent);

    // A version made with makeCurrent off leaves the mark where it was. Its null text counts as
    // zero words and zero characters.
    const qint64 kept = db->createVersion(QString(), QStringLiteral("Side"), node, {.makeCurrent = false});
    EXPECT_EQ(db->getCurrentVersion(node)->id, second);
    EXPECT_EQ(db->getVersion(kept)->wordCount, 0);
    EXPECT_EQ(db->getVersion(kept)->characterCount, 0);
    EXPECT_FALSE(db->getVersion(4242));
    // `second` and `kept` were both updated at 200, and `kept` has the higher id, yet `second`
    // leads because it is current. `first`, last updated at 100, comes at the end.
    EXPECT_THAT(versionIds(), ElementsAre(second, kept, first));
}

// Words are whatever stands between runs of white space, so punctuation on its own counts: in the
// last case the two dashes are words, giving 2 + 3 = 5. The byte order mark U+FEFF counts as white
// space, alone or in front of a word.
TEST_F(ProjectVersionsTest, WordCountSplitsAtRunsOfWhiteSpace)
{
    const std::vector<std::pair<QString, qint64>> cases = {
        {QString(), 0},
        {QStringLiteral(" \t\n\u00a0\ufeff"), 0},
        {QStringLiteral("two  words\n"), 2},
        {QStringLiteral("a\u2003b\u202fc\u205fd"), 4},
        {QStringLiteral("\ufeffword"), 1},
        {QStringLiteral("one\u0085two"), 1}, // NEL is not ECMAScript white space
        {QStringLiteral("— Да, — сказал он."), 5},
    };
    // The text is streamed into the message because the loop shares one assertion, and a failure
    // would otherwise not show which case it came from.
    for (const auto &[text, words] : cases)
        EXPECT_EQ(wordCount(text), words) << text.toStdString();
}

// A successful rewrite updates text, counts and both times together; a refused one, for a missing
// or locked version, must leave the version and its comment anchors as they were.
TEST_F(ProjectVersionsTest, UpdateVersionContentRewritesTextCountsAndTouchesTheNode)
{
    const qint64 version = db->createVersion(QStringLiteral("old"), QStringLiteral("v"), node);
    now += 60;
    db->updateVersionContent(QStringLiteral("new words here"), version);
    const NodeVersion updated = *db->getVersion(version);
    EXPECT_EQ(updated.content, QStringLiteral("new words here"));
    EXPECT_EQ(updated.wordCount, 3);
    EXPECT_EQ(updated.characterCount, ManuscriptFormatting::toContentText(updated.content).size());
    EXPECT_EQ(updated.updatedAt, now);
    EXPECT_EQ(nodeUpdatedAt(), now);

    expectError([&] { db->updateVersionContent(QStringLiteral("x"), 999); }, QStringLiteral("Version 999 was not found."));

    // No offsets are given, so the anchor goes to the first "words" in "new words here", which
    // starts at 4.
    const qint64 comment = db->createVersionComment(version, QStringLiteral("c"), QStringLiteral("words"));
    db->setVersionLocked(true, version);
    // Taken after locking, so that the comparison below shows the effect of the refused write and
    // not of the lock.
    const auto before = *db->getVersion(version);
    expectError([&] { db->updateVersionContent(QStringLiteral("changed"), version); },
                QStringLiteral("Version %1 is locked.").arg(version));
    EXPECT_EQ(*db->getVersion(version), before);
    // "changed" does not contain "words", so an anchor recalculated before the lock check would no
    // longer stand at 4.
    EXPECT_EQ(db->listVersionComments(version).front().anchorStart, 4);
    (void)comment;
}

// The copy takes over text, label and source, but not the lock: a copy of a locked version can be
// edited. It gets its own creation time and takes the current mark from the original.
TEST_F(ProjectVersionsTest, DuplicateVersionMakesAnUnlockedCurrentCopy)
{
    const qint64 original = db->createVersion(QStringLiteral("Text here"), QStringLiteral("Draft 1"), node,
                                              {.source = VersionSource::import});
    db->setVersionLocked(true, original);
    now += 5;
    const qint64 copy = db->duplicateVersion(original);
    const NodeVersion version = *db->getVersion(copy);
    EXPECT_EQ(version.label, QStringLiteral("Draft 1 copy"));
    EXPECT_EQ(version.changeNote, QStringLiteral("Duplicated from Draft 1"));
    EXPECT_EQ(version.source, VersionSource::import);
    EXPECT_EQ(version.content, QStringLiteral("Text here"));
    EXPECT_EQ(version.wordCount, 2);
    EXPECT_FALSE(version.locked);
    EXPECT_TRUE(version.isCurrent);
    EXPECT_EQ(version.createdAt, now);
    EXPECT_EQ(currentCount(), 1);
    expectError([&] { db->duplicateVersion(77); }, QStringLiteral("Version 77 was not found."));
}

// When the current version goes, the mark passes by update time and not by id or creation. After
// the renaming at 40, `a` is ahead of `b`, which was last updated at 20, although `b` is newer.
TEST_F(ProjectVersionsTest, DeleteVersionHandsTheCurrentMarkToTheMostRecentlyUpdated)
{
    now = 10;
    const qint64 a = db->createVersion(QStringLiteral("a"), QStringLiteral("A"), node);
    now = 20;
    const qint64 b = db->createVersion(QStringLiteral("b"), QStringLiteral("B"), node);
    now = 30;
    const qint64 c = db->createVersion(QStringLiteral("c"), QStringLiteral("C"), node);
    now = 40;
    db->updateVersionLabel(QStringLiteral("A renamed"), a); // a becomes the most recently updated
    now = 50;
    db->deleteVersion(c);
    EXPECT_EQ(db->getCurrentVersion(node)->id, a);
    // Receiving the mark counts as an update of the version, so its time moves from 40 to 50, and
    // the node's time moves with it.
    EXPECT_EQ(db->getVersion(a)->updatedAt, 50);
    EXPECT_EQ(nodeUpdatedAt(), 50);

    db->deleteVersion(b); // not current: the current one stays
    EXPECT_EQ(db->getCurrentVersion(node)->id, a);
    // Deleting an id that names no version is accepted silently, unlike updating or duplicating
    // one, which raises an error.
    db->deleteVersion(999);
    db->deleteVersion(a); // the last one: the node is left without versions
    EXPECT_TRUE(db->listVersions(node).empty());
    EXPECT_FALSE(db->getCurrentVersion(node));
}

// The clock stands still, so all three versions carry the time 10 and the id has to decide. The
// list puts the current `a` first and then `c` before `b`; after `a` is deleted the mark goes to
// `c` by the same rule.
TEST_F(ProjectVersionsTest, TiesOfUpdateTimeGoToTheHigherId)
{
    now = 10;
    const qint64 a = db->createVersion(QStringLiteral("a"), QStringLiteral("A"), node);
    const qint64 b = db->createVersion(QStringLiteral("b"), QStringLiteral("B"), node, {.makeCurrent = false});
    const qint64 c = db->createVersion(QStringLiteral("c"), QStringLiteral("C"), node, {.makeCurrent = false});
    EXPECT_THAT(versionIds(), ElementsAre(a, c, b));
    db->deleteVersion(a);
    EXPECT_EQ(db->getCurrentVersion(node)->id, c);
}

TEST_F(ProjectVersionsTest, MakeVersionCurrentLabelAndLock)
{
    now = 10;
    const qint64 a = db->createVersion(QStringLiteral("a"), QStringLiteral("A"), node);
    const qint64 b = db->createVersion(QStringLiteral("b"), QStringLiteral("B"), node);
    now = 20;
    // Only the version that gains the mark gets the new time. `b` loses it and stays at 10, so
    // losing the mark does not make a version look freshly edited.
    db->makeVersionCurrent(a);
    EXPECT_EQ(db->getCurrentVersion(node)->id, a);
    EXPECT_EQ(currentCount(), 1);
    EXPECT_EQ(db->getVersion(a)->updatedAt, 20);
    EXPECT_EQ(db->getVersion(b)->updatedAt, 10);

    now = 30;
    // The clock has moved to 30 before the failing call. The node still shows 20 afterwards, and
    // `a` keeps its mark, so the failure left no half-made change.
    expectError([&] { db->makeVersionCurrent(404); }, QStringLiteral("Version 404 was not found."));
    EXPECT_EQ(db->getCurrentVersion(node)->id, a);
    EXPECT_EQ(nodeUpdatedAt(), 20);

    // Renaming and locking change the version but not the node.
    db->updateVersionLabel(QStringLiteral("  Spaced  "), b);
    db->setVersionLocked(true, b);
    // Labels are stored as given, with their outer spaces, whereas comment bodies are trimmed.
    EXPECT_EQ(db->getVersion(b)->label, QStringLiteral("  Spaced  "));
    EXPECT_TRUE(db->getVersion(b)->locked);
    EXPECT_EQ(db->getVersion(b)->updatedAt, 30);
    EXPECT_EQ(nodeUpdatedAt(), 20);
    db->setVersionLocked(false, b);
    EXPECT_FALSE(db->getVersion(b)->locked);
}

// Offsets are half open and are kept only if the content between them equals the anchor text. Here
// "cat" stands at 4 to 7 and at 17 to 20. Offsets 0 to 3 cover "The", so the anchor falls back to
// the first "cat" at 4; the same happens when an offset is missing, negative or past the 25
// characters of the text.
TEST_F(ProjectVersionsTest, CommentsAnchorToTheGivenSpanOrTheFirstOccurrence)
{
    const QString content = QStringLiteral("The cat sat. The cat ran.");
    const qint64 version = db->createVersion(content, QStringLiteral("v"), node);
    struct Case
    {
        const char *name;
        std::optional<QString> anchor;
        std::optional<qint64> start, end;
        // An anchor text that is not found is still stored, just without offsets, while an empty
        // one is stored as no anchor at all.
        std::optional<QString> storedAnchor;
        std::optional<qint64> expectedStart, expectedEnd;
    };
    const QString cat = QStringLiteral("cat");
    const std::vector<Case> cases = {
        {"matching offsets stand", cat, 17, 20, cat, 17, 20},
        {"offsets of other text", cat, 0, 3, cat, 4, 7},
        {"start only", cat, 17, std::nullopt, cat, 4, 7},
        {"past the end", cat, 24, 27, cat, 4, 7},
        {"negative start", cat, -1, 2, cat, 4, 7},
        {"text not in the content", QStringLiteral("dog"), 0, 3, QStringLiteral("dog"), std::nullopt, std::nullopt},
        {"empty anchor", QString(), 0, 3, std::nullopt, std::nullopt, std::nullopt},
        {"no anchor", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const qint64 id = db->createVersionComment(version, QStringLiteral("  body  "), c.anchor, c.start, c.end);
        // Fetches the row by its id, because the version gathers one more comment with each case
        // and a position in the list would not identify the new one.
        const auto row = sql::queryRow(raw(), "SELECT * FROM version_comments WHERE id = ?", id);
        const VersionComment comment = VersionComment::fromMap(*row);
        EXPECT_EQ(comment.body, QStringLiteral("body")) << c.name;
        EXPECT_EQ(comment.anchorText, c.storedAnchor) << c.name;
        EXPECT_EQ(comment.anchorStart, c.expectedStart) << c.name;
        EXPECT_EQ(comment.anchorEnd, c.expectedEnd) << c.name;
        EXPECT_FALSE(comment.resolved) << c.name;
    }

    // The ideographic space is trimmed like the others, so this body is empty and is refused
    // before anything is stored.
    expectError([&] { db->createVersionComment(version, QStringLiteral(" \u3000\n")); },
                QStringLiteral("Comment body cannot be empty."));
    expectError([&] { db->createVersionComment(999, QStringLiteral("b"), cat); },
                QStringLiteral("Version 999 was not found."));
    // With an anchor, as above, the missing version is reported by the database class's own
    // message. Without one, the error that reaches the caller is SQLite's.
    EXPECT_THROW(db->createVersionComment(999, QStringLiteral("b")), SQLite::Exception);
}

// Unresolved comments come first, in order of creation, and resolved ones last. By creation time
// alone the resolved comment, made at 10, would lead the list; the ids, given in the order late,
// resolved, early, do not decide either.
TEST_F(ProjectVersionsTest, CommentListOrderUpdateAndDelete)
{
    const qint64 version = db->createVersion(QStringLiteral("text"), QStringLiteral("v"), node);
    now = 30;
    const qint64 late = db->createVersionComment(version, QStringLiteral("late"));
    now = 10;
    const qint64 resolved = db->createVersionComment(version, QStringLiteral("resolved"));
    now = 20;
    const qint64 early = db->createVersionComment(version, QStringLiteral("early"));
    now = 40;
    // Just the resolved flag is set in this change, and the body must survive it, as the check
    // further down shows.
    db->updateVersionComment(resolved, {.resolved = true});

    std::vector<qint64> ids;
    for (const auto &comment : db->listVersionComments(version))
        ids.push_back(comment.id);
    EXPECT_THAT(ids, ElementsAre(early, late, resolved));
    EXPECT_EQ(db->listVersionComments(version, false).size(), 2u);

    const auto changed = db->listVersionComments(version).back();
    EXPECT_EQ(changed.body, QStringLiteral("resolved"));
    EXPECT_TRUE(changed.resolved);
    EXPECT_EQ(changed.updatedAt, 40);

    db->updateVersionComment(early, {.body = QStringLiteral("  edited ")});
    // The edit at 40 does not move the comment behind `late`, so the order rests on the time of
    // creation and not of the last update.
    EXPECT_EQ(db->listVersionComments(version).front().body, QStringLiteral("edited"));
    expectError([&] { db->updateVersionComment(early, {.body = QStringLiteral("   ")}); },
                QStringLiteral("Comment body cannot be empty."));
    EXPECT_EQ(db->listVersionComments(version).front().body, QStringLiteral("edited"));

    db->deleteVersionComment(late);
    EXPECT_EQ(db->listVersionComments(version).size(), 2u);
}

// Matches are looked for from the left, each starting after the end of the one before. In "aaaa"
// the pair "aa" is therefore found at 0 and 2, never at 1: target 1 is equally far from both and
// takes 0, and target 3 takes 2. An empty anchor gives back the target itself.
TEST_F(ProjectVersionsTest, ClosestOccurrenceTakesNonOverlappingMatchesAndTheEarlierOnATie)
{
    const QString hundred = QString(100, QLatin1Char('.'));
    struct Case
    {
        QString content, anchor;
        qint64 target;
        std::optional<qint64> expected;
    };
    QString twoSides = QString(130, QLatin1Char('.'));
    // Each replacement swaps three dots for three letters, so the length stays 130 and the offsets
    // stay exact. From target 100 the words here are 90 and 20 away, which picks 120; in the tie
    // below both are 10 away, which picks 90.
    twoSides.replace(10, 3, QStringLiteral("cat"));
    twoSides.replace(120, 3, QStringLiteral("cat"));
    QString tie = QString(130, QLatin1Char('.'));
    tie.replace(90, 3, QStringLiteral("cat"));
    tie.replace(110, 3, QStringLiteral("cat"));
    const std::vector<Case> cases = {
        {twoSides, QStringLiteral("cat"), 100, 120},
        {tie, QStringLiteral("cat"), 100, 90},
        {QStringLiteral("aaaa"), QStringLiteral("aa"), 1, 0},
        {QStringLiteral("aaaa"), QStringLiteral("aa"), 3, 2},
        {QStringLiteral("abc"), QStringLiteral("zz"), 0, std::nullopt},
        {QStringLiteral("ab"), QStringLiteral("abc"), 0, std::nullopt},
        {QStringLiteral("ab"), QString(), 1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detail::closestOccurrence(c.content, c.anchor, c.target), c.expected)
            << c.content.size() << " " << c.anchor.toStdString() << " " << c.target;
}

// Follows one anchor through three rewrites: it moves, loses its place, and stays without one. A
// comment that never had an anchor goes along to show that it is not given any.
TEST_F(ProjectVersionsTest, ContentChangesMoveCommentAnchors)
{
    QString content(200, QLatin1Char('.'));
    content.replace(100, 3, QStringLiteral("cat"));
    const qint64 version = db->createVersion(content, QStringLiteral("v"), node);
    const qint64 moving = db->createVersionComment(version, QStringLiteral("m"), QStringLiteral("cat"), 100, 103);
    const qint64 plain = db->createVersionComment(version, QStringLiteral("p"));
    db->updateVersionComment(moving, {.resolved = true}); // resolved comments move too
    now += 1000;

    // Returns anchor text, start, end and update time, in that order; the checks below pick the
    // parts by index.
    auto anchorOf = [&](qint64 id) {
        const auto comment = VersionComment::fromMap(
            *sql::queryRow(raw(), "SELECT * FROM version_comments WHERE id = ?", id));
        return std::tuple{comment.anchorText, comment.anchorStart, comment.anchorEnd, comment.updatedAt};
    };
    // Moving an anchor is not an edit of the comment, so this time must still hold after the
    // rewrites.
    const qint64 commentTime = std::get<3>(anchorOf(moving));

    // The same word written before it: the anchor moves with its own word.
    QString next = content;
    // Four characters go in at 10, which shifts the anchored word from 100 to 104. The new "cat"
    // at 10 must not attract the anchor, although it is now the first in the text.
    next.insert(10, QStringLiteral("cat "));
    db->updateVersionContent(next, version);
    EXPECT_EQ(anchorOf(moving), std::tuple(std::optional(QStringLiteral("cat")), std::optional<qint64>(104),
                                           std::optional<qint64>(107), commentTime));

    // With the word gone, the offsets are cleared but the anchor text is kept, so the comment
    // still shows what it was about.
    db->updateVersionContent(QStringLiteral("no animal"), version);
    EXPECT_EQ(anchorOf(moving), std::tuple(std::optional(QStringLiteral("cat")), std::optional<qint64>(),
                                           std::optional<qint64>(), commentTime));

    // The word written anew is another word: neither comment takes it.
    db->updateVersionContent(next, version);
    EXPECT_EQ(std::get<1>(anchorOf(moving)), std::nullopt);
    EXPECT_EQ(std::get<0>(anchorOf(plain)), std::nullopt);
    EXPECT_EQ(std::get<1>(anchorOf(plain)), std::nullopt);
}

// Text written before an anchored word moves the anchor along with it,
// however much: the same word earlier in the text lies nearer the old offset
// but is another passage. Text written after it leaves it where it is.
TEST_F(ProjectVersionsTest, AnAnchorFollowsItsPassageThroughChangesBeforeAndAfterIt)
{
    const QString first = QStringLiteral("A cat sat. ");
    const QString content = first + QString(90, QLatin1Char('.')) + QStringLiteral(" The cat ran.");
    const qint64 version = db->createVersion(content, QStringLiteral("v"), node);
    // The second "cat" starts at 106: 11 characters of the first sentence, 90 dots, and 5 more for
    // " The ".
    const qint64 anchored = content.lastIndexOf(QStringLiteral("cat"));
    const qint64 comment = db->createVersionComment(version, QStringLiteral("c"), QStringLiteral("cat"), anchored,
                                                    anchored + 3);
    auto startOf = [&] { return db->listVersionComments(version).front().anchorStart; };

    const QString inserted(300, QLatin1Char('-'));
    QString next = content;
    // The anchored word moves by 300 to 406. The other "cat", at 2, is just 104 away from the old
    // offset, so a search for the nearest match would settle on the wrong sentence.
    next.insert(first.size(), inserted);
    db->updateVersionContent(next, version);
    EXPECT_EQ(startOf(), anchored + inserted.size());

    next += QStringLiteral(" Then the cat slept.");
    db->updateVersionContent(next, version);
    EXPECT_EQ(startOf(), anchored + inserted.size());

    // A change right after the word keeps it too.
    next.replace(anchored + inserted.size() - 4, 11, QStringLiteral("The cat hid"));
    // The replacement has the same length and alters "ran" to "hid", so the changed part begins
    // one space after the anchored word.
    db->updateVersionContent(next, version);
    EXPECT_EQ(startOf(), anchored + inserted.size());
    EXPECT_EQ(db->listVersionComments(version).front().id, comment);

    // Text added in front shifts the start by its length, from 2 to 4, and text added behind
    // leaves it at 2. The last two results are positions and no proof that the passage survived:
    // in "abXXef" other letters stand there, and in "a" offset 2 lies past the end.
    EXPECT_EQ(detail::movedAnchorStart(QStringLiteral("abcdef"), QStringLiteral("XXabcdef"), 2, 4), 4);
    EXPECT_EQ(detail::movedAnchorStart(QStringLiteral("abcdef"), QStringLiteral("abcdefXX"), 2, 4), 2);
    EXPECT_EQ(detail::movedAnchorStart(QStringLiteral("abcdef"), QStringLiteral("abXXef"), 2, 4), 2);
    EXPECT_EQ(detail::movedAnchorStart(QStringLiteral("abcdef"), QStringLiteral("a"), 2, 4), 2);
}

// Inherits the scene node, whose id the recorded activity refers to, and adds ways to set the
// clock by local time and to read the sessions back.
class WritingActivityTest : public ProjectVersionsTest
{
protected:
    qint64 localTime(int year, int month, int day, int hour, int minute)
    {
        // Built in the time zone of the machine, as the day of a session is a local one. The same
        // dates are therefore expected wherever the tests run.
        return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
    }

    struct Session
    {
        QString day;
        qint64 started, updated, words, characters;
        // Compares all five fields, which lets a test check the complete list of sessions with one
        // assertion.
        bool operator==(const Session &) const = default;
    };

    std::vector<Session> sessions()
    {
        std::vector<Session> result;
        // Ordering by id lists the sessions as they were opened, which keeps the result stable
        // when several share a start time.
        for (const auto &row : sql::queryRows(raw(), "SELECT * FROM writing_sessions ORDER BY id"))
            result.push_back({row.requiredText(u"day_key"), row.requiredInt(u"started_at"),
                              row.requiredInt(u"updated_at"), row.requiredInt(u"words_added"),
                              row.requiredInt(u"characters_added")});
        return result;
    }
};

// The second save comes 29 minutes after the first and joins its session; the third comes 31
// minutes later and opens another. The first session ends with 10 words, as -5 counts as zero, and
// 50 + 7 = 57 characters.
TEST_F(WritingActivityTest, SavesWithinThirtyMinutesOnOneDayShareASession)
{
    const qint64 t0 = localTime(2026, 3, 7, 10, 0);
    const qint64 t1 = t0 + 29 * 60'000;
    const qint64 t2 = t1 + 31 * 60'000;
    now = t0;
    db->recordWritingActivity(node, 10, 50);
    now = t1;
    db->recordWritingActivity(node, -5, 7); // the negative words add nothing
    now = t2;
    db->recordWritingActivity(node, 3, 0);
    now = t2 + 1000;
    // Neither number is above zero, so even the session's update time stays at t2 although the
    // clock is a second further.
    db->recordWritingActivity(node, -3, -10); // nothing to add: nothing is written
    db->recordWritingActivity(node, 0, 0);
    EXPECT_EQ(sessions(), (std::vector<Session>{{QStringLiteral("2026-03-07"), t0, t1, 10, 57},
                                                {QStringLiteral("2026-03-07"), t2, t2, 3, 0}}));
}

// The two saves of the first node are ten minutes apart, well within thirty, yet they fall on
// different local days and so get separate sessions. The other node's save at the same moment does
// not join the first node's session.
TEST_F(WritingActivityTest, MidnightStartsANewSessionAndOtherNodesHaveTheirOwn)
{
    const qint64 before = localTime(2026, 3, 7, 23, 55);
    const qint64 after = localTime(2026, 3, 8, 0, 5);
    const qint64 other = db->createNode(QStringLiteral("Other"), BookNodeType::scene);
    now = before;
    db->recordWritingActivity(node, 1, 1);
    db->recordWritingActivity(other, 2, 2);
    now = after;
    db->recordWritingActivity(node, 4, 4);
    EXPECT_EQ(sessions(), (std::vector<Session>{{QStringLiteral("2026-03-07"), before, before, 1, 1},
                                                {QStringLiteral("2026-03-07"), before, before, 2, 2},
                                                {QStringLiteral("2026-03-08"), after, after, 4, 4}}));
}

TEST_F(WritingActivityTest, NothingToRecordDoesNotOpenTheFile)
{
    ProjectDatabase fresh(dir.filePath(QStringLiteral("untouched.zembra")));
    // Zero words and a negative number of characters leave nothing to add, and that is decided
    // before the file is opened or created.
    fresh.recordWritingActivity(1, 0, -4);
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_FALSE(QFile::exists(fresh.path()));

    // On a closed project only words or characters to add open the file.
    db->close();
    db->recordWritingActivity(node, 0, 0);
    EXPECT_FALSE(db->isOpen());
    // One added character is enough to reopen the project and store a session.
    db->recordWritingActivity(node, 0, 1);
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(count("writing_sessions"), 1);
}

// Both ends of a day belong to it, from midnight to the last millisecond. Month and day are padded
// to two digits, but the year is not padded to four, as the year 987 shows.
TEST(DayKeyTest, UsesTheLocalCalendarDay)
{
    EXPECT_EQ(dayKey(QDateTime(QDate(2026, 3, 7), QTime(0, 0)).toMSecsSinceEpoch()),
              QStringLiteral("2026-03-07"));
    EXPECT_EQ(dayKey(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)).toMSecsSinceEpoch()),
              QStringLiteral("2025-12-31"));
    EXPECT_EQ(dayKey(QDateTime(QDate(987, 1, 2), QTime(12, 0)).toMSecsSinceEpoch()),
              QStringLiteral("987-01-02"));
}

} // namespace
