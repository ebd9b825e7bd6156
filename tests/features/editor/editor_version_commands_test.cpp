/*
 * Runs EditorVersionCommands against a real project database and session, then checks both the
 * returned status and what the session or store holds afterwards. Questions, saves and backups
 * reach the commands as a callable step yielding a bool, so the tests script the answer, count the
 * calls and change the selection while a command waits. Commands that take a step return a task
 * and go through run; the others return their result directly. The fixture opens a book with two
 * sections and selects the first. The closing test stands apart and checks how positions follow
 * from creation time and id.
 */
#include "features/editor/editor_version_commands.h"

#include "feature_fixture.h"
#include "support/event_wait.h"

#include "data/store/project_database.h"
#include "session/project_session_controller.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Makes a step that counts its call, runs meanwhile and then yields value. Because meanwhile comes
// before co_return, whatever it changes is already in place when the command resumes. The counter
// and anything captured by reference must outlive the awaited task.
EditorVersionCommands::Step answer(bool value, int *calls = nullptr, std::function<void()> meanwhile = {})
{
    return [value, calls, meanwhile]() -> QCoro::Task<bool> {
        if (calls)
            ++*calls;
        if (meanwhile)
            meanwhile();
        co_return value;
    };
}

class VersionCommandsTest : public ::testing::Test
{
protected:
    test::FakeClock clock;
    test::ProjectFiles files;
    // Members are built in declaration order: clock and files must stay above db, which uses both,
    // and session above commands, which is constructed from it.
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"), clock);
    ProjectSessionController session;
    EditorVersionCommands commands{session};
    qint64 node = 0;
    // The section that tests switch to while a command is waiting.
    qint64 other = 0;

    void SetUp() override
    {
        node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("first"));
        other = test::addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, {}, QStringLiteral("other"));
        session.open(db, db->path());
        session.selectNode(node);
    }
    // Dereferences without a check, so a section must be selected. The result is a copy, which
    // lets a test keep a version as it was while the session moves on.
    NodeVersion current() const { return *session.currentVersion(); }
    // Moves the clock first so that successive versions do not share a creation time. Returning
    // current() relies on the session making the new version current.
    NodeVersion addVersion(const QString &content)
    {
        clock.advance(1000);
        session.createVersionFromContent(QStringLiteral("n"), content, QStringLiteral("Draft"));
        return current();
    }
    // Test bodies wait here instead of using co_await, because the ASSERT macros contain a plain
    // return, which a coroutine does not allow.
    template<typename T>
    T run(QCoro::Task<T> task) { return test::awaitTask(std::move(task)); }
};

} // namespace

TEST_F(VersionCommandsTest, SelectingVersions)
{
    const NodeVersion first = current();
    const NodeVersion second = addVersion(QStringLiteral("second"));
    int asked = 0;

    // Choosing the version already in use skips the question, yet the result still carries that
    // version.
    auto result = run(commands.selectVersion(second, answer(true, &asked)));
    EXPECT_EQ(result.status, VersionCommandStatus::unchanged);
    EXPECT_EQ(result.version->id, second.id);
    EXPECT_EQ(asked, 0);

    // A refusal has the same status as choosing the current version; the empty version in the
    // result is what tells the two apart.
    result = run(commands.selectVersion(first, answer(false, &asked)));
    EXPECT_EQ(result.status, VersionCommandStatus::unchanged);
    EXPECT_FALSE(result.version);
    EXPECT_EQ(session.currentVersionId(), second.id);

    result = run(commands.selectVersion(first, answer(true, &asked)));
    EXPECT_EQ(result.status, VersionCommandStatus::completed);
    EXPECT_EQ(result.version->id, first.id);
    EXPECT_EQ(asked, 2);

    // The section changed while the question was open: the other section's
    // current version is left alone.
    result = run(commands.selectVersion(second, answer(true, nullptr, [&] { session.selectNode(other); })));
    EXPECT_EQ(result.status, VersionCommandStatus::stale);
    // Asks the store, because the session now shows the other section.
    EXPECT_NE(db->getCurrentVersion(node)->id, second.id);
}

