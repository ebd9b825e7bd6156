/*
 * Checks three parts of the section editor: turning a text selection into a comment anchor,
 * running comment commands against a session, and applying a proofreading suggestion to a text.
 * The first and last are tables of cases over static functions, which take all their input as
 * arguments and need no project. The middle test runs a real project database through a session,
 * and its steps build on one another: the commands work on whatever project and section the
 * session holds at the moment of each call, so opening, selecting and closing must keep their
 * order.
 */
#include "features/editor/editor_comment_commands.h"
#include "features/editor/proofreading_commands.h"

#include "feature_fixture.h"

#include "data/store/project_database.h"
#include "session/project_session_controller.h"

#include <gtest/gtest.h>

using namespace zembra;

// An anchor holds the selected text and its range with the lower end first, whichever way the
// selection was dragged. A selection that covers no text gives no anchor at all rather than an
// empty one.
TEST(VersionCommentAnchorTest, FromSelection)
{
    const QString text = QStringLiteral("The quick brown fox");
    struct Case
    {
        const char *name;
        qint64 base;
        qint64 extent;
        std::optional<VersionCommentAnchor> expected;
    };
    // The text has 19 characters and "quick" covers 4 to 9. Dragging from 12 back to 4 gives 4 to
    // 12, "quick br". An extent of 40 is cut to 19, so 16 to 40 still yields "fox", while 25 to 40
    // has nothing left after the cut.
    const std::vector<Case> cases{
        {"backwards selection", 12, 4, VersionCommentAnchor{QStringLiteral("quick br"), 4, 12}},
        {"forwards selection", 4, 9, VersionCommentAnchor{QStringLiteral("quick"), 4, 9}},
        {"collapsed", 5, 5, std::nullopt},
        {"negative end", -1, 5, std::nullopt},
        {"past the end is clamped", 16, 40, VersionCommentAnchor{QStringLiteral("fox"), 16, 19}},
        {"wholly past the end", 25, 40, std::nullopt},
    };
    // Comparing the optionals checks a missing anchor and a present one in the same statement.
    for (const Case &c : cases)
        EXPECT_EQ(VersionCommentAnchor::fromSelection(c.base, c.extent, text), c.expected) << c.name;
}

TEST(EditorCommentCommandsTest, AddEditResolveDelete)
{
    test::ProjectFiles files;
    auto db = files.create(QStringLiteral("book"));
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("Hello world"));
    ProjectSessionController session;
    // The commands are made before any project is open and kept through open and close, so they
    // have to look at the session on each call.
    EditorCommentCommands commands(session);

    // Adding without a project is rejected, whereas deleting without one, at the end of this test,
    // is reported as failed with a message.
    EXPECT_EQ(commands.addComment(std::nullopt, QStringLiteral("x")).status, CommentCommandStatus::rejected);
    session.open(db, db->path());
    session.selectNode(node);
    // A project and a section are present now, so the blank body alone causes the rejection, and
    // nothing may reach the list.
    EXPECT_EQ(commands.addComment(std::nullopt, QStringLiteral("   ")).status, CommentCommandStatus::rejected);
    EXPECT_TRUE(session.comments().empty());

    // "Hello world" has 11 characters, so the backwards selection 11 to 6 anchors "world" at 6 to
    // 11.
    const auto anchor = VersionCommentAnchor::fromSelection(11, 6, QStringLiteral("Hello world"));
    ASSERT_TRUE(commands.addComment(anchor, QStringLiteral("  Which world?  ")).ok());
    ASSERT_TRUE(commands.addComment(std::nullopt, QStringLiteral("General")).ok());
    ASSERT_EQ(session.comments().size(), 2u);
    // This is a copy, because the later edits change the session's list and the test still needs
    // the comment's id, even after it is deleted.
    const VersionComment anchored = session.comments()[0];
    // The body is stored without the spaces around it.
    EXPECT_EQ(anchored.body, QStringLiteral("Which world?"));
    EXPECT_EQ(anchored.anchorText, QStringLiteral("world"));
    EXPECT_EQ(anchored.anchorStart, 6);
    EXPECT_EQ(anchored.anchorEnd, 11);
    EXPECT_FALSE(session.comments()[1].isAnchored());

    // A blank edit is refused like a blank new comment; it does not count as a deletion.
    EXPECT_EQ(commands.editComment(anchored, QStringLiteral(" ")).status, CommentCommandStatus::rejected);
    EXPECT_TRUE(commands.editComment(anchored, QStringLiteral(" Which one? ")).ok());
    EXPECT_TRUE(commands.toggleResolved(session.comments()[0]).ok());
    // Looked up by id, so the check does not depend on where a resolved comment stands in the
    // list.
    const auto resolved = std::find_if(session.comments().begin(), session.comments().end(),
                                       [&](const VersionComment &c) { return c.id == anchored.id; });
    ASSERT_NE(resolved, session.comments().end());
    EXPECT_TRUE(resolved->resolved);
    EXPECT_EQ(resolved->body, QStringLiteral("Which one?"));
    // The same command reopens a resolved comment, as it flips the state instead of setting it.
    EXPECT_TRUE(commands.toggleResolved(*resolved).ok());
    // The copy still has the body from before the edit, and deleting through it must work all the
    // same.
    EXPECT_TRUE(commands.deleteComment(anchored).ok());
    EXPECT_EQ(session.comments().size(), 1u);

    session.close();
    const auto result = commands.deleteComment(anchored);
    EXPECT_EQ(result.status, CommentCommandStatus::failed);
    EXPECT_EQ(result.error, QStringLiteral("No project is open."));
}

