// The copies of books kept when the program ends with words it could not
// save hold whole books: their folder is the user's alone.
#include "session/recovery_copies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <sys/stat.h>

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

} // namespace
