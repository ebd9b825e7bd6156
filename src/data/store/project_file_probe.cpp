#include "data/store/project_file_probe.h"

#include "data/store/project_schema.h"
#include "data/store/sqlite_connection.h"

#include <QByteArrayView>
#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

bool hasProjectExtension(const QString &path)
{
    return path.endsWith(QStringLiteral(".zembra"), Qt::CaseInsensitive);
}

// The schema is read through a file system of the probe's own: SQLite sees
// only the descriptor the probe opened (no name is opened again, so a pipe
// put in its place since cannot hold the window), takes no lock, finds no
// journal or other side file (none is replayed or even opened), writes
// nothing, and reads at most a bound of bytes. What a book's schema needs is
// a few pages; a file that asks for more is left to the opening to judge.
constexpr sqlite3_int64 kSchemaReadBound = 4 * 1024 * 1024;
// SQLite's instructions, in thousands, that reading the schema may take.
constexpr int kSchemaStepBound = 2000;
constexpr const char *kProbeFileSystem = "zembra-schema-probe";
constexpr const char *kProbeNamePrefix = "zembra-schema-probe-";

struct ProbeFile
{
    sqlite3_file base;
    int descriptor;
    sqlite3_int64 readLeft;
};

ProbeFile *probeFile(sqlite3_file *file)
{
    return reinterpret_cast<ProbeFile *>(file);
}

int probeClose(sqlite3_file *)
{
    // The descriptor is the probe's, closed by it.
    return SQLITE_OK;
}

int probeRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    ProbeFile *probe = probeFile(file);
    if (amount < 0 || amount > probe->readLeft)
        return SQLITE_IOERR_READ;
    probe->readLeft -= amount;
    auto *bytes = static_cast<char *>(buffer);
    int taken = 0;
    while (taken < amount) {
        const ssize_t count =
            ::pread(probe->descriptor, bytes + taken, size_t(amount - taken), off_t(offset + taken));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return SQLITE_IOERR_READ;
        if (count == 0)
            break;
        taken += int(count);
    }
    if (taken < amount) {
        std::memset(bytes + taken, 0, size_t(amount - taken));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int probeWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_IOERR_WRITE;
}

int probeTruncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_IOERR_TRUNCATE;
}

