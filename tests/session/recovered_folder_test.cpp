// The copies of books kept when the program ends with words it could not
// save hold whole books: their folder is the user's alone.
#include "session/recovery_copies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

TEST(RecoveredFolder, IsMadeReadableByTheUserAloneByWhicheverMakesItFirst)
{
    // The end keeping words takes the writers' lock before it names the
    // copy: either may be the first to make the folder.
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> firstMakers = {
        {"naming a copy", [](const QString &data) { recovery_copies::newCopyPath(data, QStringLiteral("/books/novel.zembra")); }},
        {"taking the writers' lock", [](const QString &data) { recovery_copies::CopyInProgress writing(data); }},
    };
    for (const auto &[what, makeFirst] : firstMakers) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("data"));
        const mode_t previousUmask = ::umask(022);
        makeFirst(data);
        const QString copy = recovery_copies::newCopyPath(data, QStringLiteral("/books/novel.zembra"));
        ::umask(previousUmask);

        struct stat folder = {};
        ASSERT_EQ(::stat(QFile::encodeName(recovery_copies::folder(data)).constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        // The data folder above it did not exist either: it is made private
        // too, not left to the umask.
        ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_TRUE(copy.startsWith(recovery_copies::folder(data) + QLatin1Char('/')));
    }
}

TEST(RecoveredFolder, LeavesTheFoldersAlreadyThereAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(recovery_copies::folder(data)));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(recovery_copies::folder(data)).constData(), 0750), 0);

    recovery_copies::newCopyPath(data, QStringLiteral("/books/novel.zembra"));

    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat(QFile::encodeName(recovery_copies::folder(data)).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0750u);
}

// What lies in the folder under the names of its note and its writers' lock
// may be no file of the program's: a FIFO (which would hold whoever opens it
// until another end is opened), a link to an endless device, or a huge file.
// Keeping a copy and the next start's look both go on at once, and the note
// names no copy then.
TEST(RecoveredFolder, NamesThatAreNotSmallRegularFilesNeitherHoldNorFeedTheCopies)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
    } kinds[] = {
        {"a FIFO", [](const QString &at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const QString &at) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(at).constData()), 0); }},
        {"a huge file",
         [](const QString &at) {
             QFile file(at);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64(1) << 32));
         }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("data"));
        const QDir where(recovery_copies::folder(data));
        ASSERT_TRUE(QDir().mkpath(where.path()));
        kind.make(where.filePath(QStringLiteral(".to-announce")));
        kind.make(where.filePath(QStringLiteral(".writing.lock")));
        const QString left = where.filePath(QStringLiteral(".book-0123456789abcdef.zembra-new"));
        {
            QFile file(left);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }

        // The end keeping words.
        {
            const recovery_copies::CopyInProgress writing(data);
            const QString copy = recovery_copies::newCopyPath(data, QStringLiteral("/books/novel.zembra"));
            {
                QFile file(copy);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            recovery_copies::remember(data, copy);
        }
        // The next start.
        recovery_copies::removeUnfinished(data);
        EXPECT_TRUE(recovery_copies::takeRemembered(data).isEmpty());
        EXPECT_FALSE(QFileInfo(where.filePath(QStringLiteral(".to-announce"))).isSymLink());
    }
}

// The files this process holds open, as the kernel names them.
QStringList openFiles()
{
    QStringList files;
    for (QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
         it.hasNext();) {
        it.next();
        files << it.fileInfo().symLinkTarget();
    }
    return files;
}

// The writers' lock is held only through a regular file at its own name: a
// FIFO there is never opened, a link never followed (nor its missing target
// made), whoever put it there.
TEST(RecoveredFolder, TheWritersLockIsHeldOnlyThroughARegularFileAtItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString elsewhere = QFileInfo(dir.path()).canonicalFilePath();
    const QString missing = QDir(elsewhere).filePath(QStringLiteral("made-through-the-link"));
    const QString existing = QDir(elsewhere).filePath(QStringLiteral("someone-elses-file"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
        QString reached; // what opening the name would open
    } kinds[] = {
        {"a FIFO", [](const QString &at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); }, {}},
        {"a link to a missing file",
         [&](const QString &at) {
             ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(at).constData()), 0);
         },
         missing},
        {"a link to another file",
         [&](const QString &at) {
             ASSERT_EQ(::symlink(QFile::encodeName(existing).constData(), QFile::encodeName(at).constData()), 0);
         },
         existing},
    };
    int number = 0;
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString data = QDir(elsewhere).filePath(QStringLiteral("data%1").arg(++number));
        const QDir where(recovery_copies::folder(data));
        ASSERT_TRUE(QDir().mkpath(where.path()));
        const QString lock = where.filePath(QStringLiteral(".writing.lock"));
        kind.make(lock);
        const QString reached = kind.reached.isEmpty() ? QFileInfo(lock).absoluteFilePath() : kind.reached;
        {
            const recovery_copies::CopyInProgress writing(data);
            EXPECT_FALSE(openFiles().contains(reached)) << qPrintable(openFiles().join(u'\n'));
        }
        recovery_copies::removeUnfinished(data);
        EXPECT_FALSE(QFileInfo::exists(missing));
        struct stat seen = {};
        ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &seen), 0);
        EXPECT_FALSE(S_ISREG(seen.st_mode));
    }
}

} // namespace
