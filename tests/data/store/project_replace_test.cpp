/*
 * Checks replacing text across the project: which versions may be rewritten, which parts of a text
 * are spared, and what else must follow a rewrite. Each test builds nodes and versions through the
 * fixture, calls replaceProjectText with the version ids the caller chose, and compares the stored
 * content. The returned pair holds the number of matches replaced and the number of versions
 * changed. Word and character counts, timestamps and comment anchors have to agree with the new
 * text, and a failure part way must leave all versions as they were.
 */
#include "project_fixture.h"

#include <SQLiteCpp/Exception.h>

namespace zembra::testing {
namespace {

class ProjectReplaceTest : public ProjectFixture
{
protected:
    QString content(qint64 versionId)
    {
        // The result is dereferenced unchecked, so versionId must name an existing row.
        return sql::queryRow(raw(), "SELECT content FROM node_versions WHERE id = ?", versionId)
            ->requiredText(u"content");
    }
};

TEST_F(ProjectReplaceTest, RewritesOnlyChosenUnlockedCurrentVersions)
{
    const qint64 a = addNode({.title = QStringLiteral("A")});
    const qint64 b = addNode({.title = QStringLiteral("B"), .position = 1});
    const qint64 c = addNode({.title = QStringLiteral("C"), .position = 2});
    const qint64 trashed = addNode({.title = QStringLiteral("T"), .position = 3, .trashedAt = 1});
    const qint64 chosen = addVersion(a, QStringLiteral("cat and Cat and cat"));
    const qint64 notChosen = addVersion(b, QStringLiteral("cat"));
    const qint64 locked = addVersion(c, QStringLiteral("cat"), {.locked = true});
    const qint64 old = addVersion(a, QStringLiteral("cat"), {.current = false});
    const qint64 inTrash = addVersion(trashed, QStringLiteral("cat"));
    now = 5000;

    // Of the four ids passed, only chosen qualifies: the others are locked, not current, or in the
    // trash, and are skipped without an error. The case-sensitive query leaves "Cat" alone, so 2
    // matches in 1 version give {2, 1}.
    const auto result = db->replaceProjectText(QStringLiteral("cat"), QStringLiteral("dog"), true,
                                               {chosen, locked, old, inTrash});
    EXPECT_EQ(result, (ProjectReplaceResult{2, 1}));
    EXPECT_EQ(content(chosen), QStringLiteral("dog and Cat and dog"));
    for (const qint64 untouched : {notChosen, locked, old, inTrash})
        EXPECT_EQ(content(untouched), QStringLiteral("cat")) << untouched;
    // The rewrite stamps both the version and the node that owns it; node b, whose version was not
    // chosen, keeps its 1.
    EXPECT_EQ(scalar("SELECT updated_at FROM node_versions WHERE id = ?", chosen), 5000);
    EXPECT_EQ(scalar("SELECT updated_at FROM book_nodes WHERE id = ?", a), 5000);
    EXPECT_EQ(scalar("SELECT updated_at FROM book_nodes WHERE id = ?", b), 1);

    // Ignoring case, and an empty query changes nothing.
    EXPECT_EQ(db->replaceProjectText(QStringLiteral("CAT"), QStringLiteral("x"), false, {chosen}),
              (ProjectReplaceResult{1, 1}));
    EXPECT_EQ(db->replaceProjectText(QString(), QStringLiteral("x"), false, {chosen}), ProjectReplaceResult());
    EXPECT_EQ(content(chosen), QStringLiteral("dog and x and dog"));
}

TEST_F(ProjectReplaceTest, ReplacementIsLiteralAndSparesMarkersAndImageReferences)
{
    const qint64 node = addNode({});
    struct Case
    {
        QString before;
        QString query;
        QString replacement;
        QString after;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("price 12"), QStringLiteral("12"), QStringLiteral("$1 \\0 \\\\"),
         QStringLiteral("price $1 \\0 \\\\")},
        {QStringLiteral("![12](zembra-image:12)\n\nFig 12"), QStringLiteral("12"), QStringLiteral("13"),
         QStringLiteral("![12](zembra-image:12)\n\nFig 13")},
        {QStringLiteral("## <!-- zembra-align:center -->center <!-- zembra-color:#C62828 -->red<!-- /zembra-color -->"),
         QStringLiteral("c"), QStringLiteral("C"),
         QStringLiteral("## <!-- zembra-align:center -->Center <!-- zembra-color:#C62828 -->red<!-- /zembra-color -->")},
    };
    for (const Case &c : cases) {
        const qint64 version = addVersion(node, c.before);
        db->replaceProjectText(c.query, c.replacement, true, {version});
        EXPECT_EQ(content(version), c.after) << c.before.toStdString();
        // Leaves the shared node without a version, so the next case can add its own current one.
        sql::execute(raw(), "DELETE FROM node_versions WHERE id = ?", version);
    }
}

TEST_F(ProjectReplaceTest, RecountsWordsAndMovesCommentAnchors)
{
    const qint64 node = addNode({});
    const qint64 version = addVersion(node, QStringLiteral("alpha beta gamma beta"));
    // "gamma" spans 11 to 16. Replacing the 5 characters of "alpha" before it with 13 shifts it by
    // 8, to 19 and 24.
    const qint64 moved = db->createVersionComment(version, QStringLiteral("note"), QStringLiteral("gamma"), 11, 16);
    const qint64 lost = db->createVersionComment(version, QStringLiteral("gone"), QStringLiteral("alpha"), 0, 5);

    db->replaceProjectText(QStringLiteral("alpha"), QStringLiteral("one two three"), true, {version});
    EXPECT_EQ(content(version), QStringLiteral("one two three beta gamma beta"));
    EXPECT_EQ(scalar("SELECT word_count FROM node_versions WHERE id = ?", version), 6);
    EXPECT_EQ(scalar("SELECT character_count FROM node_versions WHERE id = ?", version), 29);

    const auto comments = db->listVersionComments(version);
    ASSERT_EQ(comments.size(), 2u);
    for (const auto &comment : comments) {
        if (comment.id == moved) {
            EXPECT_EQ(comment.anchorStart, 19);
            EXPECT_EQ(comment.anchorEnd, 24);
        } else {
            // The anchored words themselves were replaced, so this comment survives with its
            // quoted text but without a position.
            EXPECT_EQ(comment.id, lost);
            EXPECT_EQ(comment.anchorText, QStringLiteral("alpha"));
            EXPECT_EQ(comment.anchorStart, std::nullopt);
        }
    }
}

TEST_F(ProjectReplaceTest, FailureRollsEveryVersionBack)
{
    const qint64 first = addVersion(addNode({}), QStringLiteral("cat"));
    const qint64 second = addVersion(addNode({.position = 1}), QStringLiteral("cat"));
    // The id is joined into the statement because SQLite allows no bound parameters inside a
    // trigger. RAISE(ABORT) undoes only the failing statement, so a rewrite of first made earlier
    // in the call is undone only if the call rolls back its whole transaction.
    sql::execute(raw(), (std::string("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF content ON node_versions "
                                     "WHEN NEW.id = ")
                         + std::to_string(second) + " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                            .c_str());
    EXPECT_THROW(db->replaceProjectText(QStringLiteral("cat"), QStringLiteral("dog"), true, {first, second}),
                 SQLite::Exception);
    EXPECT_EQ(content(first), QStringLiteral("cat"));
    EXPECT_EQ(content(second), QStringLiteral("cat"));

    // Without the refusal the same replacement rewrites both.
    sql::execute(raw(), "DROP TRIGGER refuse");
    // One match in each of two versions gives {2, 2}, and the failed call has not blocked later
    // writes.
    EXPECT_EQ(db->replaceProjectText(QStringLiteral("cat"), QStringLiteral("dog"), true, {first, second}),
              (ProjectReplaceResult{2, 2}));
    EXPECT_EQ(content(first), QStringLiteral("dog"));
}

} // namespace
} // namespace zembra::testing
