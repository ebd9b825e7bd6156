/*
 * Sorts a path into one of three kinds, going from stat and the extension to the opening bytes and
 * stopping at the first test that fails. The file's kind is checked by path before the open and
 * again by descriptor after it, because the name can change in between. A book answer means only
 * that the header matches, so opening it as a database can still fail.
 */
#include "data/util/project_file_probe.h"

#include <QByteArrayView>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

// Every SQLite database starts with these 16 bytes, its end byte included.
constexpr char sqliteHeader[] = "SQLite format 3";
constexpr qsizetype sqliteHeaderSize = sizeof sqliteHeader;
// The database header is 100 bytes; nothing past it is read.
constexpr size_t mostBytesRead = 100;

bool hasProjectExtension(const QString &path)
{
    return path.endsWith(QStringLiteral(".zembra"), Qt::CaseInsensitive);
}

} // namespace

ProjectFileKind probeProjectFile(const QString &path)
{
    if (path.isEmpty())
        return ProjectFileKind::missing;
    const QByteArray name = QFile::encodeName(path);
    struct stat status{};
    // ENOTDIR means that something above the name is not a folder, so nothing can be there. Other
    // failures, such as a folder that may not be searched, do not prove absence.
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ProjectFileKind::missing : ProjectFileKind::notABook;
    if (!S_ISREG(status.st_mode) || !hasProjectExtension(path))
        return ProjectFileKind::notABook;

    // Without blocking: the name may have been replaced by a pipe since.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? ProjectFileKind::missing : ProjectFileKind::notABook;
    char bytes[mostBytesRead];
    size_t taken = 0;
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    while (regular && taken < sizeof bytes) {
        const ssize_t count = ::read(descriptor, bytes + taken, sizeof bytes - taken);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        taken += static_cast<size_t>(count);
    }
    ::close(descriptor);
    // With fewer than 16 bytes, an empty file included, the comparison below would look at buffer
    // bytes never filled in.
    if (!regular || taken < static_cast<size_t>(sqliteHeaderSize))
        return ProjectFileKind::notABook;
    return QByteArrayView(bytes, sqliteHeaderSize) == QByteArrayView(sqliteHeader, sqliteHeaderSize)
               ? ProjectFileKind::book
               : ProjectFileKind::notABook;
}

} // namespace zembra
