// Shared setup of the lifecycle, library and first-run tests: a temporary
// folder holding the projects and, in a folder of its own, the library
// database and the installed guide.
#pragma once

#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace zembra::test {

class LifecycleFolders
{
public:
    LifecycleFolders()
    {
        EXPECT_TRUE(_dir.isValid());
        QDir(_dir.path()).mkpath(QStringLiteral("data"));
        setDatabaseFolderOverride(dataFolder());
    }
    ~LifecycleFolders() { setDatabaseFolderOverride(QString()); }
    LifecycleFolders(const LifecycleFolders &) = delete;
    LifecycleFolders &operator=(const LifecycleFolders &) = delete;

    QString root() const { return _dir.path(); }
    QString dataFolder() const { return QDir(_dir.path()).filePath(QStringLiteral("data")); }
    QString pathOf(const QString &fileName) const { return QDir(_dir.path()).filePath(fileName); }

    // Every entry of the projects folder (hidden ones too), so a test sees a
    // temporary file left behind.
    QStringList entries() const
    {
        return QDir(_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

private:
    QTemporaryDir _dir;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs SQL on a file with the SQLite command-line program, independent of the
// code under test.
inline QString sqliteCli(const QString &path, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    EXPECT_TRUE(process.waitForFinished(30000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A complete project file as bytes: one chapter with text.
inline QByteArray projectBytes(const QString &folder, const QString &title)
{
    const QString path = QDir(folder).filePath(QStringLiteral("source-") + title + QStringLiteral(".zembra"));
    {
        ProjectDatabase db(path);
        db.initializeProject(title, QStringLiteral("en"));
        const qint64 id = db.createNode(QStringLiteral("Opening"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("It begins."), QStringLiteral("Draft 1"), id);
    }
    QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
}

// The claim of another program on a book, as that program holds it: the lock
// on the book's claim byte through a descriptor of its own (such locks
// conflict between descriptors even within one process). Let go when it
// goes.
class HeldClaimLock
{
public:
    explicit HeldClaimLock(const QString &book)
        : _fd(::open(QFile::encodeName(book).constData(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t(ProjectFileClaim::lockOffset);
        lock.l_len = 1;
        _held = _fd >= 0 && ::fcntl(_fd, F_OFD_SETLK, &lock) == 0;
        EXPECT_TRUE(_held) << "the lock could not be taken";
    }
    ~HeldClaimLock()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    HeldClaimLock(const HeldClaimLock &) = delete;
    HeldClaimLock &operator=(const HeldClaimLock &) = delete;

private:
    int _fd;
    bool _held = false;
};

// A claim file as a program writes it, of the given fields ("host",
// "machine", "pid", "uid", "user", "session", "since" ...).
inline QByteArray claimFileText(std::initializer_list<std::pair<const char *, QByteArray>> fields)
{
    QByteArray text = "Zembra book claim\n";
    for (const auto &[key, value] : fields)
        text += QByteArray(key) + '=' + value + '\n';
    return text;
}

} // namespace zembra::test
