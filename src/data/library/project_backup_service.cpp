#include "data/library/project_backup_service.h"

#include "data/util/canonical_path.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/util/owned_files.h"
#include "data/store/project_database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zembra {

namespace {

const QString kExtension = QStringLiteral(".zembra");
const QString kSeparator = QStringLiteral("__");
// A backup is written under its name with this suffix and renamed once sound.
const QString kPartialSuffix = QStringLiteral(".partial");
// The rollback journal SQLite writes beside a database file.
const QString kJournalSuffix = QStringLiteral("-journal");
// The range of a date-time: 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochMilliseconds = 8'640'000'000'000'000LL;

// A name is taken by a file, a folder or a link, even a dangling one (SQLite
// would write through a dangling link to wherever it points).
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<qint64> parseTime(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value > kMaxEpochMilliseconds)
        return std::nullopt;
    return value;
}

// Makes a rename inside folder survive a power loss.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A crash can leave a backup still being written or a restore copy that was
// never renamed over the project. Both are removed once nothing has touched
// them for an hour, so a file that another running copy of the program is
// writing right now is left alone.
constexpr qint64 kStaleAfterMilliseconds = 60 * 60 * 1000;

void removeStaleFiles(const QString &folder, const QString &prefix, const QString &suffix)
{
    const qint64 cutoff = QDateTime::currentMSecsSinceEpoch() - kStaleAfterMilliseconds;
    const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(prefix) && name.endsWith(suffix) && entry.lastModified().toMSecsSinceEpoch() < cutoff)
            QFile::remove(entry.absoluteFilePath());
    }
}

QString restoreCopyPrefix(const QString &projectFileName)
{
    return QStringLiteral(".") + projectFileName + QStringLiteral(".restore-");
}

[[noreturn]] void copyFailed()
{
    throw StateError(QStringLiteral("Backup could not be copied over the project file."));
}

// What lies at the backups folder's name, its link not followed.
enum class FolderState { missing, usable, refused };

FolderState backupFolderState(const QString &folder, const QString &projectPath)
{
    struct stat there = {};
    if (::lstat(QFile::encodeName(folder).constData(), &there) != 0)
        return errno == ENOENT ? FolderState::missing : FolderState::refused;
    if (!S_ISDIR(there.st_mode))
        return FolderState::refused;
    if (there.st_uid == ::geteuid())
        return FolderState::usable;
    // The book's owner may keep its backups in a folder of its own.
    struct stat project = {};
    const bool ownersFolder = ::stat(QFile::encodeName(projectPath).constData(), &project) == 0
                              && project.st_uid == there.st_uid;
    return ownersFolder ? FolderState::usable : FolderState::refused;
}

} // namespace

BackupFolderRefusedException::BackupFolderRefusedException(const QString &folder)
    : StateError(QStringLiteral("The backups folder {folder} is a link, a file or another user's folder: Zembra "
                                "writes no backup there. Move it away, and Zembra makes a folder of its own.")
                     .replace(QStringLiteral("{folder}"), folder))
    , m_folder(folder)
{
}

struct ProjectBackupService::ListedBackup
{
    ProjectBackup backup;
    bool prunable = false;
};

qint64 ProjectBackupService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

QString ProjectBackupService::_backupDirectory(const QString &projectPath)
{
    return QDir(QFileInfo(projectPath).absolutePath()).filePath(QStringLiteral("backups"));
}

bool ProjectBackupService::_backupDirectoryUsable(const QString &projectPath)
{
    return backupFolderState(_backupDirectory(projectPath), projectPath) == FolderState::usable;
}

void ProjectBackupService::prepareBackupDirectory(const QString &projectPath)
{
    const QString folder = _backupDirectory(projectPath);
    FolderState state = backupFolderState(folder, projectPath);
    // Made private to this user; a name another user took meanwhile is
    // looked at again.
    if (state == FolderState::missing && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0
        && errno != EEXIST)
        throw StateError(QStringLiteral("The backups folder could not be made: ")
                         + QString::fromLocal8Bit(std::strerror(errno)));
    if (state == FolderState::missing)
        state = backupFolderState(folder, projectPath);
    if (state != FolderState::usable)
        throw BackupFolderRefusedException(folder);
}

