// The window's opening of a book follows its file: renamed or moved, the book
// is saved under its new name; deleted or sent to the Trash, it is written
// back whole where it was opened from; where neither can be, the write fails
// with a clear error and the book can still be kept in a copy elsewhere.
#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace zembra;

namespace {

// The text of the chapter's current version as another opening reads it.
QString storedText(const QString &path, qint64 node)
{
    ProjectDatabase reader(path);
    const std::optional<NodeVersion> version = reader.getCurrentVersion(node);
    return version ? version->content : QString();
}

class ProjectFileFollow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The home Trash of this test, and no other.
        dataHome.set(QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        QDir(dir.path()).mkpath(QStringLiteral("books"));
        path = dir.filePath(QStringLiteral("books/novel.zembra"));
        openBook();
    }

    void TearDown() override
    {
        book.reset();
    }

    // The book as a window opens it: claimed, following its file.
    void openBook()
    {
        book = std::make_unique<ProjectDatabase>(path);
        book->claimFile();
        book->followFile([this](const ProjectFileChange &change) { changes.push_back(change); });
        book->initializeProject(QStringLiteral("Novel"));
        chapter = book->createNode(QStringLiteral("One"), BookNodeType::chapter);
        version = book->createVersion(QStringLiteral("first words"), QStringLiteral("Draft 1"), chapter);
    }

    void write(const QString &text) { book->updateVersionContent(text, version); }

    QString trashFolder() const { return dir.filePath(QStringLiteral("data/Trash/files")); }

    QTemporaryDir dir;
    test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME"};
    QString path;
    std::unique_ptr<ProjectDatabase> book;
    std::vector<ProjectFileChange> changes;
    qint64 chapter = 0;
    qint64 version = 0;
};

TEST_F(ProjectFileFollow, aBookRenamedOrMovedOnTheSameDiskKeepsTakingWritesUnderItsNewName)
{
    const struct
    {
        const char *name;
        const char *target;
    } cases[] = {{"renamed in its folder", "books/renamed.zembra"}, {"moved to another folder", "elsewhere/novel.zembra"}};
    for (const auto &move : cases) {
        SCOPED_TRACE(move.name);
        changes.clear();
        const QString from = book->path();
        const QString target = dir.filePath(QString::fromLatin1(move.target));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::rename(from, target));
        const QString to = QFileInfo(target).canonicalFilePath();

        write(QString::fromLatin1(move.name));

        EXPECT_EQ(book->path(), to);
        EXPECT_FALSE(QFileInfo::exists(from)) << "nothing is made again at the old name";
        EXPECT_EQ(storedText(to, chapter), QString::fromLatin1(move.name));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, ProjectFileChange::Kind::moved);
        EXPECT_EQ(changes[0].previousPath, from);
        EXPECT_EQ(changes[0].path, to);
        // The claim went with the book.
        EXPECT_TRUE(QFileInfo::exists(ProjectFileClaim::lockFilePath(to)));
        EXPECT_FALSE(QFileInfo::exists(ProjectFileClaim::lockFilePath(from)));
        // And the next write lands there without another change.
        write(QStringLiteral("later words"));
        EXPECT_EQ(storedText(to, chapter), QStringLiteral("later words"));
        EXPECT_EQ(changes.size(), 1u);
    }
}

TEST_F(ProjectFileFollow, aBookDeletedOrSentToTheTrashIsWrittenBackWholeWhereItWasOpened)
{
    const QString trashed = QDir(trashFolder()).filePath(QStringLiteral("novel.zembra"));
    const struct
    {
        const char *name;
        std::function<void()> lose;
    } cases[] = {
        {"deleted", [this] { ASSERT_TRUE(QFile::remove(path)); }},
        {"sent to the Trash",
         [&] {
             QDir().mkpath(trashFolder());
             ASSERT_TRUE(QFile::rename(path, trashed));
         }},
    };
    for (const auto &loss : cases) {
        SCOPED_TRACE(loss.name);
        changes.clear();
        write(QStringLiteral("saved before"));
        loss.lose();
        ASSERT_FALSE(QFileInfo::exists(path));

        write(QStringLiteral("typed after"));

        EXPECT_EQ(book->path(), path);
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(storedText(path, chapter), QStringLiteral("typed after"));
        ProjectDatabase reader(path);
        EXPECT_TRUE(reader.checkIntegrity());
        EXPECT_EQ(reader.getMetadata()->title, QStringLiteral("Novel")) << "the whole book, not only the write";
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, ProjectFileChange::Kind::restored);
        EXPECT_EQ(changes[0].path, path);
        // No temporary file is left beside it.
        const QStringList left = QDir(QFileInfo(path).absolutePath())
                                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left)
            EXPECT_FALSE(name.endsWith(QStringLiteral(".zembra-new"))) << name.toStdString();

        write(QStringLiteral("and the next write lands there"));
        EXPECT_EQ(storedText(path, chapter), QStringLiteral("and the next write lands there"));
        EXPECT_EQ(changes.size(), 1u);
    }
    // What went to the Trash is left as it was.
    EXPECT_EQ(storedText(trashed, chapter), QStringLiteral("saved before"));
}

TEST_F(ProjectFileFollow, aBookWhoseFolderIsGoneFailsToWriteClearlyAndIsKeptInACopy)
{
    write(QStringLiteral("saved before"));
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("books"))).removeRecursively());

    try {
        write(QStringLiteral("typed after"));
        FAIL() << "the write went nowhere without an error";
    } catch (const ProjectFileLostException &error) {
        EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("folder no longer exists")))
            << error.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("books")))) << "no folder is made anew";
    // The book is still read as it was, and a copy elsewhere takes the write.
    const QString copy = dir.filePath(QStringLiteral("novel (recovered).zembra"));
    book->continueInCopy(copy);
    write(QStringLiteral("typed after"));
    EXPECT_EQ(book->path(), copy);
    EXPECT_EQ(storedText(copy, chapter), QStringLiteral("typed after"));
    EXPECT_EQ(ProjectDatabase(copy).getMetadata()->title, QStringLiteral("Novel"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(ProjectFileFollow, aBookWhoseNameAnotherFileTookIsNotOverwritten)
{
    write(QStringLiteral("saved before"));
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another file");
    }
    EXPECT_THROW(write(QStringLiteral("typed after")), ProjectFileLostException);
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another file"));
}

} // namespace
