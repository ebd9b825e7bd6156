/*
 * Tests that saving a draft stores text, title and writing activity as one unit, or nothing at
 * all. Each test fills a DraftWrite, passes it to saveDraft and then reads the version, the node
 * and the session table separately, so that a part written alone would show.
 */
#include "data/store/project_database.h"

#include "support/expect_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace zembra;
using zembra::testing::expectError;

namespace {

class SaveDraftTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared after the directory, whose path it needs, and so destroyed before the directory is
    // removed.
    ProjectDatabase db{QDir(dir.path()).filePath(QStringLiteral("book.zembra"))};
    qint64 node = 0;

    void SetUp() override
    {
        db.initializeProject(QStringLiteral("Book"));
        node = db.createNode(QStringLiteral("Scene"), BookNodeType::scene);
    }
    // Reads the first column of the first row, so a sum taken from a session is complete only
    // while there is one session.
    qint64 scalar(const char *sql) { return db.database().execAndGet(sql).getInt64(); }
};

} // namespace

TEST_F(SaveDraftTest, WritesContentTitleAndActivityTogether)
{
    DraftWrite write;
    write.nodeId = node;
    write.content = QStringLiteral("One **two**");
    write.title = QStringLiteral("Named");
    write.wordsAdded = 2;
    write.charactersAdded = 7;

    // Without a version a current "Draft 1" is made.
    const qint64 created = db.saveDraft(write);
    auto version = db.getCurrentVersion(node);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->id, created);
    EXPECT_EQ(version->label, QStringLiteral("Draft 1"));
    EXPECT_EQ(version->wordCount, 2);
    EXPECT_EQ(db.listNodes().front().title, QStringLiteral("Named"));
    EXPECT_EQ(scalar("SELECT words_added FROM writing_sessions"), 2);

    // Into the given version; the activity joins the open session.
    write.versionId = created;
    write.content = QStringLiteral("One two three");
    // The activity comes from the numbers in the write, not from the text: the same 7 characters
    // are added again, making 14, although the new text has 13.
    EXPECT_EQ(db.saveDraft(write), created);
    EXPECT_EQ(db.getCurrentVersion(node)->content, QStringLiteral("One two three"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM writing_sessions"), 1);
    EXPECT_EQ(scalar("SELECT characters_added FROM writing_sessions"), 14);
}

TEST_F(SaveDraftTest, ALockedVersionWritesNothing)
{
    const qint64 version = db.createVersion(QStringLiteral("kept"), QStringLiteral("Draft 1"), node);
    db.setVersionLocked(true, version);
    DraftWrite write;
    write.nodeId = node;
    write.versionId = version;
    write.content = QStringLiteral("lost");
    write.title = QStringLiteral("Renamed");
    write.wordsAdded = 1;

    // The write also carries a new title and one added word. Neither may be kept when the lock
    // refuses the text, or the node and the session would describe a draft that was never saved.
    expectError<StateError>([&] { db.saveDraft(write); }, QStringLiteral("Version %1 is locked.").arg(version));
    EXPECT_EQ(db.getCurrentVersion(node)->content, QStringLiteral("kept"));
    EXPECT_EQ(db.listNodes().front().title, QStringLiteral("Scene"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM writing_sessions"), 0);
}