int probeSync(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int probeFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    struct stat status{};
    if (::fstat(probeFile(file)->descriptor, &status) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = sqlite3_int64(status.st_size);
    return SQLITE_OK;
}

int probeLock(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int probeCheckReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int probeFileControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int probeSectorSize(sqlite3_file *)
{
    return 4096;
}

int probeDeviceCharacteristics(sqlite3_file *)
{
    // Read as it is now: SQLite looks for no journal and takes no lock.
    return SQLITE_IOCAP_IMMUTABLE;
}

const sqlite3_io_methods probeMethods = {
    1, probeClose, probeRead, probeWrite, probeTruncate, probeSync, probeFileSize, probeLock, probeLock,
    probeCheckReservedLock, probeFileControl, probeSectorSize, probeDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

sqlite3_vfs *systemFileSystem()
{
    static sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
    return system;
}

// Only the database itself opens, by the name that carries its descriptor.
int probeOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    file->pMethods = nullptr;
    const size_t prefix = std::strlen(kProbeNamePrefix);
    if (!name || (flags & SQLITE_OPEN_MAIN_DB) == 0 || std::strncmp(name, kProbeNamePrefix, prefix) != 0)
        return SQLITE_CANTOPEN;
    int descriptor = -1;
    if (std::sscanf(name + prefix, "%d", &descriptor) != 1 || descriptor < 0)
        return SQLITE_CANTOPEN;
    ProbeFile *probe = probeFile(file);
    probe->descriptor = descriptor;
    probe->readLeft = kSchemaReadBound;
    file->pMethods = &probeMethods;
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int probeDelete(sqlite3_vfs *, const char *, int)
{
    return SQLITE_IOERR_DELETE;
}

int probeAccess(sqlite3_vfs *, const char *, int, int *result)
{
    // No side file is there for the probe.
    *result = 0;
    return SQLITE_OK;
}

int probeFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    if (std::snprintf(out, size_t(size), "%s", name) >= size)
        return SQLITE_CANTOPEN;
    return SQLITE_OK;
}

int probeRandomness(sqlite3_vfs *, int size, char *out)
{
    return systemFileSystem()->xRandomness(systemFileSystem(), size, out);
}

int probeSleep(sqlite3_vfs *, int microseconds)
{
    return systemFileSystem()->xSleep(systemFileSystem(), microseconds);
}

int probeCurrentTime(sqlite3_vfs *, double *now)
{
    return systemFileSystem()->xCurrentTime(systemFileSystem(), now);
}

int probeLastError(sqlite3_vfs *, int, char *)
{
    return 0;
}

const char *registeredProbeFileSystem()
{
    static std::once_flag once;
    static sqlite3_vfs fileSystem{};
    static bool registered = false;
    std::call_once(once, [] {
        if (sqlite3_initialize() != SQLITE_OK || !systemFileSystem())
            return;
        fileSystem.iVersion = 1;
        fileSystem.szOsFile = int(sizeof(ProbeFile));
        fileSystem.mxPathname = 256;
        fileSystem.zName = kProbeFileSystem;
        fileSystem.xOpen = probeOpen;
        fileSystem.xDelete = probeDelete;
        fileSystem.xAccess = probeAccess;
        fileSystem.xFullPathname = probeFullPathname;
        fileSystem.xRandomness = probeRandomness;
        fileSystem.xSleep = probeSleep;
        fileSystem.xCurrentTime = probeCurrentTime;
        fileSystem.xGetLastError = probeLastError;
        registered = sqlite3_vfs_register(&fileSystem, 0) == SQLITE_OK;
    });
    return registered ? kProbeFileSystem : nullptr;
}

int stopAfterBound(void *steps)
{
    return ++*static_cast<int *>(steps) > kSchemaStepBound ? 1 : 0;
}

// Reads the whole schema of the database open at the descriptor, as the
// opening's first statement does. False only when SQLite finds the file
// damaged or no database: a read it could not finish within its bounds, or
// any other failure, leaves the judgement to the opening.
bool schemaReads(int descriptor)
{
    const char *fileSystem = registeredProbeFileSystem();
    if (!fileSystem)
        return true;
    const QByteArray name = QByteArray(kProbeNamePrefix) + QByteArray::number(descriptor);
    sqlite3 *db = nullptr;
    int result = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, fileSystem);
    if (result == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        int steps = 0;
        sqlite3_progress_handler(db, 1000, stopAfterBound, &steps);
        sqlite3_stmt *statement = nullptr;
        result = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_schema", -1,
                                    &statement, nullptr);
        while (result == SQLITE_OK || result == SQLITE_ROW)
            result = sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    const int primary = result & 0xff;
    return primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB;
}

} // namespace

namespace {

// A journal or a log beside the book: the file alone may read as damaged
// until the opening has put them back into it (a crash in a save).
bool journalBeside(const QByteArray &encodedPath)
{
    char *resolved = ::realpath(encodedPath.constData(), nullptr);
    if (!resolved)
        return false;
    const QByteArray file(resolved);
    std::free(resolved);
    for (const char *suffix : {"-journal", "-wal"}) {
        struct stat side{};
        if (::lstat((file + suffix).constData(), &side) == 0)
            return true;
    }
    return false;
}

ProjectFileKind judgeOpenFile(const QByteArray &encodedPath, int descriptor, const struct stat &status,
                              const char *bytes, size_t taken)
{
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
        break;
    case DatabaseVerdict::newerVersion:
        return ProjectFileKind::newerVersion;
    case DatabaseVerdict::foreign:
        return ProjectFileKind::notABook;
    }
    // A header is a hundred bytes: what follows it must read as a database
    // too, or the opening would fail after the question before it.
    return journalBeside(encodedPath) || schemaReads(descriptor) ? ProjectFileKind::book : ProjectFileKind::notABook;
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
    const ProjectFileKind kind =
        regular ? judgeOpenFile(encoded, descriptor, status, bytes, taken) : ProjectFileKind::notABook;
    ::close(descriptor);
    return kind;
}

QString bookIdentity(const QString &path)
{
    struct stat status{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("path:") + path;
    return QStringLiteral("file:%1:%2").arg(static_cast<qulonglong>(status.st_dev)).arg(static_cast<qulonglong>(status.st_ino));
}

} // namespace zembra