// A suggestion is applied only if the issue still fits the text, the version and the lock.
// Otherwise the result carries a status and no content.
TEST(ProofreadingCommandsTest, ApplySuggestion)
{
    const QString text = QStringLiteral("One teh two three");
    // The defaults match the call below, version 7 and unlocked, so a row spells out only the
    // mismatch it is about.
    const auto issue = [](std::optional<qsizetype> offset, std::optional<qsizetype> length,
                          std::optional<QString> matched, qint64 versionId = 7, bool locked = false) {
        ManuscriptIssue i;
        i.offset = offset;
        i.length = length;
        i.matchedText = matched;
        i.versionId = versionId;
        i.versionLocked = locked;
        i.suggestions = {QStringLiteral("the")};
        return i;
    };
    struct Case
    {
        const char *name;
        ManuscriptIssue issue;
        bool currentLocked;
        QString replacement;
        // The author's own selection, if there is one; without it the replaced span is selected.
        std::optional<TextSelection> author;
        ProofreadingApplyStatus status;
        // The content and the two selection ends are compared for applied rows only; in the other
        // rows they are fillers.
        QString content;
        qint64 start;
        qint64 end;
    };
    // The text has 17 characters, with "teh" at 4 to 7. Putting "these" there adds two characters,
    // so a selection at 12 to 17 moves to 14 to 19, and one at 3 to 0 stays and comes back as 0 to
    // 3. One at 2 to 6 overlaps the span and is replaced by the new word, 4 to 9. An offset of 15
    // with length 5 would end at 20, past the text, and is stale.
    const std::vector<Case> cases{
        {"same length", issue(4, 3, QStringLiteral("teh")), false, QStringLiteral("the"), std::nullopt,
         ProofreadingApplyStatus::applied, QStringLiteral("One the two three"), 4, 7},
        {"longer replacement", issue(4, 3, QStringLiteral("teh")), false, QStringLiteral("these"), std::nullopt,
         ProofreadingApplyStatus::applied, QStringLiteral("One these two three"), 4, 9},
        {"removal", issue(3, 4, std::nullopt), false, QString(), std::nullopt, ProofreadingApplyStatus::applied,
         QStringLiteral("One two three"), 3, 3},
        {"no matched text applies when the range fits", issue(0, 3, std::nullopt), false, QStringLiteral("Uno"),
         std::nullopt, ProofreadingApplyStatus::applied, QStringLiteral("Uno teh two three"), 0, 3},
        {"author's selection after the span moves with the text", issue(4, 3, QStringLiteral("teh")), false,
         QStringLiteral("these"), TextSelection{12, 17}, ProofreadingApplyStatus::applied,
         QStringLiteral("One these two three"), 14, 19},
        {"author's selection before the span stays", issue(4, 3, QStringLiteral("teh")), false,
         QStringLiteral("these"), TextSelection{3, 0}, ProofreadingApplyStatus::applied,
         QStringLiteral("One these two three"), 0, 3},
        {"author's selection over the span gives way", issue(4, 3, QStringLiteral("teh")), false,
         QStringLiteral("these"), TextSelection{2, 6}, ProofreadingApplyStatus::applied,
         QStringLiteral("One these two three"), 4, 9},
        {"edited since the check", issue(4, 3, QStringLiteral("tex")), false, QStringLiteral("the"), std::nullopt,
         ProofreadingApplyStatus::stale, QString(), 0, 0},
        {"another version", issue(4, 3, QStringLiteral("teh"), 8), false, QStringLiteral("the"), std::nullopt,
         ProofreadingApplyStatus::stale, QString(), 0, 0},
        {"past the end", issue(15, 5, std::nullopt), false, QStringLiteral("x"), std::nullopt,
         ProofreadingApplyStatus::stale, QString(), 0, 0},
        {"negative offset", issue(-1, 2, std::nullopt), false, QStringLiteral("x"), std::nullopt,
         ProofreadingApplyStatus::stale, QString(), 0, 0},
        {"no span", issue(std::nullopt, 2, std::nullopt), false, QStringLiteral("x"), std::nullopt,
         ProofreadingApplyStatus::stale, QString(), 0, 0},
        {"current version locked", issue(4, 3, QStringLiteral("teh")), true, QStringLiteral("the"), std::nullopt,
         ProofreadingApplyStatus::locked, QString(), 0, 0},
        {"locked when checked", issue(4, 3, QStringLiteral("teh"), 7, true), false, QStringLiteral("the"),
         std::nullopt, ProofreadingApplyStatus::locked, QString(), 0, 0},
    };
    for (const Case &c : cases) {
        const auto result = ProofreadingCommands::applySuggestion(text, 7, c.currentLocked, c.issue, c.replacement,
                                                                  c.author);
        EXPECT_EQ(result.status, c.status) << c.name;
        if (c.status != ProofreadingApplyStatus::applied) {
            // A refused suggestion must leave the content unset, so that it cannot be mistaken for
            // a text emptied by a removal.
            EXPECT_FALSE(result.content) << c.name;
            continue;
        }
        EXPECT_EQ(result.content, c.content) << c.name;
        EXPECT_EQ(result.selectionStart, c.start) << c.name;
        EXPECT_EQ(result.selectionEnd, c.end) << c.name;
    }
}
