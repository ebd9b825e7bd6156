#include "data/store/project_file_probe.h"

#include "data/store/project_schema.h"
#include "data/store/sqlite_connection.h"

#include <QByteArrayView>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

bool hasProjectExtension(const QString &path)
{
    return path.endsWith(QStringLiteral(".zembra"), Qt::CaseInsensitive);
}

} // namespace

ProjectFileKind probeProjectFile(const QString &path, ProjectFileName name)
{
    if (path.isEmpty())
        return ProjectFileKind::missing;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status{};
    if (::stat(encoded.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ProjectFileKind::missing : ProjectFileKind::notABook;
    if (!S_ISREG(status.st_mode) || (name == ProjectFileName::withExtension && !hasProjectExtension(path)))
        return ProjectFileKind::notABook;

    // Without blocking: the name may have been replaced by a pipe since.
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? ProjectFileKind::missing : ProjectFileKind::notABook;
    char bytes[DatabaseHeader::size];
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
    if (!regular)
        return ProjectFileKind::notABook;
    // SQLite takes an empty file as a new database, to which the opening
    // gives the schema of a new book.
    if (status.st_size == 0)
        return ProjectFileKind::book;
    const std::optional<DatabaseHeader> header =
        DatabaseHeader::read(QByteArrayView(bytes, static_cast<qsizetype>(taken)));
    // A page is a power of two from 512 bytes on, and a database is whole
    // pages: SQLite reads no other, nor one cut off before its first page
    // ends.
    const int page = header ? header->pageSize : 0;
    if (page < 512 || (page & (page - 1)) != 0 || status.st_size < page)
        return ProjectFileKind::notABook;
    switch (judgeDatabase(*header, kProjectSchemaVersion)) {
    case DatabaseVerdict::opens:
        return ProjectFileKind::book;
    case DatabaseVerdict::newerVersion:
        return ProjectFileKind::newerVersion;
    case DatabaseVerdict::foreign:
        break;
    }
    return ProjectFileKind::notABook;
}

QString bookIdentity(const QString &path)
{
    struct stat status{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("path:") + path;
    return QStringLiteral("file:%1:%2").arg(static_cast<qulonglong>(status.st_dev)).arg(static_cast<qulonglong>(status.st_ino));
}

} // namespace zembra