TEST_F(VersionCommandsTest, RenamingAndDuplicating)
{
    const NodeVersion version = current();
    struct Case
    {
        QString label;
        VersionCommandStatus status;
        QString stored;
    };
    // Labels are trimmed before they are judged: blank is refused, and "  Draft 1 " equals the
    // stored label. The cases share one version, so the one that really renames must stay last.
    const std::vector<Case> cases{
        {QStringLiteral("   "), VersionCommandStatus::unavailable, QStringLiteral("Draft 1")},
        {QStringLiteral("  Draft 1 "), VersionCommandStatus::unchanged, QStringLiteral("Draft 1")},
        {QStringLiteral("  Final "), VersionCommandStatus::completed, QStringLiteral("Final")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(commands.renameVersion(version, c.label).status, c.status) << c.label.toStdString();
        EXPECT_EQ(current().label, c.stored);
    }

    // Passes a fresh copy: the one taken before the loop still says "Draft 1", while the expected
    // label builds on "Final".
    const auto result = commands.duplicateVersion(current());
    EXPECT_EQ(result.status, VersionCommandStatus::completed);
    EXPECT_EQ(result.version->label, QStringLiteral("Final copy"));
    EXPECT_EQ(session.versions().size(), 2u);
}

TEST_F(VersionCommandsTest, DeletingNeedsASecondVersionAndABackup)
{
    int backups = 0;
    auto result = run(commands.deleteVersion(current(), answer(true, &backups)));
    EXPECT_EQ(result.status, VersionCommandStatus::lastVersion);
    // The only version is refused before the backup step runs, so no backup is made for nothing.
    EXPECT_EQ(backups, 0);

    const NodeVersion first = current();
    addVersion(QStringLiteral("second"));
    // The version to delete is no longer the current one here, since addVersion moved the
    // selection on.
    result = run(commands.deleteVersion(first, answer(false, &backups)));
    EXPECT_EQ(result.status, VersionCommandStatus::backupFailed);
    EXPECT_EQ(session.versions().size(), 2u);

    result = run(commands.deleteVersion(first, answer(true, &backups)));
    EXPECT_EQ(result.status, VersionCommandStatus::completed);
    EXPECT_EQ(session.versions().size(), 1u);
    // One call from the failed backup and one from the successful one.
    EXPECT_EQ(backups, 2);
}

TEST_F(VersionCommandsTest, LockingTheCurrentVersionSavesFirst)
{
    struct Case
    {
        const char *name;
        bool lockCurrent; // else another version
        bool alreadyLocked;
        bool editorSaved;
        bool saveSucceeds;
        VersionCommandStatus status;
        int saves;
        bool lockedAfter;
    };
    // The save step is due only when locking the current version with unsaved text. Rows that
    // expect no save let it answer false, so a needless call would show in the status as well as
    // in the count.
    const std::vector<Case> cases{
        {"current, unsaved, saved first", true, false, false, true, VersionCommandStatus::completed, 1, true},
        {"current, unsaved, save fails", true, false, false, false, VersionCommandStatus::saveFailed, 1, false},
        {"current, editor saved", true, false, true, false, VersionCommandStatus::completed, 0, true},
        {"unlocking never saves", true, true, false, false, VersionCommandStatus::completed, 0, false},
        {"another version never saves", false, false, false, false, VersionCommandStatus::completed, 0, true},
    };
    const NodeVersion older = current();
    addVersion(QStringLiteral("newer"));
    for (const Case &c : cases) {
        const qint64 id = c.lockCurrent ? current().id : older.id;
        // Sets the starting lock state for each row, so no row depends on what the previous one
        // left behind.
        session.setVersionLocked(c.alreadyLocked, id);
        // Read after the lock was set, so that the version handed over carries this row's state.
        NodeVersion version = *db->getVersion(id);
        int saves = 0;
        const auto result = run(commands.toggleVersionLock(version, c.editorSaved, answer(c.saveSucceeds, &saves)));
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(saves, c.saves) << c.name;
        EXPECT_EQ(db->getVersion(id)->locked, c.lockedAfter) << c.name;
    }
}

TEST_F(VersionCommandsTest, CreatingVersions)
{
    int saves = 0;
    auto result = run(commands.createFromCurrent(QStringLiteral("editor text"), answer(false, &saves)));
    EXPECT_EQ(result.status, VersionCommandStatus::saveFailed);
    // A failed save leaves just the version the section began with.
    EXPECT_EQ(session.versions().size(), 1u);

    addVersion(QStringLiteral("two"));
    addVersion(QStringLiteral("three"));
    result = run(commands.createFromCurrent(QStringLiteral("editor text"), answer(true, &saves)));
    ASSERT_EQ(result.status, VersionCommandStatus::completed);
    // The number is the count of versions plus one, whatever the prefix: three exist here, giving
    // 4, and the comparison and AI versions below continue with 5 and 6.
    EXPECT_EQ(result.version->label, QStringLiteral("Draft 4"));
    EXPECT_EQ(result.version->content, QStringLiteral("editor text"));
    EXPECT_EQ(result.version->changeNote, QStringLiteral("Created from current editor content"));

    // Copied, because the session's list changes when the next command adds a version.
    const NodeVersion chosen = session.versions().back();
    result = commands.createFromComparison(chosen);
    EXPECT_EQ(result.version->label, QStringLiteral("Comparison 5"));
    EXPECT_EQ(result.version->content, chosen.content);
    EXPECT_EQ(result.version->changeNote, QStringLiteral("Created from ") + chosen.label + " in compare view");

    // Text of white space alone creates nothing, so the next AI version still gets number 6.
    EXPECT_EQ(commands.createFromAi(QStringLiteral("note"), QStringLiteral(" \n ")).status,
              VersionCommandStatus::unavailable);
    result = commands.createFromAi(QStringLiteral("AI revision"), QStringLiteral("revised"));
    EXPECT_EQ(result.version->label, QStringLiteral("AI 6"));
    EXPECT_EQ(result.version->source, VersionSource::ai);

    // The editor text was taken for this section; another one selected
    // during the save does not receive it.
    result = run(commands.createFromCurrent(QStringLiteral("late"), answer(true, nullptr, [&] {
        session.selectNode(other);
    })));
    EXPECT_EQ(result.status, VersionCommandStatus::stale);
    EXPECT_EQ(db->listVersions(other).size(), 1u);
}

TEST_F(VersionCommandsTest, ErrorsAndMissingSelectionBecomeStatuses)
{
    const NodeVersion version = current();
    session.clearSelection();
    EXPECT_EQ(commands.renameVersion(version, QStringLiteral("x")).status, VersionCommandStatus::unavailable);
    // The step would agree, so the status can come only from the missing selection.
    EXPECT_EQ(run(commands.deleteVersion(version, answer(true))).status, VersionCommandStatus::unavailable);
    EXPECT_EQ(commands.createFromAi(QStringLiteral("n"), QStringLiteral("t")).status,
              VersionCommandStatus::unavailable);

    // The file goes away under the session: the store's error is reported.
    session.selectNode(node);
    db->close();
    QFile::remove(db->path());
    QFile junk(db->path());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // SQLite would accept an empty file as a new database; these bytes lack its header, so reading
    // them fails.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    const auto result = commands.duplicateVersion(version);
    EXPECT_EQ(result.status, VersionCommandStatus::failed);
    EXPECT_TRUE(result.error && !result.error->isEmpty());
}

TEST(VersionPositionTest, NumbersByCreationThenId)
{
    // Fills only the two fields that decide the order.
    const auto version = [](qint64 id, qint64 created) {
        NodeVersion v;
        v.id = id;
        v.createdAt = created;
        return v;
    };
    // Current first, as the store lists them.
    const std::vector<NodeVersion> versions{version(9, 300), version(4, 100), version(7, 100), version(2, 200)};
    // Versions 4 and 7 share time 100, so the lower id comes first; 2 follows at 200 and 9 at 300.
    // The order of the list itself plays no part.
    EXPECT_EQ(versionPosition(versions, 4), 1);
    EXPECT_EQ(versionPosition(versions, 7), 2);
    EXPECT_EQ(versionPosition(versions, 2), 3);
    EXPECT_EQ(versionPosition(versions, 9), 4);
    // Positions start at 1, which leaves 0 free to mean an unknown id or none.
    EXPECT_EQ(versionPosition(versions, 5), 0);
    EXPECT_EQ(versionPosition(versions, std::nullopt), 0);
    EXPECT_EQ(versionPositionLabel(versions, versions[3]), QStringLiteral("3 / 4"));
}
