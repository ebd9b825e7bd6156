// The files beside a book in a folder other users may write: SQLite's
// journal, write-ahead log and its index are used only when they are the
// program's own (regular files of the book's owner or of this user), and
// every copy the program makes of a book has the book's permission bits from
// the moment it is made. "Another user" is a file given to another uid: the
// tests run as root, so what is checked is owners, never permission errors.
#include "data/store/project_database.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

constexpr uid_t kOtherUser = 65534;
const QString kSavedWords = QStringLiteral("the words the author saved");
const QString kOtherWords = QStringLiteral("words another user wrote");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

unsigned permissionsOf(const QString &path)
{
    struct stat file = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0) << path.toStdString();
    return unsigned(file.st_mode) & 0777;
}

void giveToAnotherUser(const QString &path)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0) << path.toStdString();
}

// The journal SQLite leaves when a write stops part-way: it holds the pages
// of the file at `source` as they were before the write. Written without
// syncs, its header counts its pages by its size, so it is whole as soon as
// the page is in it. With `finish`, the write is then committed, as a crash
// after the book's pages were written and before the journal was deleted
// leaves the two.
QByteArray journalOfAWriteCutShort(const QString &source, bool finish)
{
    SQLite::Database raw(source.toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("PRAGMA synchronous = OFF");
    raw.exec("BEGIN IMMEDIATE");
    raw.exec("UPDATE node_versions SET content = 'half written'");
    const QByteArray journal = readAll(source + QStringLiteral("-journal"));
    raw.exec(finish ? "COMMIT" : "ROLLBACK");
    return journal;
}

// The modes of the files whose names end so in the folder, each as first
// seen while the connection runs statements (a copy of the book is written
// by one statement, VACUUM INTO): what the file's mode is while it is being
// written, before anything could change it afterwards. It watches until the
// connection goes or the test takes its progress handler away.
class ModesWhileWriting
{
public:
    ModesWhileWriting(sqlite3 *connection, QString folder, QString suffix)
        : m_folder(std::move(folder)), m_suffix(std::move(suffix))
    {
        sqlite3_progress_handler(connection, 50, &ModesWhileWriting::look, this);
    }

    const std::map<QString, unsigned> &modes() const { return m_modes; }

private:
    static int look(void *self)
    {
        auto *watch = static_cast<ModesWhileWriting *>(self);
        const QFileInfoList entries = QDir(watch->m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.fileName().endsWith(watch->m_suffix) && !watch->m_modes.count(entry.fileName()))
                watch->m_modes[entry.fileName()] = permissionsOf(entry.filePath());
        }
        return 0;
    }

    QString m_folder;
    QString m_suffix;
    std::map<QString, unsigned> m_modes;
};

class BookSideFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dataHome.set(QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shared")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
        // A folder every user may write, as /tmp is.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("shared"))).constData(), 01777), 0);
        path = dir.filePath(QStringLiteral("shared/novel.zembra"));
        journal = path + QStringLiteral("-journal");
        ProjectDatabase writer(path);
        writer.initializeProject(QStringLiteral("Novel"));
        chapter = writer.createNode(QStringLiteral("One"), BookNodeType::chapter);
        version = writer.createVersion(kSavedWords, QStringLiteral("Draft 1"), chapter);
    }

    void TearDown() override
    {
        book.reset();
    }

    // The book as the window opens it: claimed, following its file.
    void openBook()
    {
        book = std::make_unique<ProjectDatabase>(path);
        book->claimFile();
        book->followFile();
        book->getMetadata();
    }

    // A journal that, replayed, puts other words into the book: made from a
    // copy of the book that holds them.
    QByteArray journalWithOtherWords()
    {
        const QString copy = dir.filePath(QStringLiteral("elsewhere/copy.zembra"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy));
        {
            ProjectDatabase other(copy);
            other.updateVersionContent(kOtherWords, version);
        }
        return journalOfAWriteCutShort(copy, false);
    }

    // The words stored in the book, read once whatever lies beside it was
    // moved away (it would be replayed into the book by the read) and put
    // back afterwards.
    QString storedWords(const QString &file)
    {
        const QString aside = dir.filePath(QStringLiteral("elsewhere/aside"));
        const bool moved = QFile::rename(file, aside);
        QString words;
        {
            ProjectDatabase reader(path);
            words = reader.getCurrentVersion(chapter)->content;
        }
        if (moved) {
            EXPECT_TRUE(QFile::rename(aside, file));
        }
        return words;
    }

    QTemporaryDir dir;
    test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME"};
    QString path;
    QString journal;
    std::unique_ptr<ProjectDatabase> book;
    qint64 chapter = 0;
    qint64 version = 0;
};

