#include "data/store/project_file_claim.h"

#include "data/util/canonical_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace zembra {

namespace {

// The claims this process holds, by the book's canonical path, with the
// number of openings that share each.
struct HeldClaim
{
    std::unique_ptr<QLockFile> lock;
    int openings = 0;
};

struct ClaimRegistry
{
    std::mutex mutex;
    std::map<QString, HeldClaim> held;
};

// Never destroyed: an opening may be let go of by a static destroyed after
// any static of this file would be. A claim still held when the program ends
// is taken over by the next opening, as that of a killed program is.
ClaimRegistry &registry()
{
    static auto *claims = new ClaimRegistry;
    return *claims;
}

// What a lock file says of the program that wrote it.
struct ClaimOwner
{
    qint64 pid = 0;
    QString hostName;
    bool thisMachine = true;
};

// QLockFile writes the process id, the program's name, the host name and then
// the machine's and the boot's unique ids, one a line. The machine id decides
// whether the claim is of this machine, as it does for QLockFile's own test
// of a stale lock; a lock file without one is judged by the host name.
ClaimOwner ownerOf(const QLockFile &lock)
{
    ClaimOwner owner;
    QString application;
    if (!lock.getLockInfo(&owner.pid, &owner.hostName, &application))
        return owner; // being written, or unreadable: a program of this machine
    QFile file(lock.fileName());
    QByteArray machineId;
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.read(4096).split('\n');
        if (lines.size() > 3)
            machineId = lines.at(3).trimmed();
    }
    if (!machineId.isEmpty())
        owner.thisMachine = machineId == QSysInfo::machineUniqueId();
    else
        owner.thisMachine = owner.hostName.isEmpty() || owner.hostName == QSysInfo::machineHostName();
    return owner;
}

// Whether a program holds the lock file open with its lock on it. QLockFile
// keeps an exclusive flock on the file for as long as it holds the claim, and
// the system drops that lock when the program ends, however it ends.
bool someoneHoldsLockFile(const QString &lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also lets go of the shared lock just taken
    return held;
}

// QLockFile takes a claim whose process is gone for stale, but not one that
// names this very process: its number came back to a later run of the program
// (a container starts its programs at the same numbers), so the claim is of an
// earlier run that ended without letting go. Such a claim is stale when no
// program holds its lock file.
bool isLeftByAnEarlierRunOfThisProcess(const QLockFile &lock)
{
    const ClaimOwner owner = ownerOf(lock);
    return owner.thisMachine && owner.pid == QCoreApplication::applicationPid()
           && !someoneHoldsLockFile(lock.fileName());
}

} // namespace

QString ProjectFileClaim::lockFilePath(const QString &projectPath)
{
    const QFileInfo book(projectPath);
    return book.absoluteDir().filePath(QStringLiteral(".") + book.fileName() + QStringLiteral(".lock"));
}

ProjectFileClaim ProjectFileClaim::take(const QString &projectPath)
{
    const QString key = canonicalPath(projectPath);
    ClaimRegistry &claims = registry();
    const std::lock_guard guard(claims.mutex);
    if (auto found = claims.held.find(key); found != claims.held.end()) {
        ++found->second.openings;
        return ProjectFileClaim(key);
    }

    auto lock = std::make_unique<QLockFile>(lockFilePath(key));
    // A claim lasts as long as its opening: it never goes stale by age, which
    // would hand the book of a program on another machine (whose process
    // cannot be checked from here) to a second writer.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() == QLockFile::LockFailedError && isLeftByAnEarlierRunOfThisProcess(*lock))
        locked = lock->removeStaleLockFile() && lock->tryLock(0);
    if (!locked) {
        if (lock->error() == QLockFile::LockFailedError) {
            const ClaimOwner owner = ownerOf(*lock);
            throw ProjectFileClaimedException(owner.thisMachine ? QString() : owner.hostName);
        }
        // No lock file can be written beside the book (a read-only folder, a
        // medium that refuses it): it opens unclaimed.
        return {};
    }
    claims.held.emplace(key, HeldClaim{std::move(lock), 1});
    return ProjectFileClaim(key);
}

ProjectFileClaim::ProjectFileClaim(ProjectFileClaim &&other) noexcept
    : _key(std::exchange(other._key, QString()))
{
}

ProjectFileClaim &ProjectFileClaim::operator=(ProjectFileClaim &&other) noexcept
{
    if (this != &other) {
        release();
        _key = std::exchange(other._key, QString());
    }
    return *this;
}

ProjectFileClaim::~ProjectFileClaim()
{
    release();
}

void ProjectFileClaim::release()
{
    if (_key.isEmpty())
        return;
    const QString key = std::exchange(_key, QString());
    ClaimRegistry &claims = registry();
    const std::lock_guard guard(claims.mutex);
    const auto found = claims.held.find(key);
    if (found == claims.held.end() || --found->second.openings > 0)
        return;
    // The lock file goes with the lock.
    claims.held.erase(found);
}

void ProjectFileClaim::followRename(const QString &newPath)
{
    if (!holds())
        return;
    try {
        ProjectFileClaim moved = take(newPath);
        if (moved.holds())
            *this = std::move(moved);
    } catch (...) {
        // Another program claims the new name: the old claim stays.
    }
}

} // namespace zembra
