// A caught error as the window words it: a book's file that could not be
// written back names the place and the reason in the interface language,
// whatever the reason; the program's own fixed messages are translated where
// the table has them; SQLite's words are shown as they are.
#include "l10n/error_words.h"
#include "localization_scope_guard.h"

#include "data/store/project_context.h"
#include "data/util/errors.h"

#include <QRegularExpression>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cerrno>

using namespace zembra;

namespace {

const QString kPath = QStringLiteral("/home/anna/Books/Mayak.zembra");

// The Latin words of a Russian text, the product's name and the path aside.
QStringList englishWordsIn(QString text)
{
    text.remove(kPath);
    text.remove(QStringLiteral("Zembra"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured();
    return words;
}

UiText wordsOf(const ProjectFileLoss &loss)
{
    return errorWords(std::make_exception_ptr(ProjectFileLostException(kPath, loss)));
}

class ErrorWordsTest : public LocalizationTest
{
};

} // namespace

TEST_F(ErrorWordsTest, ABookFileThatCouldNotBeWrittenBackIsToldInRussianWhateverTheReason)
{
    using Reason = ProjectFileLoss::Reason;
    const struct
    {
        ProjectFileLoss loss;
        const char *english; // the reason as English shows it
    } cases[] = {
        {{Reason::folderGone, 0, {}}, "its folder no longer exists"},
        {{Reason::nameTaken, 0, {}}, "another file has that name now"},
        {{Reason::systemError, ENOSPC, QStringLiteral("No space left on device")}, "the disk is full"},
        {{Reason::systemError, EDQUOT, QStringLiteral("Disk quota exceeded")}, "the disk quota is used up"},
        {{Reason::systemError, EACCES, QStringLiteral("Permission denied")}, "Zembra may not write in its folder"},
        {{Reason::systemError, EPERM, QStringLiteral("Operation not permitted")}, "Zembra may not write in its folder"},
        {{Reason::systemError, EROFS, QStringLiteral("Read-only file system")}, "its disk is read-only"},
        {{Reason::systemError, EIO, QStringLiteral("Input/output error")}, "the disk could not be read or written"},
        {{Reason::systemError, EXDEV, QStringLiteral("Invalid cross-device link")}, "the system reported error 18"},
        {{Reason::databaseError, SQLITE_FULL, QStringLiteral("database or disk is full")}, "the disk is full"},
        {{Reason::databaseError, SQLITE_CANTOPEN, QStringLiteral("unable to open database file")},
         "Zembra may not write in its folder"},
        {{Reason::databaseError, SQLITE_IOERR_WRITE, QStringLiteral("disk I/O error")},
         "the disk could not be read or written"},
        {{Reason::databaseError, SQLITE_READONLY, QStringLiteral("attempt to write a readonly database")},
         "its disk is read-only"},
        {{Reason::databaseError, SQLITE_CORRUPT, QStringLiteral("database disk image is malformed")},
         "the database reported error 11"},
        {{Reason::other, 0, QStringLiteral("std::bad_alloc")}, "the copy could not be written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english);
        const UiText words = wordsOf(c.loss);
        EXPECT_EQ(words.english(), QStringLiteral("The book's file was deleted or moved to the Trash, and it could not "
                                                  "be written back at ")
                                       + kPath + QStringLiteral(": ") + QString::fromUtf8(c.english));
        useRussian();
        const QString russian = words.translated();
        useEnglish();
        EXPECT_TRUE(russian.contains(kPath)) << russian.toStdString();
        const QStringList english = englishWordsIn(russian);
        EXPECT_TRUE(english.isEmpty()) << russian.toStdString() << "\n  shows " << english.join(u' ').toStdString();
    }
    // The reasons the store names itself read in English as its own message.
    for (const Reason reason : {Reason::folderGone, Reason::nameTaken}) {
        const ProjectFileLostException lost(kPath, {reason, 0, {}});
        EXPECT_EQ(wordsOf(lost.loss()).english(), lost.message());
    }
}

TEST_F(ErrorWordsTest, OtherErrorsAreTranslatedWholeWhereTheTableHasThemAndShownAsTheyAreElse)
{
    useRussian();
    EXPECT_EQ(errorWords(std::make_exception_ptr(StateError(QStringLiteral("Project file was not found")))).translated(),
              QStringLiteral("Файл проекта не найден"));
    EXPECT_EQ(errorWords(std::make_exception_ptr(StateError(QStringLiteral("Version 7 is locked.")))).translated(),
              QStringLiteral("Version 7 is locked."));
    EXPECT_EQ(errorWords(std::make_exception_ptr(SQLite::Exception("disk I/O error", SQLITE_IOERR))).translated(),
              QStringLiteral("disk I/O error"));
    // A write that met another program's read says so in the program's words.
    EXPECT_EQ(errorWords(std::make_exception_ptr(SQLite::Exception("database is locked", SQLITE_BUSY))).translated(),
              QStringLiteral("Книгу читает другая программа"));
}

// Why a book could not be opened is said in the program's words, never in
// SQLite's: a damaged file, one that cannot be opened, a full disk.
TEST_F(ErrorWordsTest, AnOpeningsFailureIsWordedWithoutSQLitesText)
{
    useRussian();
    const struct {
        std::exception_ptr error;
        const char *russian;
    } cases[] = {
        {std::make_exception_ptr(SQLite::Exception("database disk image is malformed", SQLITE_CORRUPT)),
         "файл повреждён или не является книгой Zembra"},
        {std::make_exception_ptr(SQLite::Exception("file is not a database", SQLITE_NOTADB)),
         "файл повреждён или не является книгой Zembra"},
        {std::make_exception_ptr(SQLite::Exception("malformed database schema (x)", SQLITE_CORRUPT)),
         "файл повреждён или не является книгой Zembra"},
        {std::make_exception_ptr(SQLite::Exception("unable to open database file", SQLITE_CANTOPEN)),
         "файл не удалось открыть"},
        {std::make_exception_ptr(SQLite::Exception("database or disk is full", SQLITE_FULL)), "диск заполнен"},
        {std::make_exception_ptr(SQLite::Exception("disk I/O error", SQLITE_IOERR_READ)),
         "диск не удалось прочитать или записать"},
        {std::make_exception_ptr(SQLite::Exception("database is locked", SQLITE_BUSY)), "Книгу читает другая программа"},
        {std::make_exception_ptr(StateError(QStringLiteral("Project file was not found"))), "Файл проекта не найден"},
    };
    for (const auto &c : cases) {
        const QString words = openingErrorWords(c.error).translated();
        EXPECT_EQ(words.toStdString(), c.russian);
        EXPECT_TRUE(englishWordsIn(words).isEmpty()) << words.toStdString();
    }
    useEnglish();
}