TEST_F(BookSideFiles, AFileBesideTheBookThatIsNotTheProgramsRefusesTheOpeningAndIsNeitherReadNorTouched)
{
    const QString target = dir.filePath(QStringLiteral("elsewhere/target"));
    const struct
    {
        const char *name;
        QString file;
        std::function<void(const QString &)> plant;
    } cases[] = {
        {"a hot journal of another user, with other words", journal,
         [this](const QString &file) {
             writeAll(file, journalWithOtherWords());
             giveToAnotherUser(file);
         }},
        {"a journal that is a link to a journal with other words", journal,
         [&](const QString &file) {
             writeAll(target, journalWithOtherWords());
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()), 0);
         }},
        {"a journal that is a folder", journal, [](const QString &file) { ASSERT_TRUE(QDir().mkdir(file)); }},
        {"a journal that is a pipe", journal,
         [](const QString &file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0666), 0); }},
        {"an empty write-ahead log of another user", path + QStringLiteral("-wal"),
         [](const QString &file) {
             writeAll(file, QByteArray());
             giveToAnotherUser(file);
         }},
        {"an index of the write-ahead log that is a link", path + QStringLiteral("-shm"),
         [&](const QString &file) {
             writeAll(target, QByteArray());
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()), 0);
         }},
    };
    for (const auto &planted : cases) {
        SCOPED_TRACE(planted.name);
        planted.plant(planted.file);
        struct stat before = {};
        ASSERT_EQ(::lstat(QFile::encodeName(planted.file).constData(), &before), 0);
        const QByteArray targetBefore = readAll(target);

        ProjectDatabase opening(path);
        opening.claimFile();
        try {
            opening.getCurrentVersion(chapter);
            ADD_FAILURE() << "the book opened";
        } catch (const ProjectSideFileException &refused) {
            EXPECT_EQ(refused.file(), planted.file);
            EXPECT_TRUE(refused.message().startsWith(QStringLiteral("The book was not opened")));
            EXPECT_TRUE(refused.message().contains(planted.file));
        } catch (const std::exception &other) {
            ADD_FAILURE() << "refused without a word of why: " << other.what();
        }
        EXPECT_FALSE(opening.isOpen());
        opening.close();

        // Nothing was replayed into the book, and what lies beside it is as
        // it was, whoever it belongs to.
        struct stat after = {};
        EXPECT_EQ(::lstat(QFile::encodeName(planted.file).constData(), &after), 0) << "it was deleted";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(readAll(target), targetBefore);
        EXPECT_EQ(storedWords(planted.file), kSavedWords);

        // Once it is moved away, the book opens as it was.
        if (!QFile::remove(planted.file))
            QDir().rmdir(planted.file);
        ProjectDatabase again(path);
        EXPECT_EQ(again.getCurrentVersion(chapter)->content, kSavedWords);
        QFile::remove(target);
    }
}

TEST_F(BookSideFiles, AJournalTheUsersOwnCrashLeftIsStillReplayed)
{
    // The write finished in the book, its journal was never deleted.
    const QByteArray left = journalOfAWriteCutShort(path, true);
    ASSERT_FALSE(left.isEmpty());
    writeAll(journal, left);

    ProjectDatabase opening(path);
    EXPECT_EQ(opening.getCurrentVersion(chapter)->content, kSavedWords);
    EXPECT_FALSE(QFileInfo::exists(journal));
}

TEST_F(BookSideFiles, AJournalAnotherUserMakesWhileTheBookIsOpenHoldsBackItsSavesAndItsReads)
{
    openBook();

    // Made in advance, kept open: the next save would write the book's pages
    // into it.
    writeAll(journal, QByteArray());
    giveToAnotherUser(journal);
    const int kept = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    try {
        book->updateVersionContent(QStringLiteral("typed after"), version);
        ADD_FAILURE() << "the save went through the other user's journal";
    } catch (const ProjectSideFileException &held) {
        EXPECT_EQ(held.file(), journal);
        EXPECT_TRUE(held.message().startsWith(QStringLiteral("The book was not read or saved")));
    }
    struct stat seen = {};
    ASSERT_EQ(::fstat(kept, &seen), 0);
    ::close(kept);
    EXPECT_EQ(seen.st_size, 0) << "the other user's file took the book's pages";
    EXPECT_EQ(seen.st_nlink, 1u);

    // A hot journal with other words, put there while the book is open, is
    // not replayed by the next read.
    writeAll(journal, journalWithOtherWords());
    giveToAnotherUser(journal);
    EXPECT_THROW(book->getCurrentVersion(chapter), ProjectSideFileException);
    EXPECT_EQ(storedWords(journal), kSavedWords);

    // Moved away, the save goes through as it was asked.
    ASSERT_TRUE(QFile::remove(journal));
    book->updateVersionContent(QStringLiteral("typed after"), version);
    EXPECT_EQ(book->getCurrentVersion(chapter)->content, QStringLiteral("typed after"));
}

