#include "data/store/project_file_claim.h"

#include "data/util/canonical_path.h"
#include "data/util/owned_files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

constexpr off_t kClaimLockOffset = off_t(ProjectFileClaim::lockOffset);

// The most a claim file may hold; a larger one is not a claim.
constexpr qsizetype kMaxClaimFileBytes = 1024;
// The most characters of a name from a claim file that are kept.
constexpr qsizetype kMaxNameLength = 64;

const QByteArray kClaimFileHeader = QByteArrayLiteral("Zembra book claim");

// A claim this process holds on one file, with the number of openings that
// share it.
struct HeldClaim
{
    int descriptor = -1; // open for the claim's life: its lock is the claim
    bool locked = false; // false on a file system without locks
    QString claimFilePath;
    QByteArray token;
    int openings = 0;
};

struct ClaimRegistry
{
    std::mutex mutex;
    std::map<ProjectFileClaim::FileKey, HeldClaim> held;
};

// Never destroyed: an opening may be let go of by a static destroyed after
// any static of this file would be. A claim still held when the program ends
// goes with the program's descriptors.
ClaimRegistry &registry()
{
    static auto *claims = new ClaimRegistry;
    return *claims;
}

// Closes a descriptor unless it is handed on.
class Descriptor
{
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }
    int release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

// ---- this program ----

QString userNameOf(uid_t uid)
{
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

// The session this program runs in, as a short mark: the login session, the
// runtime folder and the display. Two programs of one user differ in it
// when they run in different sessions.
QByteArray sessionMark()
{
    QByteArray session;
    for (const char *name : {"XDG_SESSION_ID", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        session += qgetenv(name) + '\n';
    return QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex().left(16);
}

struct ThisProgram
{
    QString program;
    qint64 pid = 0;
    qint64 uid = 0;
    QString userName;
    QString hostName;
    QByteArray machineId;
    QByteArray bootId;
    QByteArray session;
};

const ThisProgram &thisProgram()
{
    static const ThisProgram self = [] {
        ThisProgram p;
        p.program = QCoreApplication::applicationName();
        if (p.program.isEmpty())
            p.program = QStringLiteral("Zembra");
        p.pid = qint64(::getpid());
        p.uid = qint64(::getuid());
        p.userName = userNameOf(::getuid());
        p.hostName = QSysInfo::machineHostName();
        p.machineId = QSysInfo::machineUniqueId();
        p.bootId = QSysInfo::bootUniqueId();
        p.session = sessionMark();
        return p;
    }();
    return self;
}

// ---- names from a claim file ----

bool isShownCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // also the marks that turn text right to left
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default: return true;
    }
}

// A name as it may be shown: only printable characters, every run of
// spaces (and line breaks) one space, at most `limit` characters.
QString cleanName(const QString &text, qsizetype limit = kMaxNameLength)
{
    QString cleaned;
    bool space = false;
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Separator_Line
            || QChar::category(c) == QChar::Separator_Paragraph || c == U'\n' || c == U'\r' || c == U'\t') {
            space = !cleaned.isEmpty();
            continue;
        }
        if (!isShownCharacter(c))
            continue;
        if (count + (space ? 1 : 0) >= limit) {
            cleaned += QChar(0x2026);
            break;
        }
        if (space) {
            cleaned += u' ';
            ++count;
            space = false;
        }
        cleaned += QString::fromUcs4(&c, 1);
        ++count;
    }
    return cleaned;
}

// ---- the claim file ----

std::optional<ProjectClaimHolder> parseClaim(const QByteArray &bytes, const QDateTime &modified)
{
    const QList<QByteArray> lines = bytes.split('\n');
    ProjectClaimHolder holder;
    if (lines.value(0).trimmed() == kClaimFileHeader) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype equals = line.indexOf('=');
            if (equals <= 0)
                continue;
            const QByteArray key = line.left(equals);
            const QByteArray value = line.mid(equals + 1).trimmed();
            if (key == "program")
                holder.program = QString::fromUtf8(value);
            else if (key == "pid")
                holder.pid = value.toLongLong();
            else if (key == "uid")
                holder.uid = value.isEmpty() ? -1 : value.toLongLong();
            else if (key == "user")
                holder.userName = QString::fromUtf8(value);
            else if (key == "host")
                holder.hostName = QString::fromUtf8(value);
            else if (key == "machine")
                holder.machineId = value;
            else if (key == "boot")
                holder.bootId = value;
            else if (key == "session")
                holder.session = value;
            else if (key == "since")
                holder.since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            else if (key == "claim")
                holder.token = value;
        }
        return holder;
    }
    // The form of earlier releases: process id, program, host name, machine
    // id and boot id, one a line, and the file's time for when.
    bool isNumber = false;
    holder.pid = lines.value(0).trimmed().toLongLong(&isNumber);
    if (!isNumber || lines.size() < 3)
        return std::nullopt;
    holder.program = QString::fromUtf8(lines.value(1).trimmed());
    holder.hostName = QString::fromUtf8(lines.value(2).trimmed());
    holder.machineId = lines.value(3).trimmed();
    holder.bootId = lines.value(4).trimmed();
    holder.since = modified;
    return holder;
}