QString ProjectBackupService::_baseName(const QString &projectPath)
{
    const QString name = QFileInfo(projectPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString ProjectBackupService::_safeReason(const QString &reason)
{
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9_-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString safe = ecma::trim(reason).toLower();
    safe.replace(outside, QStringLiteral("_"));
    safe.replace(underscores, QStringLiteral("_"));
    if (safe.startsWith(QLatin1Char('_')))
        safe.remove(0, 1);
    if (safe.endsWith(QLatin1Char('_')))
        safe.chop(1);
    return safe.isEmpty() ? QStringLiteral("backup") : safe;
}

std::optional<ProjectBackupService::NameInfo> ProjectBackupService::_parseBackupName(const QString &fileName,
                                                                                    const QString &baseName)
{
    if (!fileName.endsWith(kExtension))
        return std::nullopt;
    const QString stem = fileName.chopped(kExtension.size());

    const QString systemPrefix = baseName + kSeparator;
    if (stem.startsWith(systemPrefix)) {
        // <base>__<time>[__<reason>]: the time must be a decimal number, and a
        // reason never holds the separator (safe reasons cannot), so the
        // backups of a project named "<base>__<digits>" are not taken for
        // this project's.
        const QStringView rest = QStringView(stem).mid(systemPrefix.size());
        const qsizetype separator = rest.indexOf(kSeparator);
        const QStringView timeText = separator < 0 ? rest : rest.left(separator);
        const auto time = parseTime(timeText);
        if (!time)
            return std::nullopt;
        NameInfo info;
        info.createdAt = time;
        if (separator < 0) {
            info.reason = QStringLiteral("legacy");
            return info;
        }
        const QString reason = rest.mid(separator + kSeparator.size()).toString();
        if (reason.isEmpty() || reason.contains(kSeparator))
            return std::nullopt;
        info.reason = reason;
        info.prunable = _safeReason(reason) == reason;
        return info;
    }

    // The earlier form: <base>_<word>, without the separator. Such a name
    // cannot be told apart from a file of a project whose name continues
    // after an underscore, so it is listed but never deleted.
    const QString legacyPrefix = baseName + QLatin1Char('_');
    if (stem.startsWith(legacyPrefix) && stem.size() > legacyPrefix.size() && !stem.contains(kSeparator)) {
        NameInfo info;
        info.reason = QStringLiteral("legacy");
        return info;
    }
    return std::nullopt;
}

ProjectBackup ProjectBackupService::_toBackup(const QFileInfo &file, const NameInfo &name)
{
    ProjectBackup backup;
    backup.path = file.absoluteFilePath();
    backup.createdAt = name.createdAt ? *name.createdAt : file.lastModified().toMSecsSinceEpoch();
    backup.reason = name.reason;
    backup.sizeBytes = file.size();
    return backup;
}

std::vector<ProjectBackupService::ListedBackup> ProjectBackupService::listWithNames(const QString &projectPath) const
{
    std::vector<ListedBackup> listed;
    // A link or another user's folder is never listed, so nothing in it is
    // pruned or restored.
    if (!_backupDirectoryUsable(projectPath))
        return listed;
    const QDir folder(_backupDirectory(projectPath));
    const QString baseName = _baseName(projectPath);
    // Regular files directly in the folder; folders, links and special files
    // are skipped.
    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (const auto name = _parseBackupName(entry.fileName(), baseName))
            listed.push_back({_toBackup(entry, *name), name->prunable});
    }
    std::stable_sort(listed.begin(), listed.end(), [](const ListedBackup &a, const ListedBackup &b) {
        if (a.backup.createdAt != b.backup.createdAt)
            return a.backup.createdAt > b.backup.createdAt;
        return a.backup.path > b.backup.path;
    });
    return listed;
}

std::vector<ProjectBackup> ProjectBackupService::listBackups(const QString &projectPath) const
{
    std::vector<ProjectBackup> backups;
    for (auto &entry : listWithNames(projectPath))
        backups.push_back(std::move(entry.backup));
    return backups;
}

bool ProjectBackupService::_prune(const QString &projectPath) const
{
    // Keeps the newest maxBackups of the backups this program named; backups
    // in an earlier or unknown form are never deleted and do not count.
    bool allDeleted = true;
    int kept = 0;
    for (const auto &entry : listWithNames(projectPath)) {
        if (!entry.prunable)
            continue;
        if (kept < maxBackups) {
            ++kept;
            continue;
        }
        if (QFileInfo::exists(entry.backup.path) && !QFile::remove(entry.backup.path))
            allDeleted = false;
    }
    return allDeleted;
}

void ProjectBackupService::_pruneBestEffort(const QString &projectPath) const
{
    (void)_prune(projectPath);
    // Restore copies are written beside the file the project path resolves to.
    const QFileInfo project(canonicalPath(projectPath));
    const QString folder = _backupDirectory(projectPath);
    const QString prefix = _baseName(projectPath) + kSeparator;
    if (_backupDirectoryUsable(projectPath)) {
        removeStaleFiles(folder, prefix, kExtension + kPartialSuffix);
        removeStaleFiles(folder, prefix, kExtension + kPartialSuffix + kJournalSuffix);
    }
    removeStaleFiles(project.absolutePath(), restoreCopyPrefix(project.fileName()), QString());
}

bool ProjectBackupService::checkBackupIntegrity(const QString &backupPath) const
{
    const QFileInfo info(backupPath);
    // Checked before opening: SQLite would create a missing file, and an
    // empty one would receive a fresh schema.
    if (!info.isFile() || info.size() == 0)
        return false;
    ProjectDatabase database(backupPath);
    bool sound = false;
    try {
        sound = database.checkIntegrity();
    } catch (...) {
        sound = false;
    }
    database.close();
    return sound;
}

ProjectBackup ProjectBackupService::createBackup(ProjectFileRepository &database, const QString &reason,
                                                 bool pruneOldBackups) const
{
    const QString projectPath = database.path();
    if (!QFileInfo(projectPath).isFile())
        throw StateError(QStringLiteral("Project file was not found."));

    prepareBackupDirectory(projectPath);
    const QString folder = _backupDirectory(projectPath);

    qint64 time = now();
    const QString safeReason = _safeReason(reason);
    const QString baseName = _baseName(projectPath);
    QString target;
    QString partial;
    // Backups made in the same millisecond get consecutive times.
    while (true) {
        target = QDir(folder).filePath(baseName + kSeparator + QString::number(time) + kSeparator + safeReason
                                       + kExtension);
        partial = target + kPartialSuffix;
        if (!pathTaken(target) && !pathTaken(partial) && !pathTaken(partial + kJournalSuffix))
            break;
        ++time;
    }

    // The copy is written under a name the listing ignores and gets its
    // backup name only once it is whole and sound, so a crash or a full disk
    // never leaves a broken file among the backups.
    // SQLite keeps a rollback journal beside the copy while it writes it; a
    // copy that fails part-way (a full disk) can leave that journal behind.
    const QString partialJournal = partial + kJournalSuffix;
    try {
        database.createSnapshot(partial);
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partialJournal);
        throw;
    }
    const QFileInfo written(partial);
    if (!written.isFile() || written.size() == 0) {
        QFile::remove(partial);
        throw StateError(QStringLiteral("SQLite did not create a valid backup file."));
    }
    if (!checkBackupIntegrity(partial)) {
        QFile::remove(partial);
        throw StateError(QStringLiteral("Backup integrity check failed."));
    }
    if (!QFile::rename(partial, target)) { // refuses to replace an existing file
        QFile::remove(partial);
        throw StateError(QStringLiteral("Backup file could not be saved."));
    }

    if (pruneOldBackups)
        _pruneBestEffort(projectPath);
    NameInfo name;
    name.createdAt = time;
    name.reason = safeReason;
    name.prunable = true;
    return _toBackup(QFileInfo(target), name);
}

