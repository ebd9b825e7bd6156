// What a backup that fails part-way leaves behind: SQLite writes a journal
// beside the copy while it writes it, and neither may stay in the backups
// folder.
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <csignal>
#include <sys/resource.h>

using namespace zembra;

namespace {

// Makes every write of this process beyond `bytes` into a file fail, as a disk
// that fills up part-way through the copy would; lifted again on destruction.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

class BackupLeftoversTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        projectPath = dir.filePath(QStringLiteral("My Book.zembra"));
        backupsPath = dir.filePath(QStringLiteral("backups"));
        project = std::make_unique<ProjectDatabase>(projectPath);
        project->initializeProject(QStringLiteral("Book"));
    }

    QStringList backupFolder() const
    {
        return QDir(backupsPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    QTemporaryDir dir;
    QString projectPath;
    QString backupsPath;
    std::unique_ptr<ProjectDatabase> project;
    ProjectBackupService service;
};

} // namespace

TEST_F(BackupLeftoversTest, ADiskFullPartWayThroughTheCopyLeavesNothingInTheBackupsFolder)
{
    // Two megabytes of image bytes that do not compress: the copy cannot fit
    // under the limit below.
    QByteArray bytes(2 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    project->createImage(QStringLiteral("Map"), QStringLiteral("image/png"), bytes, QByteArray(), 10, 10,
                         std::nullopt, std::nullopt, std::nullopt);
    QDir().mkpath(backupsPath);

    {
        FileSizeLimit limit(256 * 1024);
        ASSERT_TRUE(limit.active());
        EXPECT_THROW(service.createBackup(*project, QStringLiteral("manual")), std::exception);
    }

    EXPECT_THAT(backupFolder(), testing::IsEmpty());
    EXPECT_TRUE(project->checkIntegrity());
    // Once there is room again, backing up works as before.
    const ProjectBackup backup = service.createBackup(*project, QStringLiteral("manual"));
    EXPECT_THAT(backupFolder(), testing::ElementsAre(QFileInfo(backup.path).fileName()));
}

TEST_F(BackupLeftoversTest, TheTidyRemovesOldJournalsOfUnfinishedBackupsOfThisProjectOnly)
{
    QDir().mkpath(backupsPath);
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-2 * 60 * 60);
    const struct
    {
        const char *name;
        bool old;
        bool removed;
    } cases[] = {
        {"My Book__5__manual.zembra.partial-journal", true, true},
        {"My Book__6__manual.zembra.partial-journal", false, false}, // a backup may be writing it now
        {"Other__5__manual.zembra.partial-journal", true, false},
        {"My Book__5__manual.zembra-journal", true, false},
        {"My Book__7__manual.zembra.partial-journal.txt", true, false},
    };
    for (const auto &c : cases) {
        QFile file(QDir(backupsPath).filePath(QString::fromUtf8(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("journal");
        file.flush(); // a later flush would set the time again
        if (c.old) {
            ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    }

    service.createBackup(*project, QStringLiteral("manual"));

    for (const auto &c : cases)
        EXPECT_NE(QFileInfo::exists(QDir(backupsPath).filePath(QString::fromUtf8(c.name))), c.removed) << c.name;
}