QByteArray claimFileContent(const HeldClaim &claim)
{
    const ThisProgram &self = thisProgram();
    const auto line = [](const char *key, const QByteArray &value) {
        return QByteArray(key) + '=' + value + '\n';
    };
    const auto name = [](const QString &text) { return cleanName(text).toUtf8(); };
    QByteArray content = kClaimFileHeader + '\n';
    content += line("program", name(self.program));
    content += line("pid", QByteArray::number(self.pid));
    content += line("uid", QByteArray::number(self.uid));
    content += line("user", name(self.userName));
    content += line("host", name(self.hostName));
    content += line("machine", self.machineId.left(kMaxNameLength));
    content += line("boot", self.bootId.left(kMaxNameLength));
    content += line("session", self.session);
    content += line("since", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1());
    content += line("claim", claim.token);
    return content;
}

// Writes the claim file through a new file renamed into place, so a reader
// sees the old file or the whole new one. False where it cannot be written.
bool writeClaimFile(const HeldClaim &claim)
{
    QByteArray name = QFile::encodeName(claim.claimFilePath) + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray content = claimFileContent(claim);
    bool written = ::fchmod(fd, 0644) == 0;
    for (qsizetype done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? qsizetype(n) : 0;
    }
    written = ::close(fd) == 0 && written;
    if (written && ::rename(name.constData(), QFile::encodeName(claim.claimFilePath).constData()) == 0)
        return true;
    ::unlink(name.constData());
    return false;
}

// Removes the claim file when it is still this claim's.
void removeOwnClaimFile(const HeldClaim &claim)
{
    const std::optional<ProjectClaimHolder> holder = ProjectFileClaim::readClaimFile(claim.claimFilePath);
    if (holder && holder->token == claim.token)
        ::unlink(QFile::encodeName(claim.claimFilePath).constData());
}

// ---- whose a claim is ----

bool namesAnotherComputer(const ProjectClaimHolder &holder)
{
    const ThisProgram &self = thisProgram();
    if (!holder.machineId.isEmpty() && !self.machineId.isEmpty())
        return holder.machineId != self.machineId;
    return !holder.hostName.isEmpty() && holder.hostName != self.hostName;
}

ProjectClaimPlace placeOf(const std::optional<ProjectClaimHolder> &holder)
{
    if (!holder)
        return ProjectClaimPlace::unknown;
    const ThisProgram &self = thisProgram();
    if (namesAnotherComputer(*holder))
        return ProjectClaimPlace::otherComputer;
    if (holder->uid >= 0 && holder->uid != self.uid)
        return ProjectClaimPlace::otherUser;
    if (!holder->session.isEmpty() && holder->session != self.session)
        return ProjectClaimPlace::otherSession;
    return ProjectClaimPlace::thisSession;
}

ProjectClaimDetails detailsOf(const std::optional<ProjectClaimHolder> &holder, const QString &claimFilePath,
                              ProjectClaimRefusal refusal)
{
    ProjectClaimDetails details;
    details.refusal = refusal;
    details.place = placeOf(holder);
    details.claimFileName = cleanName(QFileInfo(claimFilePath).fileName(), 4 * kMaxNameLength);
    if (holder) {
        details.computer = cleanName(holder->hostName);
        details.user = cleanName(holder->userName);
        details.since = holder->since;
    }
    return details;
}

// Whether a process of that number runs on this computer now. A number no
// process can have runs none (a number cut to pid_t could name a group, or
// every process).
bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool namesAnotherBoot(const ProjectClaimHolder &holder)
{
    const ThisProgram &self = thisProgram();
    return !holder.bootId.isEmpty() && !self.bootId.isEmpty() && holder.bootId != self.bootId;
}

// On a file system without locks: whether the claim's program is known to
// be gone. Only a program of this computer can be looked for, and only in
// this boot; a running process of that number may be another program that
// got it since, so it does not prove the claim live either.
bool isProvenGone(const ProjectClaimHolder &holder)
{
    if (namesAnotherComputer(holder))
        return false;
    if (namesAnotherBoot(holder) || holder.pid == thisProgram().pid)
        return true;
    return !processRuns(holder.pid);
}

