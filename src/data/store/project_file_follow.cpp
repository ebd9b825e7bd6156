// The window's opening of a book follows the book's file: the user may
// rename it, move it or send it to the Trash while it is open, and SQLite
// refuses to write a file that is no longer at the path it was opened by.
#include "data/store/project_context.h"

#include "data/store/project_database_internal.h"
#include "data/store/sql_helpers.h"
#include "data/util/canonical_path.h"
#include "data/util/errors.h"
#include "data/util/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

ProjectFileLoss systemLoss(int error)
{
    if (error == EEXIST)
        return {ProjectFileLoss::Reason::nameTaken, error, {}};
    return {ProjectFileLoss::Reason::systemError, error, QString::fromLocal8Bit(std::strerror(error))};
}

// Where the descriptor's file is now, as the kernel names it; empty when it
// cannot tell or the name the file was opened by is gone.
QString currentPathOf(int descriptor)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), std::size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return QString();
    target.truncate(length);
    if (!target.startsWith('/') || target.endsWith(" (deleted)"))
        return QString();
    return QFile::decodeName(target);
}

bool startsWithFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// A file inside a desktop Trash folder: the
// home Trash ($XDG_DATA_HOME/Trash) or the Trash of another disk at its top
// (.Trash-<uid>, or .Trash/<uid>), each keeping its files under "files".
bool isInTrash(const QString &path)
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!home.isEmpty()) {
        const QString trash = home + QStringLiteral("/Trash/files");
        if (startsWithFolder(path, trash) || startsWithFolder(path, canonicalPath(trash)))
            return true;
    }
    const QString uid = QString::number(::getuid());
    return path.contains(QStringLiteral("/.Trash-") + uid + QStringLiteral("/files/"))
           || path.contains(QStringLiteral("/.Trash/") + uid + QStringLiteral("/files/"));
}

