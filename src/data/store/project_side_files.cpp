// A book's folder may be shared with other users (a folder everyone may
// write, kept by the sticky bit), where another user can make any name that
// does not exist yet. SQLite keeps three files beside the book: a rollback
// journal it finds there is replayed into the book at the next read, and one
// made in advance takes the book's pages at the next write. The program uses
// only side files that it made: regular files of the book's owner (SQLite,
// run by the administrator, gives its journal to the book's owner) or of
// this user. The check looks at names and owners alone (lstat: no link is
// followed), so it does not depend on what the user may read or write.
#include "data/store/project_context.h"
#include "data/store/project_database_internal.h"

#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

constexpr const char *kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

// The name SQLite gives the file it opens at path: links resolved.
QString resolvedName(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return QFileInfo(path).absoluteFilePath();
    const QString name = QFile::decodeName(resolved);
    std::free(resolved);
    return name;
}

quint32 ownerOf(const QString &databaseFile)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(databaseFile).constData(), &file) == 0)
        return quint32(file.st_uid);
    // A new book is this user's.
    return quint32(::geteuid());
}

// Nothing at the name, or a regular file of the book's owner or of this
// user. A name that cannot be looked at is left to SQLite, which fails on
// it with its own error.
bool usableSideFile(const QString &name, quint32 bookOwner)
{
    struct stat side = {};
    if (::lstat(QFile::encodeName(name).constData(), &side) != 0)
        return true;
    return S_ISREG(side.st_mode) && (quint32(side.st_uid) == bookOwner || side.st_uid == ::geteuid());
}

} // namespace

ProjectSideFileException::ProjectSideFileException(const QString &file, When when)
    : StateError(QString(when == When::opening
                             ? QStringLiteral("The book was not opened because of {file}: a link, a folder, a special "
                                              "file or another user's file beside it. Remove it or move it away, "
                                              "then open the book again.")
                             : QStringLiteral("The book was not read or saved because of {file}: a link, a folder, a "
                                              "special file or another user's file beside it. Remove it or move it "
                                              "away, then try again."))
                     .replace(QStringLiteral("{file}"), file))
    , m_file(file)
{
}

std::optional<QString> ProjectContext::foreignSideFile() const
{
    const bool open = m_connection && !m_databaseFile.isEmpty();
    const QString databaseFile = open ? m_databaseFile : resolvedName(m_path);
    const quint32 owner = open ? m_bookOwner : ownerOf(databaseFile);
    for (const char *suffix : kSideFileSuffixes) {
        const QString name = databaseFile + QLatin1String(suffix);
        if (!usableSideFile(name, owner))
            return name;
    }
    return std::nullopt;
}

void ProjectContext::checkSideFiles(ProjectSideFileException::When when) const
{
    if (const std::optional<QString> file = foreignSideFile())
        throw ProjectSideFileException(*file, when);
}

void ProjectContext::noteOpenedFile()
{
    const char *name = sqlite3_db_filename(m_connection->getHandle(), "main");
    m_databaseFile = name && *name ? QFile::decodeName(name) : resolvedName(m_path);
    m_bookOwner = ownerOf(m_databaseFile);
    m_openedOnce = true;
}

} // namespace zembra