// Whether the claim file can say who holds the lock seen on the book. A
// program killed in a folder others share leaves its file behind, and the
// next holder, of another user, may not be allowed to replace it (a folder
// whose files only their owners may replace): then the file names the dead
// program, not the holder. It is believed only when the user it names owns
// it and, on this computer, the program it names still runs in the boot it
// names (and is not this one, which would know its own claim). A program of
// another computer cannot be looked for from here: its owner is all there is
// to check.
bool namesLockHolder(const ProjectClaimHolder &holder)
{
    if (holder.uid < 0 || holder.fileOwner != holder.uid)
        return false;
    if (namesAnotherComputer(holder))
        return true;
    if (namesAnotherBoot(holder) || holder.pid == thisProgram().pid)
        return false;
    return processRuns(holder.pid);
}

// What the claim file can say of the program that holds the lock: nothing
// unless it is believed.
std::optional<ProjectClaimHolder> lockHolderOf(const QString &claimFilePath)
{
    std::optional<ProjectClaimHolder> holder = ProjectFileClaim::readClaimFile(claimFilePath);
    if (holder && !namesLockHolder(*holder))
        return std::nullopt;
    return holder;
}

enum class LockAnswer {
    taken,      // this descriptor holds the lock now
    free,       // no program holds it (a probe only)
    held,       // another program holds it
    unsupported // a file system that keeps no locks
};

// A write lock on the claim's one byte, as F_OFD_SETLK and F_OFD_GETLK take it.
struct flock claimByteLock()
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kClaimLockOffset;
    lock.l_len = 1;
    lock.l_pid = 0;
    return lock;
}

LockAnswer lockClaimByte(int fd)
{
    struct flock lock = claimByteLock();
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return LockAnswer::taken;
    if (errno == EAGAIN || errno == EACCES)
        return LockAnswer::held;
    // ENOLCK, EINVAL, EOPNOTSUPP: a file system that keeps no locks.
    return LockAnswer::unsupported;
}

// Whether another program holds the lock, through a descriptor that may only
// read: a write lock cannot be taken through it, but it can be looked for.
LockAnswer probeClaimByte(int fd)
{
    struct flock lock = claimByteLock();
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return LockAnswer::unsupported;
    return lock.l_type == F_UNLCK ? LockAnswer::free : LockAnswer::held;
}

std::optional<ProjectFileClaim::FileKey> keyOfPath(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return ProjectFileClaim::FileKey{quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace

// ---- the refusal ----

ProjectFileClaimedException::ProjectFileClaimedException(ProjectClaimDetails details)
    : StateError(describe(details))
    , _details(std::move(details))
{
}

QString ProjectFileClaimedException::describe(const ProjectClaimDetails &details)
{
    if (details.refusal == ProjectClaimRefusal::unproven)
        return QStringLiteral("This book may be open in Zembra on %1 (claim file %2).")
            .arg(details.computer.isEmpty() ? QStringLiteral("another computer") : details.computer,
                 details.claimFileName);
    switch (details.place) {
    case ProjectClaimPlace::otherComputer:
        return QStringLiteral("This book is open in Zembra on another computer (%1).").arg(details.computer);
    case ProjectClaimPlace::otherUser:
        return QStringLiteral("This book is open in Zembra by another user of this computer (%1).").arg(details.user);
    case ProjectClaimPlace::otherSession:
        return QStringLiteral("This book is open in Zembra in another session of yours on this computer.");
    case ProjectClaimPlace::thisSession:
    case ProjectClaimPlace::unknown: break;
    }
    return QStringLiteral("This book is open in another Zembra.");
}

// ---- the claim ----

QString ProjectFileClaim::lockFilePath(const QString &projectPath)
{
    const QFileInfo book(projectPath);
    return book.absoluteDir().filePath(QStringLiteral(".") + book.fileName() + QStringLiteral(".lock"));
}

std::optional<ProjectClaimHolder> ProjectFileClaim::readClaimFile(const QString &claimFilePath)
{
    // Never follows a link (a link to a device reads for ever) and never
    // waits for a writer (a FIFO): anything but a small regular file is no
    // claim, decided from its kind and size before a byte is read.
    struct stat info
    {
    };
    const std::optional<QByteArray> bytes = readSmallRegularFile(claimFilePath, kMaxClaimFileBytes, &info);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const qint64 owner = qint64(info.st_uid);
    std::optional<ProjectClaimHolder> holder = parseClaim(*bytes, QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime)));
    if (holder)
        holder->fileOwner = owner;
    return holder;
}

