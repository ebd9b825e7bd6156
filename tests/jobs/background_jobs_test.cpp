/*
 * Runs BackgroundJobs against a real project file in a temporary directory and checks what comes
 * back to the calling thread. A test hands run() a path and a callable, or compute() a callable
 * alone, receives a QCoro task, waits for it with awaitTask and then looks at the result's status,
 * value or error. Gates, semaphores and atomics shared with the work fix the order of events
 * between the two threads, so that a result is not ready before the test has replaced the project
 * or destroyed the owner.
 */
#include "jobs/background_jobs.h"
#include "jobs/background_job_gate.h"

#include "data/store/project_database.h"
#include "support/event_wait.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// The order of the members matters: path is built from dir, and as destruction runs backwards,
// project closes its connection before dir deletes the directory under it.
struct BackgroundJobsTest : ::testing::Test
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("book.zembra"));
    std::unique_ptr<ProjectDatabase> project;

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null project.
        ASSERT_TRUE(dir.isValid());
        project = std::make_unique<ProjectDatabase>(path);
        project->initializeProject(QStringLiteral("Read Elsewhere"), QStringLiteral("ru"), WritingMood::neutral);
    }
};

} // namespace

TEST_F(BackgroundJobsTest, RunsOnAPoolThreadWithAConnectionOfItsOwnAndShowsWhileBusy)
{
    BackgroundJobs jobs;
    // Connected before the job starts, so that the change to busy is recorded as well as the
    // change back.
    QSignalSpy busy(&jobs, &BackgroundJobs::busyChanged);
    QThread *worker = nullptr;
    auto work = [&worker](ProjectDatabase &database) {
        worker = QThread::currentThread();
        return database.getMetadata()->languageCode;
    };
    // The work waits at the gate: the job is certainly running when looked at.
    BackgroundJobGate gate;
    QCoro::Task<BackgroundJobResult<QString>> running = jobs.run(path, work);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));
    EXPECT_TRUE(jobs.busy());
    EXPECT_FALSE(running.isReady());
    EXPECT_EQ(worker, nullptr);
    gate.open();
    const BackgroundJobResult<QString> result = awaitTask(std::move(running));
    EXPECT_EQ(result.status, BackgroundJobStatus::finished);
    // The value is an optional: comparing it with a plain string also fails when it is empty.
    EXPECT_EQ(result.value, QStringLiteral("ru"));
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_FALSE(jobs.busy());
    // An ASSERT, because at(0) and at(1) would index past the end of a shorter list.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    // The interface thread's connection stays usable and sees no change.
    EXPECT_EQ(project->getMetadata()->languageCode, QStringLiteral("ru"));
}