void ProjectBackupService::replaceProjectFile(const QString &source, const QString &target, bool runHook) const
{
    // The copy is written beside the project file and renamed over it, so the
    // project file is at every moment either the old file or the new one,
    // whole. It has the project file's permission bits, owner and group from
    // the start.
    const QFileInfo targetInfo(target);
    const QString copy = targetInfo.absolutePath() + QLatin1Char('/') + restoreCopyPrefix(targetInfo.fileName())
                         + QString::number(QRandomGenerator::global()->generate64(), 36);
    const int descriptor = createFileWithPermissions(copy, filePermissions(target).value_or(FilePermissions{}));
    if (descriptor < 0)
        copyFailed();
    QFile output;
    QFile input(source);
    const auto removeCopy = [&] {
        output.close();
        QFile::remove(copy);
    };
    if (!output.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || !input.open(QIODevice::ReadOnly)) {
        if (!output.isOpen())
            ::close(descriptor);
        removeCopy();
        copyFailed();
    }
    QByteArray chunk;
    bool written = true;
    while (written && !input.atEnd()) {
        chunk = input.read(1 << 20);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
            written = false;
        else if (output.write(chunk) != chunk.size())
            written = false;
    }
    if (!written || input.error() != QFileDevice::NoError || !output.flush() || ::fsync(output.handle()) != 0) {
        removeCopy();
        copyFailed();
    }
    output.close();

    if (runHook && m_restoreHook) {
        try {
            m_restoreHook(copy);
        } catch (...) {
            QFile::remove(copy);
            throw;
        }
    }

    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(copy);
        copyFailed();
    }
    syncFolder(targetInfo.absolutePath());
}