TEST_F(BookSideFiles, AJournalOfAnotherUserWhereADeletedBookWasIsNotReplayedIntoTheBookWrittenBack)
{
    openBook();
    const QByteArray otherWords = journalWithOtherWords();
    ASSERT_TRUE(QFile::remove(path));
    writeAll(journal, otherWords);
    giveToAnotherUser(journal);

    EXPECT_THROW(book->updateVersionContent(QStringLiteral("typed after"), version), ProjectSideFileException);
    EXPECT_FALSE(QFileInfo::exists(path)) << "written back with whatever the journal put into it";

    ASSERT_TRUE(QFile::remove(journal));
    book->updateVersionContent(QStringLiteral("typed after"), version);
    EXPECT_EQ(storedWords(journal), QStringLiteral("typed after"));
}

TEST_F(BookSideFiles, TheWordsOfABookWhoseSavesAreHeldBackAreKeptInACopyWithoutTheOtherUsersJournal)
{
    openBook();
    book->updateVersionContent(QStringLiteral("last saved"), version);
    writeAll(journal, journalWithOtherWords());
    giveToAnotherUser(journal);

    const QString copy = dir.filePath(QStringLiteral("elsewhere/novel (recovered).zembra"));
    book->continueInCopy(copy);
    book->updateVersionContent(QStringLiteral("typed after"), version);

    EXPECT_EQ(book->path(), copy);
    ProjectDatabase reader(copy);
    EXPECT_TRUE(reader.checkIntegrity());
    EXPECT_EQ(reader.getCurrentVersion(chapter)->content, QStringLiteral("typed after"));
    EXPECT_EQ(reader.getMetadata()->title, QStringLiteral("Novel"));
    EXPECT_EQ(storedWords(journal), QStringLiteral("last saved"));
}

// Every copy of the book has the book's permission bits from the start,
// whatever the umask would have made of them: the book written back after a
// delete and its temporary file, a copy that keeps the book's words (a
// recovery copy) and the snapshot a backup is made from.
TEST_F(BookSideFiles, EveryCopyOfTheBookHasTheBooksPermissionsFromTheStart)
{
    const struct
    {
        unsigned book;
        mode_t umask;
    } cases[] = {{0600, 022}, {0640, 022}, {0640, 077}, {0664, 002}};
    const mode_t previousUmask = ::umask(022);
    for (const auto &mode : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "book " << mode.book << ", umask " << mode.umask);
        ::umask(mode.umask);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode.book)), 0);
        openBook();
        const QString folder = QFileInfo(path).absolutePath();

        // Written back after a delete.
        {
            ModesWhileWriting watch(book->database().getHandle(), folder, QStringLiteral(".zembra-new"));
            ASSERT_TRUE(QFile::remove(path));
            book->updateVersionContent(QStringLiteral("typed after"), version);
            ASSERT_EQ(watch.modes().size(), 1u);
            EXPECT_EQ(watch.modes().begin()->second, mode.book) << "the temporary file while it was written";
        }
        EXPECT_EQ(permissionsOf(path), mode.book);

        // A snapshot.
        const QString snapshot = dir.filePath(QStringLiteral("elsewhere/snapshot.zembra"));
        {
            ModesWhileWriting watch(book->database().getHandle(), QFileInfo(snapshot).absolutePath(),
                                    QStringLiteral("snapshot.zembra"));
            book->createSnapshot(snapshot);
            sqlite3_progress_handler(book->database().getHandle(), 0, nullptr, nullptr);
            ASSERT_EQ(watch.modes().size(), 1u);
            EXPECT_EQ(watch.modes().begin()->second, mode.book);
        }
        EXPECT_EQ(permissionsOf(snapshot), mode.book);
        QFile::remove(snapshot);

        // A copy that keeps the book's words.
        const QString copy = dir.filePath(QStringLiteral("elsewhere/novel (recovered).zembra"));
        {
            ModesWhileWriting watch(book->database().getHandle(), QFileInfo(copy).absolutePath(),
                                    QStringLiteral(".zembra-new"));
            book->continueInCopy(copy);
            ASSERT_EQ(watch.modes().size(), 1u);
            EXPECT_EQ(watch.modes().begin()->second, mode.book);
        }
        EXPECT_EQ(permissionsOf(copy), mode.book);
        book.reset();
        QFile::remove(copy);
    }
    ::umask(previousUmask);
}

} // namespace
