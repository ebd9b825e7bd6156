// What a path handed over from outside is, told from its header before
// anything opens it, against what the opening then does with the same file:
// whatever the look refuses, the opening refuses too (and leaves the file as
// it was), and whatever the look lets through opens.
#include "data/store/project_database.h"
#include "data/store/project_file_probe.h"
#include "data/util/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;
using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void runSql(const QString &path, const char *sql)
{
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec(sql);
}

// A book as this program writes it.
void makeBook(const QString &path)
{
    ProjectDatabase book(path);
    book.initializeProject(u"Probe"_s);
    book.close();
}

enum class Opening { opens, refusedAsForeign, refusedAsNewer, failsInSqlite };

QString openingOutcome(const QString &path, Opening &outcome)
{
    ProjectDatabase db(path);
    try {
        db.database();
        // What the window reads first of a book it opens.
        db.listNodes();
        outcome = Opening::opens;
        return {};
    } catch (const StateError &error) {
        outcome = error.message() == u"This project was created by a newer version of Zembra."_s
                      ? Opening::refusedAsNewer
                      : Opening::refusedAsForeign;
        return error.message();
    } catch (const SQLite::Exception &error) {
        outcome = Opening::failsInSqlite;
        return QString::fromUtf8(error.what());
    }
}

} // namespace

TEST(ProjectFileProbeTest, WhatTheLookRefusesTheOpeningRefusesAndWhatItLetsThroughOpens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        ProjectFileKind kind;
        Opening opening;
    } cases[] = {
        {"book.zembra", makeBook, ProjectFileKind::book, Opening::opens},
        // SQLite takes an empty file as a new database: it becomes a book.
        {"empty.zembra", [](const QString &p) { writeBytes(p, {}); }, ProjectFileKind::book, Opening::opens},
        {"contacts.zembra",
         [](const QString &p) { runSql(p, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')"); },
         ProjectFileKind::notABook, Opening::refusedAsForeign},
        // Another program's database with nothing left in it is still theirs.
        {"emptied.zembra", [](const QString &p) { runSql(p, "CREATE TABLE t (x); DROP TABLE t"); },
         ProjectFileKind::notABook, Opening::refusedAsForeign},
        // A program that names itself in the header, at this program's version.
        {"named.zembra",
         [](const QString &p) {
             makeBook(p);
             runSql(p, "PRAGMA application_id = 1196444487");
         },
         ProjectFileKind::notABook, Opening::refusedAsForeign},
        {"negative.zembra", [](const QString &p) { runSql(p, "CREATE TABLE t (x); PRAGMA user_version = -3"); },
         ProjectFileKind::notABook, Opening::refusedAsForeign},
        {"newer.zembra", [](const QString &p) { runSql(p, "CREATE TABLE future (x); PRAGMA user_version = 19"); },
         ProjectFileKind::newerVersion, Opening::refusedAsNewer},
        {"words.zembra", [](const QString &p) { writeBytes(p, QByteArray("Only words, no database.\n").repeated(50)); },
         ProjectFileKind::notABook, Opening::failsInSqlite},
        {"short.zembra", [](const QString &p) { writeBytes(p, "abc"); }, ProjectFileKind::notABook,
         Opening::failsInSqlite},
        // A book cut off after its header.
        {"cut.zembra",
         [](const QString &p) {
             makeBook(p);
             QFile::resize(p, 100);
         },
         ProjectFileKind::notABook, Opening::failsInSqlite},
        // A book's header with anything after it: the header alone passes,
        // the schema behind it does not read.
        {"garbage.zembra",
         [](const QString &p) {
             makeBook(p);
             QByteArray bytes = fileBytes(p);
             for (qsizetype i = 100; i < bytes.size(); ++i)
                 bytes[i] = char((i * 7919) % 251);
             writeBytes(p, bytes);
         },
         ProjectFileKind::notABook, Opening::failsInSqlite},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = at(c.name);
        c.make(path);
        EXPECT_EQ(probeProjectFile(path), c.kind);
        const QByteArray before = fileBytes(path);
        Opening opening = Opening::opens;
        const QString error = openingOutcome(path, opening);
        EXPECT_EQ(opening, c.opening) << error.toStdString();
        if (c.kind != ProjectFileKind::book) {
            EXPECT_EQ(fileBytes(path), before);
        }
    }
}

// Outside the program's own list a book's name must end in the extension;
// from that list (a book followed to a new name) it need not. What the file
// holds counts either way, and nothing that is not a regular file is opened.
TEST(ProjectFileProbeTest, TheExtensionIsAskedOfPathsFromOutsideOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(u"book"_s);
    makeBook(book);
    const QString words = dir.filePath(u"notes"_s);
    writeBytes(words, "Words");
    const QString pipe = dir.filePath(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString missing = dir.filePath(u"missing"_s);
    // Named as books, so that only what they are refuses them.
    const QString endless = dir.filePath(u"endless.zembra"_s);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(endless).constData()), 0);
    const QString huge = dir.filePath(u"huge.zembra"_s);
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 32));
    }

    const struct {
        QString path;
        ProjectFileKind outside;
        ProjectFileKind ownList;
    } cases[] = {
        {book, ProjectFileKind::notABook, ProjectFileKind::book},
        {words, ProjectFileKind::notABook, ProjectFileKind::notABook},
        {pipe, ProjectFileKind::notABook, ProjectFileKind::notABook},
        {dir.path(), ProjectFileKind::notABook, ProjectFileKind::notABook},
        {missing, ProjectFileKind::missing, ProjectFileKind::missing},
        {endless, ProjectFileKind::notABook, ProjectFileKind::notABook},
        {huge, ProjectFileKind::notABook, ProjectFileKind::notABook},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(probeProjectFile(c.path), c.outside);
        EXPECT_EQ(probeProjectFile(c.path, ProjectFileName::anyName), c.ownList);
    }
}