// Flushes a written file, or a folder after a name in it changed, to the disk.
void syncToDisk(const QString &path, int flags)
{
    // Our own file or folder, opened without waiting on whatever may have
    // taken its name meanwhile.
    const int descriptor = ::open(encoded(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Gives the finished file its name; never replaces a file that is there.
// Answers errno, or 0.
int renameWithoutReplacing(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a second name, then the
    // first goes.
    if (::link(encoded(from).constData(), encoded(to).constData()) != 0)
        return errno;
    ::unlink(encoded(from).constData());
    return 0;
}

// Writes a new file at target through a temporary file beside it, made with
// the book's permission bits from the start (see whileWritten) and renamed
// into place with exactly `permissions` once fill has written it: never a
// half-written file at target, never in place of another file, never
// readable by more users than the book.
void writeNewFile(const QString &target, const FilePermissions &permissions,
                  const std::function<void(const QString &, int)> &fill)
{
    const QString temporary = unfinishedCopyPathBeside(target);
    const int descriptor = createFileWithPermissions(temporary, whileWritten(permissions));
    if (descriptor < 0)
        throw ProjectCopyNotWrittenException(systemLoss(errno));
    try {
        fill(temporary, descriptor);
    } catch (...) {
        ::close(descriptor);
        QFile::remove(temporary);
        throw;
    }
    setFinalPermissions(descriptor, permissions);
    ::close(descriptor);
    syncToDisk(temporary, O_RDONLY);
    if (const int error = renameWithoutReplacing(temporary, target); error != 0) {
        QFile::remove(temporary);
        throw ProjectCopyNotWrittenException(systemLoss(error));
    }
    syncToDisk(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
}

// A consistent copy of what the connection reads. SQLite writes into the
// empty file made for it, and its journal beside that file takes the file's
// permission bits.
void writeCopy(SQLite::Database &connection, const QString &target, const FilePermissions &permissions)
{
    writeNewFile(target, permissions,
                 [&connection](const QString &temporary, int) { sql::execute(connection, "VACUUM INTO ?", temporary); });
}

// The book's file byte for byte from the descriptor, as last committed.
void copyBytes(int source, const QString &target, const FilePermissions &permissions)
{
    writeNewFile(target, permissions, [source](const QString &, int descriptor) {
        std::vector<char> chunk(std::size_t(1) << 20);
        off_t offset = 0;
        while (true) {
            const ssize_t got = ::pread(source, chunk.data(), chunk.size(), offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw ProjectCopyNotWrittenException(systemLoss(errno));
            if (got == 0)
                return;
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = ::write(descriptor, chunk.data() + written, std::size_t(got - written));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0)
                    throw ProjectCopyNotWrittenException(systemLoss(errno));
                written += put;
            }
            offset += got;
        }
    });
}

} // namespace

bool detail::connectionInUse(sqlite3 *handle)
{
    if (sqlite3_get_autocommit(handle) == 0)
        return true;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(handle, nullptr); statement;
         statement = sqlite3_next_stmt(handle, statement)) {
        if (sqlite3_stmt_busy(statement))
            return true;
    }
    return false;
}

QString ProjectFileLoss::englishReason() const
{
    switch (reason) {
    case Reason::folderGone: return QStringLiteral("its folder no longer exists");
    case Reason::nameTaken: return QStringLiteral("another file has that name now");
    case Reason::systemError:
    case Reason::databaseError:
    case Reason::other: break;
    }
    return detail;
}

bool openedFileStillAt(const OpenedFileIdentity &file)
{
    struct stat atPath = {};
    return ::stat(encoded(file.path).constData(), &atPath) == 0 && quint64(atPath.st_dev) == file.device
           && quint64(atPath.st_ino) == file.inode;
}

void ProjectContext::checkFile()
{
    // The same look as a use of the connection takes, the side files too:
    // a write-back reads the book through the connection.
    if (m_connection)
        database();
}

std::optional<OpenedFileIdentity> ProjectContext::openedFileIdentity() const
{
    if (!m_followsFile || !m_connection || m_fileDescriptor < 0)
        return std::nullopt;
    return OpenedFileIdentity{m_path, m_fileDevice, m_fileInode};
}

void ProjectContext::followFile(FileChangeListener listener)
{
    m_followsFile = true;
    if (listener)
        m_fileChanged = std::move(listener);
    if (m_connection && m_fileDescriptor < 0)
        watchOpenedFile();
}

void ProjectContext::watchOpenedFile()
{
    forgetOpenedFile();
    if (!m_followsFile)
        return;
    // Never blocks (a pipe or a device at the path): only a regular file is
    // followed.
    const int descriptor = ::open(encoded(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return; // nothing to follow: the path is used as it is
    struct stat file = {};
    if (::fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(descriptor);
        return;
    }
    m_fileDescriptor = descriptor;
    m_fileDevice = quint64(file.st_dev);
    m_fileInode = quint64(file.st_ino);
}

void ProjectContext::forgetOpenedFile()
{
    if (m_fileDescriptor >= 0)
        ::close(m_fileDescriptor);
    m_fileDescriptor = -1;
    m_fileDevice = 0;
    m_fileInode = 0;
}

void ProjectContext::checkOpenedFile()
{
    // While the connection is in use SQLite itself refuses the writes of a
    // file that moved, and the next use follows.
    if (!m_followsFile || m_fileDescriptor < 0 || !m_connection || detail::connectionInUse(m_connection->getHandle()))
        return;
    if (openedFileStillAt({m_path, m_fileDevice, m_fileInode}))
        return; // the usual case: the book is where it was
    struct stat opened = {};
    const bool stillNamed = ::fstat(m_fileDescriptor, &opened) == 0 && opened.st_nlink > 0;
    const QString current = stillNamed ? currentPathOf(m_fileDescriptor) : QString();
    // Still there, though the path cannot be looked at now (its folder shut
    // to this user): SQLite reports what fails.
    if (!current.isEmpty() && current == m_path)
        return;
    if (!current.isEmpty() && !isInTrash(current))
        moveTo(current);
    else
        writeBack();
}

void ProjectContext::moveTo(const QString &newPath)
{
    const QString previous = m_path;
    m_connection.reset();
    m_imageSummaries.reset();
    m_path = newPath;
    if (m_claimsFile)
        m_claim.followRename(newPath);
    reopen();
    if (m_fileChanged)
        m_fileChanged(ProjectFileChange{ProjectFileChange::Kind::moved, previous, newPath});
}

void ProjectContext::writeBack()
{
    const QFileInfo place(m_path);
    // Checked first, and cheaply: every use of the connection tries again
    // while the book cannot be written back.
    if (!place.absoluteDir().exists())
        throw ProjectFileLostException(m_path, {ProjectFileLoss::Reason::folderGone, 0, {}});
    if (place.exists() || place.isSymLink())
        throw ProjectFileLostException(m_path, {ProjectFileLoss::Reason::nameTaken, 0, {}});
    try {
        writeCopy(*m_connection, m_path, bookPermissions());
    } catch (const ProjectCopyNotWrittenException &failed) {
        throw ProjectFileLostException(m_path, failed.loss());
    } catch (const ProjectFileLostException &) {
        throw;
    } catch (const SQLite::Exception &error) {
        throw ProjectFileLostException(
            m_path, {ProjectFileLoss::Reason::databaseError, error.getErrorCode(), QString::fromUtf8(error.what())});
    } catch (const std::exception &error) {
        throw ProjectFileLostException(m_path, {ProjectFileLoss::Reason::other, 0, QString::fromUtf8(error.what())});
    }
    // A new file: it gets a claim of its own before anything reads it.
    m_connection.reset();
    m_imageSummaries.reset();
    if (m_claimsFile)
        m_claim = ProjectFileClaim::take(m_path);
    reopen();
    if (m_fileChanged)
        m_fileChanged(ProjectFileChange{ProjectFileChange::Kind::restored, m_path, m_path});
}

void ProjectContext::reopen()
{
    forgetOpenedFile();
    m_connection.reset();
    database();
}

void ProjectContext::continueInCopy(const QString &copyPath)
{
    // The window goes on writing into the copy: its owner may, even when the
    // book itself was read-only to them.
    const FilePermissions permissions = whileWritten(bookPermissions());
    if (foreignSideFile()) {
        // SQLite would read what lies beside the book into it: the copy is
        // the book's file as last committed, byte for byte.
        const int source = m_fileDescriptor >= 0 ? ::dup(m_fileDescriptor)
                                                 : ::open(encoded(m_databaseFile.isEmpty() ? m_path : m_databaseFile)
                                                              .constData(),
                                                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (source < 0)
            throw ProjectCopyNotWrittenException(systemLoss(errno));
        struct stat file = {};
        try {
            if (::fstat(source, &file) != 0 || !S_ISREG(file.st_mode))
                throw StateError(QStringLiteral("the book's file cannot be read"));
            copyBytes(source, copyPath, permissions);
        } catch (...) {
            ::close(source);
            throw;
        }
        ::close(source);
    } else {
        // The book as the connection reads it, wherever its file went.
        if (!m_connection)
            database();
        writeCopy(*m_connection, copyPath, permissions);
    }
    m_connection.reset();
    m_imageSummaries.reset();
    forgetOpenedFile();
    m_followsFile = false;
    m_claimsFile = false;
    m_claim.release();
    m_path = copyPath;
    database();
}

FilePermissions ProjectContext::bookPermissions() const
{
    if (const auto permissions = descriptorPermissions(m_fileDescriptor))
        return *permissions;
    if (const auto permissions = filePermissions(m_databaseFile.isEmpty() ? m_path : m_databaseFile))
        return *permissions;
    return FilePermissions{};
}

} // namespace zembra
