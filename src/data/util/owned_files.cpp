#include "data/util/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

constexpr unsigned kPermissionBits = 0777;

} // namespace

std::optional<unsigned> filePermissions(const QString &path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    return unsigned(file.st_mode) & kPermissionBits;
}

std::optional<unsigned> descriptorPermissions(int descriptor)
{
    struct stat file = {};
    if (descriptor < 0 || ::fstat(descriptor, &file) != 0)
        return std::nullopt;
    return unsigned(file.st_mode) & kPermissionBits;
}

int createFileWithPermissions(const QString &path, unsigned permissions)
{
    const mode_t mode = mode_t(permissions & kPermissionBits);
    // The umask only narrows the mode at creation; the exact bits are set
    // while the file is still empty, before anything of the book is in it.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (descriptor < 0)
        return -1;
    if (::fchmod(descriptor, mode) != 0) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(QFile::encodeName(path).constData());
        errno = error;
        return -1;
    }
    return descriptor;
}

bool makePrivateFolder(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST)
        return QFileInfo(path).isDir();
    return false;
}

} // namespace zembra
