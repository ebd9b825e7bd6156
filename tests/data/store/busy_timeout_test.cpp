// Two processes writing one project file: a write waits a few seconds for a
// lock another process holds instead of failing at once, and fails with
// SQLite's "database is locked" when the lock is held longer than it waits.
#include "data/store/project_database.h"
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

// Another process writing the same project: it takes the write lock, says
// "locked", and commits once the test writes a line to it, after holding the
// lock for the given number of milliseconds more (the rest of its own
// transaction). Arguments: the project path and that number.
[[maybe_unused]] const bool lockHolderRegistered =
    zembra::test::registerChildRole(kLockHolderRole, [](const QStringList &arguments) {
        if (arguments.size() != 2)
            return 2;
        SQLite::Database db(arguments[0].toStdString(), SQLite::OPEN_READWRITE);
        db.exec("BEGIN IMMEDIATE");
        db.exec("UPDATE project_metadata SET title = 'Child'");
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
    LockHolder(const QString &projectPath, int holdAfterReleaseMs)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationFilePath(),
                        zembra::test::childRoleArguments(kLockHolderRole,
                                                         {projectPath, QString::number(holdAfterReleaseMs)}));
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
