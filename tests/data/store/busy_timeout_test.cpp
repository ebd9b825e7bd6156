// Two processes on one project file: a write waits a few seconds for a lock
// another process holds instead of failing at once, and fails with SQLite's
// "database is locked" when the lock is held longer than it waits. The
// window's opening of a book waits no longer than a frame where it writes
// while another program reads, and as long as ever where it reads.
#include "data/store/project_database.h"
#include "data/util/error_text.h"
#include "support/child_role.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

using namespace zembra;

namespace {

const QString kLockHolderRole = QStringLiteral("busy-timeout-lock-holder");

// Another process on the same project: it takes a lock, says "locked", and
// commits once the test writes a line to it, after holding the lock for the
// given number of milliseconds more (the rest of its own transaction).
// Arguments: the project path, that number and the lock: "write" (a write
// transaction, which other writers wait for), "exclusive" (a writer in its
// commit, which readers wait for too) or "read" (a read transaction, as a
// backup tool holds one, which a writer's commit waits for).
[[maybe_unused]] const bool lockHolderRegistered =
    zembra::test::registerChildRole(kLockHolderRole, [](const QStringList &arguments) {
        if (arguments.size() != 3)
            return 2;
        SQLite::Database db(arguments[0].toStdString(), SQLite::OPEN_READWRITE);
        if (arguments[2] == QLatin1String("read")) {
            db.exec("BEGIN");
            db.execAndGet("SELECT count(*) FROM sqlite_master");
        } else {
            db.exec(arguments[2] == QLatin1String("exclusive") ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
            db.exec("UPDATE project_metadata SET title = 'Child'");
        }
        std::cout << "locked" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        std::this_thread::sleep_for(std::chrono::milliseconds(arguments[1].toInt()));
        db.exec("COMMIT");
        return 0;
    });

QString titleOf(ProjectDatabase &db)
{
    const auto metadata = db.getMetadata();
    return metadata ? metadata->title : QString();
}

// Runs the lock holder in a process of its own.
class LockHolder
{
public:
    LockHolder(const QString &projectPath, int holdAfterReleaseMs, const QString &lock = QStringLiteral("write"))
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationFilePath(),
                        zembra::test::childRoleArguments(kLockHolderRole,
                                                         {projectPath, QString::number(holdAfterReleaseMs), lock}));
    }

    ~LockHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Waits (bounded) until the child holds the lock.
    bool waitUntilLocked()
    {
        while (!m_output.contains("locked\n")) {
            if (!m_process.waitForReadyRead(30000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }

    void release() { m_process.write("go\n"); m_process.waitForBytesWritten(10000); }

    bool finishedCleanly()
    {
        if (!m_process.waitForFinished(30000))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QString output() { return QString::fromUtf8(m_output + m_process.readAll()); }

private:
    QProcess m_process;
    QByteArray m_output;
};

class BusyTimeoutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("book.zembra"));
        ProjectDatabase setup(path);
        setup.initializeProject(QStringLiteral("Before"));
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(BusyTimeoutTest, AWriteWaitsForALockHeldBriefly)
{
    LockHolder holder(path, 300);
    ASSERT_TRUE(holder.waitUntilLocked()) << holder.output().toStdString();

    // The lock is really taken: a connection that does not wait fails at once.
    ProjectDatabase impatient(path);
    impatient.database().setBusyTimeout(0);
    try {
        impatient.createNode(QStringLiteral("Refused"), BookNodeType::chapter);
        ADD_FAILURE() << "the write did not meet the other process's lock";
    } catch (const SQLite::Exception &error) {
        EXPECT_STREQ(error.what(), "database is locked");
    }

    holder.release();
    ProjectDatabase project(path);
    project.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);

    ASSERT_TRUE(holder.finishedCleanly()) << holder.output().toStdString();
    ProjectDatabase reread(path);
    EXPECT_EQ(titleOf(reread), QStringLiteral("Child")); // both writes are kept
    ASSERT_EQ(reread.listNodes().size(), 1u);
    EXPECT_EQ(reread.listNodes().front().title, QStringLiteral("Chapter"));
}

TEST_F(BusyTimeoutTest, AWriteThatCannotGetTheLockFailsAndChangesNothing)
{
    LockHolder holder(path, 0);
    ASSERT_TRUE(holder.waitUntilLocked()) << holder.output().toStdString();

    ProjectDatabase project(path);
    // Waits a little only, to keep the test short; the failure is the same
    // after the full wait.
    project.database().setBusyTimeout(100);
    try {
        project.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
        ADD_FAILURE() << "the write went through a lock held by another process";
    } catch (const SQLite::Exception &error) {
        EXPECT_STREQ(error.what(), "database is locked");
    }

    holder.release();
    ASSERT_TRUE(holder.finishedCleanly()) << holder.output().toStdString();
    EXPECT_EQ(titleOf(project), QStringLiteral("Child"));
    EXPECT_TRUE(project.listNodes().empty());
}

TEST_F(BusyTimeoutTest, TheWindowsWriteThatMeetsAReaderGivesUpChangesNothingAndGoesThroughOnceTheReaderIsDone)
{
    LockHolder reader(path, 0, QStringLiteral("read"));
    ASSERT_TRUE(reader.waitUntilLocked()) << reader.output().toStdString();

    ProjectDatabase window(path);
    window.setWriteBusyWait(std::chrono::milliseconds(15));
    try {
        window.createNode(QStringLiteral("Held back"), BookNodeType::chapter);
        ADD_FAILURE() << "the commit went through a read transaction of another process";
    } catch (const SQLite::Exception &) {
        EXPECT_TRUE(isCurrentErrorDatabaseBusy());
        // Told as what it is, not as SQLite's "database is locked".
        EXPECT_EQ(currentErrorText(), QStringLiteral("Another program is reading the book"));
    }
    // Reading goes on beside the reader, and nothing of the write is there.
    EXPECT_TRUE(window.listNodes().empty());

    reader.release();
    ASSERT_TRUE(reader.finishedCleanly()) << reader.output().toStdString();
    window.createNode(QStringLiteral("Saved"), BookNodeType::chapter);
    ProjectDatabase reread(path);
    ASSERT_EQ(reread.listNodes().size(), 1u);
    EXPECT_EQ(reread.listNodes().front().title, QStringLiteral("Saved"));
}

TEST_F(BusyTimeoutTest, TheWindowsReadStillWaitsForAnotherWritersCommit)
{
    ProjectDatabase window(path);
    window.setWriteBusyWait(std::chrono::milliseconds(15));
    EXPECT_EQ(titleOf(window), QStringLiteral("Before"));
    LockHolder writer(path, 300, QStringLiteral("exclusive"));
    ASSERT_TRUE(writer.waitUntilLocked()) << writer.output().toStdString();

    writer.release();
    // The commit holds the file a moment longer; the read waits it out.
    EXPECT_EQ(titleOf(window), QStringLiteral("Child"));
    ASSERT_TRUE(writer.finishedCleanly()) << writer.output().toStdString();
}
