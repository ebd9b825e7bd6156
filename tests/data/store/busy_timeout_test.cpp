// Two processes writing one project file: a write waits a few seconds for a
// lock another process holds instead of failing at once, and fails with
// SQLite's "database is locked" when the lock is held longer than it waits.
#include "data/store/project_database.h"
#include "data/store/sql_helpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace zembra;

namespace {

const char kProjectVariable[] = "ZEMBRA_TEST_LOCK_HOLDER_PROJECT";
const char kHoldVariable[] = "ZEMBRA_TEST_LOCK_HOLDER_HOLD_MS";

QString titleOf(ProjectDatabase &db)
{
    const auto metadata = db.getMetadata();
    return metadata ? metadata->title : QString();
}

// Another process writing the same project: it takes the write lock, says
// "locked", and commits once the test writes a line to it, after holding the
// lock for the given number of milliseconds more (the rest of its own
// transaction).
class LockHolder
{
public:
    LockHolder(const QString &projectPath, int holdAfterReleaseMs)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kProjectVariable), projectPath);
        environment.insert(QString::fromLatin1(kHoldVariable), QString::number(holdAfterReleaseMs));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=BusyTimeoutChild.HoldsTheWriteLock")});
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

// Run by the tests below in a child process.
TEST(BusyTimeoutChild, HoldsTheWriteLock)
{
    const QString projectPath = qEnvironmentVariable(kProjectVariable);
    if (projectPath.isEmpty())
        GTEST_SKIP() << "runs only as the child of BusyTimeoutTest";
    const int holdMs = qEnvironmentVariableIntValue(kHoldVariable);
    SQLite::Database db(projectPath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN IMMEDIATE");
    db.exec("UPDATE project_metadata SET title = 'Child'");
    std::cout << "locked" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    db.exec("COMMIT");
}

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
