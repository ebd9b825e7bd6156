#include "data/util/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

constexpr unsigned kPermissionBits = 0777;

} // namespace

namespace {

FilePermissions permissionsOf(const struct stat &file)
{
    FilePermissions permissions;
    permissions.bits = unsigned(file.st_mode) & kPermissionBits;
    permissions.owner = unsigned(file.st_uid);
    permissions.group = unsigned(file.st_gid);
    return permissions;
}

} // namespace

std::optional<FilePermissions> filePermissions(const QString &path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    return permissionsOf(file);
}

std::optional<FilePermissions> descriptorPermissions(int descriptor)
{
    struct stat file = {};
    if (descriptor < 0 || ::fstat(descriptor, &file) != 0)
        return std::nullopt;
    return permissionsOf(file);
}

int openRegularFile(const QString &path, int flags, struct stat *info)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0)
        return -1;
    struct stat file = {};
    if (::fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    if (info)
        *info = file;
    return descriptor;
}

std::optional<QByteArray> readSmallRegularFile(const QString &path, qsizetype maxBytes, struct stat *info)
{
    struct stat file = {};
    const int descriptor = openRegularFile(path, O_RDONLY, &file);
    if (descriptor < 0)
        return std::nullopt;
    if (info)
        *info = file;
    if (file.st_size > off_t(maxBytes)) {
        ::close(descriptor);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(file.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(descriptor, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += qsizetype(n);
    }
    ::close(descriptor);
    bytes.truncate(done);
    return bytes;
}

namespace {

// The first number in the file, or none.
std::optional<unsigned long> numberIn(const char *path)
{
    std::ifstream file(path);
    unsigned long number = 0;
    if (!(file >> number))
        return std::nullopt;
    return number;
}

// Whether a group number names one group. In a user namespace (a sandbox, a
// container) each group it does not map shows as the same number, the
// "overflow" group, which may then stand for any of them: a file of the
// book's group and one of the folder's look alike.
bool groupKnown(unsigned group)
{
    if (group != numberIn("/proc/sys/kernel/overflowgid").value_or(65534UL))
        return true;
    // Each line of the map: the first number seen here, the number outside,
    // how many follow.
    std::ifstream map("/proc/self/gid_map");
    unsigned long inside = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    while (map >> inside >> outside >> count) {
        if (group >= inside && group - inside < count)
            return true;
    }
    return false;
}

// The bits the file of the descriptor may have: none for its group when it
// has another group than the one asked for, or one that cannot be told.
mode_t allowedBits(int descriptor, const FilePermissions &permissions)
{
    mode_t mode = mode_t(permissions.bits & kPermissionBits);
    struct stat file = {};
    if (permissions.group
        && (::fstat(descriptor, &file) != 0 || unsigned(file.st_gid) != *permissions.group
            || !groupKnown(*permissions.group)))
        mode &= mode_t(~mode_t(S_IRWXG));
    return mode;
}

} // namespace

int createFileWithPermissions(const QString &path, const FilePermissions &permissions)
{
    // Made readable by its owner only: the group the folder gives (its own,
    // when it has the set-group-ID bit) may not be the book's, and none of
    // it reads the file before it has the book's group.
    const QByteArray name = QFile::encodeName(path);
    const int descriptor =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode_t(0600));
    if (descriptor < 0)
        return -1;
    const auto fail = [&]() {
        const int error = errno;
        ::close(descriptor);
        ::unlink(name.constData());
        errno = error;
        return -1;
    };
    // The book's owner and group, while the file is still empty. Only the
    // superuser gives a file away: anyone else keeps it and gives the group
    // alone, which a member of that group may. What the new file already
    // has is not given again: some file systems refuse any change of owner.
    const uid_t me = ::geteuid();
    uid_t owner = permissions.owner && uid_t(*permissions.owner) != me ? uid_t(*permissions.owner) : uid_t(-1);
    gid_t group = permissions.group ? gid_t(*permissions.group) : gid_t(-1);
    struct stat made = {};
    if (::fstat(descriptor, &made) == 0) {
        if (owner != uid_t(-1) && made.st_uid == owner)
            owner = uid_t(-1);
        if (group != gid_t(-1) && made.st_gid == group && groupKnown(group))
            group = gid_t(-1);
    }
    // Whatever the refusal (not allowed; a group a user namespace does not
    // map; a file system without owners), the file stays this process's,
    // and without the group asked for it gets no group bits (allowedBits).
    if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(descriptor, owner, group) != 0 && owner != uid_t(-1)
        && group != gid_t(-1) && ::fchown(descriptor, uid_t(-1), group) != 0) {
        // Neither owner nor group given.
    }
    // The umask only narrows the mode at creation; the exact bits are set
    // while the file is still empty, before anything of the book is in it.
    if (::fchmod(descriptor, allowedBits(descriptor, permissions)) != 0)
        return fail();
    return descriptor;
}

bool setFinalPermissions(int descriptor, const FilePermissions &permissions)
{
    return ::fchmod(descriptor, allowedBits(descriptor, permissions)) == 0;
}

namespace {

const QString kUnfinishedCopySuffix = QStringLiteral(".zembra-new");

} // namespace

QString unfinishedCopyPathBeside(const QString &target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".%1-%2")
                                   .arg(info.completeBaseName())
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                               + kUnfinishedCopySuffix);
}

bool isUnfinishedCopyName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'))
           && (name.endsWith(kUnfinishedCopySuffix) || name.endsWith(kUnfinishedCopySuffix + QStringLiteral("-journal")));
}

bool makePrivateFolder(const QString &path)
{
    // The folders still missing, the nearest to the root first. Each is made
    // by this program and only for its copies, so each is private; a folder
    // already there, whoever made it, is left as it is.
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString above = QFileInfo(at).absolutePath();
        if (above == at)
            break;
        at = above;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

} // namespace zembra