ProjectFileClaim ProjectFileClaim::take(const QString &projectPath, UnprovenClaim unproven)
{
    const QString path = canonicalPath(projectPath);
    // Without waiting: a FIFO named like the book must not hold the program,
    // and only a regular file is claimed.
    struct stat info
    {
    };
    int fd = openRegularFile(path, O_RDWR, &info);
    // A book this user may only read is not written through this opening,
    // but it is refused all the same while another program has it.
    const bool readOnly = fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
    if (readOnly)
        fd = openRegularFile(path, O_RDONLY, &info);
    if (fd < 0)
        return {}; // missing, unreadable or no book: the opening fails on its own
    Descriptor book(fd);
    const FileKey key{quint64(info.st_dev), quint64(info.st_ino)};

    ClaimRegistry &claims = registry();
    const std::lock_guard guard(claims.mutex);
    if (auto found = claims.held.find(key); found != claims.held.end()) {
        ++found->second.openings;
        return ProjectFileClaim(key);
    }

    const QString claimFile = lockFilePath(path);
    const LockAnswer answer = readOnly ? probeClaimByte(fd) : lockClaimByte(fd);
    if (answer == LockAnswer::held)
        throw ProjectFileClaimedException(detailsOf(lockHolderOf(claimFile), claimFile, ProjectClaimRefusal::live));
    if (unproven == UnprovenClaim::refuse) {
        // No program of this computer holds the lock. A claim of another
        // computer may still be held there; without locks at all, any
        // claim of a program that may still run may be.
        const std::optional<ProjectClaimHolder> holder = readClaimFile(claimFile);
        const bool mayBeLive = holder
                               && (answer == LockAnswer::unsupported ? !isProvenGone(*holder)
                                                                     : namesAnotherComputer(*holder));
        if (mayBeLive)
            throw ProjectFileClaimedException(detailsOf(holder, claimFile, ProjectClaimRefusal::unproven));
    }
    if (readOnly)
        return {}; // nothing is written through it: nothing to claim

    HeldClaim held;
    held.locked = answer == LockAnswer::taken;
    held.claimFilePath = claimFile;
    held.token = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    held.openings = 1;
    // A folder where no claim file can be written still has its book
    // guarded by the lock.
    writeClaimFile(held);
    held.descriptor = book.release();
    claims.held.emplace(key, std::move(held));
    return ProjectFileClaim(key);
}

bool ProjectFileClaim::isOn(const QString &projectPath) const
{
    return _key && keyOfPath(projectPath) == _key;
}

void ProjectFileClaim::followRename(const QString &newPath)
{
    try {
        if (!_key)
            return;
        ClaimRegistry &claims = registry();
        const std::lock_guard guard(claims.mutex);
        const auto found = claims.held.find(*_key);
        if (found == claims.held.end())
            return;
        HeldClaim &held = found->second;
        const QString moved = lockFilePath(canonicalPath(newPath));
        if (moved == held.claimFilePath)
            return;
        const QString old = std::exchange(held.claimFilePath, moved);
        const std::optional<ProjectClaimHolder> holder = readClaimFile(old);
        const bool ours = holder && holder->token == held.token;
        if (ours && ::rename(QFile::encodeName(old).constData(), QFile::encodeName(moved).constData()) == 0)
            return;
        writeClaimFile(held);
        if (ours)
            ::unlink(QFile::encodeName(old).constData());
    } catch (...) {
        // The claim file only tells whose the claim is; the lock still holds.
    }
}

ProjectFileClaim::ProjectFileClaim(ProjectFileClaim &&other) noexcept
    : _key(std::exchange(other._key, std::nullopt))
{
}

ProjectFileClaim &ProjectFileClaim::operator=(ProjectFileClaim &&other) noexcept
{
    if (this != &other) {
        release();
        _key = std::exchange(other._key, std::nullopt);
    }
    return *this;
}

ProjectFileClaim::~ProjectFileClaim()
{
    release();
}

void ProjectFileClaim::release()
{
    if (!_key)
        return;
    const FileKey key = *std::exchange(_key, std::nullopt);
    ClaimRegistry &claims = registry();
    const std::lock_guard guard(claims.mutex);
    const auto found = claims.held.find(key);
    if (found == claims.held.end() || --found->second.openings > 0)
        return;
    // The claim file goes first: once the lock is let go another program
    // may write its own.
    removeOwnClaimFile(found->second);
    ::close(found->second.descriptor);
    claims.held.erase(found);
}

} // namespace zembra
