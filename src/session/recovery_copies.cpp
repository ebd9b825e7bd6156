#include "session/recovery_copies.h"

#include "data/library/database_location.h"
#include "data/util/owned_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra::recovery_copies {

namespace {

// The copies the next start is to name, one path a line.
const QString kNoteName = QStringLiteral(".to-announce");
// A note is ours: anything longer is not read.
constexpr qint64 kLongestNote = 64 * 1024;
// Shared by every program writing a copy, taken alone by one clearing what
// was left unfinished.
const QString kWritingLockName = QStringLiteral(".writing.lock");
// A writer waits at most this many tries of kLockTryMs for a start's clearing.
constexpr int kLockTries = 50;
constexpr unsigned long kLockTryMs = 10;

// The lock file, opened (and made when missing); -1 when it cannot be.
int openWritingLock(const QString &dataFolder)
{
    const QString where = folder(dataFolder);
    // The first to make the folder may be a writer taking this lock.
    makePrivateFolder(where);
    return openRegularFile(QDir(where).filePath(kWritingLockName), O_RDWR | O_CREAT);
}

} // namespace

QString folder(const QString &dataFolder)
{
    const QString base = dataFolder.isEmpty() ? databaseFolder() : dataFolder;
    return QDir(base).filePath(QStringLiteral("Recovered"));
}

QString newCopyPath(const QString &dataFolder, const QString &bookPath)
{
    const QString where = folder(dataFolder);
    // The copies hold whole books: the folder is this user's alone.
    makePrivateFolder(where);
    const QString stem = QFileInfo(bookPath).completeBaseName() + QStringLiteral(" (recovered ")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = QDir(where).filePath(stem + QStringLiteral(").zembra"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QDir(where).filePath(stem + QStringLiteral(" ") + QString::number(n) + QStringLiteral(").zembra"));
    return path;
}

void remember(const QString &dataFolder, const QString &copyPath)
{
    const QString where = folder(dataFolder);
    makePrivateFolder(where);
    const int note = openRegularFile(QDir(where).filePath(kNoteName), O_WRONLY | O_APPEND | O_CREAT);
    if (note < 0)
        return;
    const QByteArray line = QFile::encodeName(copyPath) + '\n';
    for (qsizetype written = 0; written < line.size();) {
        const ssize_t put = ::write(note, line.constData() + written, size_t(line.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        written += qsizetype(put);
    }
    ::close(note);
}

QStringList takeRemembered(const QString &dataFolder)
{
    const QString notePath = QDir(folder(dataFolder)).filePath(kNoteName);
    const QFileInfo note(notePath);
    if (!note.exists() && !note.isSymLink())
        return {};
    QStringList copies;
    // Our own few lines: anything else there (longer, a link, a FIFO) names
    // no copy.
    for (const QByteArray &line : readSmallRegularFile(notePath, kLongestNote).value_or(QByteArray()).split('\n')) {
        const QString path = QFile::decodeName(line.trimmed());
        if (!path.isEmpty() && QFileInfo(path).isFile())
            copies << path;
    }
    QFile::remove(notePath);
    return copies;
}

CopyInProgress::CopyInProgress(const QString &dataFolder)
    : _descriptor(openWritingLock(dataFolder))
{
    if (_descriptor < 0)
        return;
    // A clearing holds the lock only while it removes a few files.
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (::flock(_descriptor, LOCK_SH | LOCK_NB) == 0)
            return;
        QThread::msleep(kLockTryMs);
    }
}

CopyInProgress::~CopyInProgress()
{
    if (_descriptor >= 0)
        ::close(_descriptor);
}

QStringList removeUnfinished(const QString &dataFolder)
{
    const QString where = folder(dataFolder);
    if (!QFileInfo(where).isDir())
        return {};
    const int lock = openWritingLock(dataFolder);
    if (lock < 0)
        return {};
    QStringList removed;
    // Taken only when no program writes a copy now: its files are left to
    // it, and the next start clears what it may leave.
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        QDirIterator it(where, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isUnfinishedCopyName(it.fileName()) && QFile::remove(path))
                removed << path;
        }
    }
    ::close(lock);
    return removed;
}

} // namespace zembra::recovery_copies