ProjectBackup ProjectBackupService::restoreBackup(const QString &backupPath, ProjectFileRepository &database) const
{
    const QString projectPath = database.path();
    // Compared with links resolved, so neither ".." nor a link inside the
    // folder can reach a file elsewhere.
    if (!isInsideFolder(backupPath, _backupDirectory(projectPath)))
        throw ArgumentError(QStringLiteral("Backup must be inside the project backup folder."));
    // Nothing of a folder that is not the user's comes into the book.
    if (!_backupDirectoryUsable(projectPath))
        throw BackupFolderRefusedException(_backupDirectory(projectPath));
    const QString backup = canonicalPath(backupPath);
    const QFileInfo backupInfo(backup);
    if (!backupInfo.isFile())
        throw StateError(QStringLiteral("Backup file was not found."));
    if (!_parseBackupName(backupInfo.fileName(), _baseName(projectPath)))
        throw ArgumentError(QStringLiteral("Backup belongs to another project."));
    if (!checkBackupIntegrity(backup))
        throw StateError(QStringLiteral("Selected backup is damaged."));

    // The safety backup never removes an older backup.
    const ProjectBackup safety = createBackup(database, QStringLiteral("before_restore"), false);
    // The book stays claimed while its file is replaced: no other program
    // can open it in between.
    database.closeConnection();
    // Written where the project file really is, not over a link to it.
    const QString target = canonicalPath(projectPath);
    try {
        replaceProjectFile(backup, target, true);
        // Opens the restored file again, upgrading a backup of an older version.
        if (!database.checkIntegrity())
            throw StateError(QStringLiteral("Restored project failed its integrity check."));
    } catch (...) {
        database.closeConnection();
        try {
            replaceProjectFile(safety.path, target, false);
            (void)database.checkIntegrity();
        } catch (...) {
            // The original failure is the one to report.
        }
        throw;
    }
    _pruneBestEffort(projectPath);
    return safety;
}

} // namespace zembra
