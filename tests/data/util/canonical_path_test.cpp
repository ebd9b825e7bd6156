#include "data/util/canonical_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zembra {
namespace {

// real/books/Novel.zembra, real/books/deep/ (a folder), and real/link -> real/books.
class CanonicalPathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        real = QDir(dir.path()).canonicalPath();
        ASSERT_TRUE(QDir(real).mkpath(QStringLiteral("books/deep")));
        QFile file(real + QStringLiteral("/books/Novel.zembra"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(QFile::link(real + QStringLiteral("/books"), real + QStringLiteral("/link")));
    }

    QString at(const char *relative) const { return real + QLatin1Char('/') + QString::fromUtf8(relative); }

    QTemporaryDir dir;
    QString real;
};

TEST_F(CanonicalPathTest, ResolvesDotsAndLinksAndKeepsPartsStillToBeCreated)
{
    const std::pair<const char *, const char *> cases[] = {
        {"books/Novel.zembra", "books/Novel.zembra"},
        {"link/Novel.zembra", "books/Novel.zembra"},
        {"books/./deep/../Novel.zembra", "books/Novel.zembra"},
        // ".." after a link leaves the link's target, as the system resolves it.
        {"link/deep/../Novel.zembra", "books/Novel.zembra"},
        {"link/../books/Novel.zembra", "books/Novel.zembra"},
        // A file still to be written keeps its name after its resolved folder,
        // and so do missing folders on the way to it.
        {"link/New.zembra", "books/New.zembra"},
        {"link/new/folder/New.zembra", "books/new/folder/New.zembra"},
        {"link/new/../New.zembra", "books/New.zembra"},
        {"books/deep/", "books/deep"},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(canonicalPath(at(input)), at(expected));
    }
    EXPECT_TRUE(canonicalPath(QString()).isEmpty());

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(real));
    EXPECT_EQ(canonicalPath(QStringLiteral("link/Novel.zembra")), at("books/Novel.zembra"));
    EXPECT_EQ(canonicalPath(QStringLiteral("relative.zembra")), at("relative.zembra"));
    QDir::setCurrent(previous);
}

TEST_F(CanonicalPathTest, InsideAFolderMeansBelowItAfterResolving)
{
    ASSERT_TRUE(QDir(real).mkdir(QStringLiteral("books-old")));
    ASSERT_TRUE(QFile::link(real, real + QStringLiteral("/books/up")));
    const struct
    {
        const char *path;
        bool inside;
    } cases[] = {
        {"books/Novel.zembra", true},
        {"books/deep/Later.zembra", true},
        {"books/missing.zembra", true},
        {"link/Novel.zembra", true},
        {"books", false},
        {"books/", false},
        {"books/deep/../..", false},
        {"books/../Novel.zembra", false},
        {"books-old/Novel.zembra", false}, // a sibling whose name starts the same
        {"books/up/Novel.zembra", false},  // a link inside that leads out
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isInsideFolder(at(c.path), at("books")), c.inside);
        EXPECT_EQ(isInsideFolder(at(c.path), at("link")), c.inside); // the folder reached through a link
    }
    EXPECT_FALSE(isInsideFolder(QString(), at("books")));
}

} // namespace
} // namespace zembra