TEST_F(BackgroundJobsTest, ErrorsComeBackAsFailuresAndTheConnectionRefusesWrites)
{
    BackgroundJobs jobs;
    auto write = [](ProjectDatabase &database) {
        MetadataChanges changes;
        changes.languageCode = QStringLiteral("en");
        // The return below is reached only if this write goes through, so a result without a value
        // shows that it was refused.
        database.updateMetadata(changes);
        return true;
    };
    const BackgroundJobResult<bool> written = awaitTask(jobs.run(path, write));
    EXPECT_EQ(written.status, BackgroundJobStatus::failed);
    // Tests whether the optional holds anything, not the bool inside: an optional holding false
    // would fail here.
    EXPECT_FALSE(written.value);
    EXPECT_FALSE(written.error.isEmpty());
    EXPECT_EQ(project->getMetadata()->languageCode, QStringLiteral("ru"));

    // A file that is not a project is refused with the store's own message.
    const QString foreign = dir.filePath(QStringLiteral("other.sqlite"));
    {
        SQLite::Database other(foreign.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Creating a table makes SQLite write its header; until then the file would be empty
        // instead of a valid database of another kind.
        other.exec("CREATE TABLE t (x)");
    }
    auto read = [](ProjectDatabase &database) { return database.getMetadata()->languageCode; };
    const BackgroundJobResult<QString> refused = awaitTask(jobs.run(foreign, read));
    EXPECT_EQ(refused.status, BackgroundJobStatus::failed);
    EXPECT_EQ(refused.error, QStringLiteral("This file is not a Zembra project."));

    // A project that went away is reported, not created anew.
    const QString gone = dir.filePath(QStringLiteral("gone.zembra"));
    const BackgroundJobResult<QString> missing = awaitTask(jobs.run(gone, read));
    EXPECT_EQ(missing.status, BackgroundJobStatus::failed);
    EXPECT_EQ(missing.error, QStringLiteral("Project file was not found"));
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(jobs.busy());
}

TEST_F(BackgroundJobsTest, ALateResultIsDroppedWhenTheProjectChangedOrTheOwnerWentAway)
{
    // Each work waits until the test has made its result late, so that a
    // loaded machine cannot hand the result back before that.
    BackgroundJobs jobs;
    bool current = true;
    QSemaphore projectReplaced;
    auto read = [&projectReplaced](ProjectDatabase &database) {
        // The wait is bounded to ten seconds, so a test that fails before its release cannot block
        // the pool thread for good.
        projectReplaced.tryAcquire(1, 10000);
        return database.getMetadata()->languageCode;
    };
    QCoro::Task<BackgroundJobResult<QString>> replaced = jobs.run(path, read, [&current] { return current; });
    current = false; // another project is shown before the result arrives
    projectReplaced.release();
    const BackgroundJobResult<QString> dropped = awaitTask(std::move(replaced));
    EXPECT_EQ(dropped.status, BackgroundJobStatus::dropped);
    EXPECT_FALSE(dropped.value);
    EXPECT_FALSE(jobs.busy());

    auto owner = std::make_unique<BackgroundJobs>();
    std::atomic<bool> ran = false;
    QSemaphore ownerGone;
    auto slow = [&ran, &ownerGone](ProjectDatabase &database) {
        ownerGone.tryAcquire(1, 10000);
        ran = true;
        return database.getMetadata()->languageCode;
    };
    QCoro::Task<BackgroundJobResult<QString>> orphan = owner->run(path, slow);
    // The owner goes while the work is still held. A destructor that waited for the work would
    // stall here until the ten seconds ran out, as the release comes after it.
    owner.reset();
    ownerGone.release();
    const BackgroundJobResult<QString> gone = awaitTask(std::move(orphan));
    // The work itself still ran; what is dropped is its result.
    EXPECT_TRUE(ran);
    EXPECT_EQ(gone.status, BackgroundJobStatus::dropped);
}

TEST_F(BackgroundJobsTest, AJobTellsHowFarItGotAndStopsOnceItsProjectIsNoLongerShown)
{
    BackgroundJobs jobs;
    QSignalSpy shares(&jobs, &BackgroundJobs::progressChanged);
    bool current = true;
    std::atomic<int> steps = 0;
    // Works on until it is told to stop: it never ends by itself.
    auto endless = [&steps](ProjectDatabase &, const WorkProgress &progress) {
        const WorkProgress second = progress.part(0.5, 1.0);
        for (;;) {
            second.step(1, 4); // 0.5 + 0.5 * 1/4
            ++steps;
            std::this_thread::yield();
        }
        // Not reached, as the loop has no break. It gives the lambda the return type int, which
        // the task's result type needs.
        return 0;
    };
    QCoro::Task<BackgroundJobResult<int>> running = jobs.run(path, endless, [&current] { return current; });
    // Progress is told in thousandths: one step of four in the second half is 0.5 + 0.125 = 0.625,
    // shown as 625.
    ASSERT_TRUE(waitUntil([&] { return jobs.progress() == 625; }));
    ASSERT_TRUE(waitUntil([&] { return !shares.isEmpty() && shares.last().at(0).toInt() == 625; }));
    EXPECT_GT(steps.load(), 0);

    current = false;
    const BackgroundJobResult<int> stopped = awaitTask(std::move(running));
    EXPECT_EQ(stopped.status, BackgroundJobStatus::dropped);
    EXPECT_FALSE(jobs.busy());
    // Once the job has ended, the last value sent is -1, which no share of work done can give.
    EXPECT_EQ(shares.last().at(0).toInt(), -1);

    // Work on values already read runs the same way, without a project.
    auto count = [](const WorkProgress &progress) {
        progress.step(3, 3);
        return 42;
    };
    const BackgroundJobResult<int> computed = awaitTask(jobs.compute(count));
    EXPECT_EQ(computed.status, BackgroundJobStatus::finished);
    EXPECT_EQ(computed.value, 42);
}

TEST_F(BackgroundJobsTest, AJobWhoseOwnerGoesAwayStops)
{
    auto owner = std::make_unique<BackgroundJobs>();
    std::atomic<bool> started = false;
    auto endless = [&started](const WorkProgress &progress) {
        for (;;) {
            started = true;
            // Reports no advance at all, yet this call is the loop's only way out: a job has to
            // keep calling step() to be stoppable.
            progress.step(0, 1);
            std::this_thread::yield();
        }
        return 0;
    };
    QCoro::Task<BackgroundJobResult<int>> orphan = owner->compute(endless);
    // Makes sure the owner is destroyed under a running loop, not under a job still queued.
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    owner.reset();
    EXPECT_EQ(awaitTask(std::move(orphan)).status, BackgroundJobStatus::dropped);
    // The finished task alone does not show that the pool thread has left the loop. It must have,
    // since the work holds a reference to the local variable started.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(kWaitBoundMs));
}

// A job's read-only connection is a reader of the book like the window's: a
// journal another user put beside the book is never replayed into it by the
// job's read, and the job fails naming it.
TEST_F(BackgroundJobsTest, AJobBesideAnotherUsersJournalFailsNamingItAndReplaysNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const qint64 chapter = project->createNode(QStringLiteral("One"), BookNodeType::chapter);
    const qint64 version = project->createVersion(QStringLiteral("saved words"), QStringLiteral("Draft 1"), chapter);
    // Closes the fixture's connection, so the book is copied at rest. From here on project is null
    // and the book is read through jobs.
    project.reset();

    // A journal that, replayed, would put other words into the book: the one
    // a write cut short leaves beside a copy that holds them.
    const QString copy = dir.filePath(QStringLiteral("copy.zembra"));
    ASSERT_TRUE(QFile::copy(path, copy));
    {
        ProjectDatabase other(copy);
        other.updateVersionContent(QStringLiteral("another user's words"), version);
    }
    QByteArray journalBytes;
    {
        SQLite::Database raw(copy.toStdString(), SQLite::OPEN_READWRITE);
        // With syncing off SQLite writes a complete journal header at once. Otherwise the header
        // is filled in only at the sync, and bytes taken in mid-transaction could not be replayed.
        raw.exec("PRAGMA synchronous = OFF");
        raw.exec("BEGIN IMMEDIATE");
        // The journal keeps the pages as they were before this update, so a replay would bring
        // "another user's words" into the book, not "half written".
        raw.exec("UPDATE node_versions SET content = 'half written'");
        // Read while the transaction is open, because ROLLBACK ends the journal's life.
        QFile written(copy + QStringLiteral("-journal"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        journalBytes = written.readAll();
        raw.exec("ROLLBACK");
    }
    ASSERT_FALSE(journalBytes.isEmpty());
    // The canonical path, since the temporary directory may be reached through a symbolic link and
    // the error is searched for this exact text.
    const QString journal = QFileInfo(path).canonicalFilePath() + QStringLiteral("-journal");
    {
        QFile planted(journal);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        ASSERT_EQ(planted.write(journalBytes), journalBytes.size());
    }
    ASSERT_EQ(::lchown(QFile::encodeName(journal).constData(), 65534, 65534), 0);

    BackgroundJobs jobs;
    auto read = [chapter](ProjectDatabase &database) { return database.getCurrentVersion(chapter)->content; };
    const BackgroundJobResult<QString> refused = awaitTask(jobs.run(path, read));
    EXPECT_EQ(refused.status, BackgroundJobStatus::failed) << qPrintable(refused.value.value_or(QString()));
    EXPECT_TRUE(refused.error.contains(journal)) << qPrintable(refused.error);
    // SQLite deletes, truncates or overwrites a journal it has replayed; an unchanged size speaks
    // for one left alone.
    EXPECT_EQ(QFileInfo(journal).size(), journalBytes.size());

    // Moved away, the book holds its own words.
    ASSERT_TRUE(QFile::remove(journal));
    const BackgroundJobResult<QString> read2 = awaitTask(jobs.run(path, read));
    EXPECT_EQ(read2.value, QStringLiteral("saved words"));
}
