#pragma once

#include "data/store/repositories/project_file_repository.h"
#include "data/util/errors.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QFileInfo;

namespace zembra {

// The folder "backups" beside the book is not a folder of this user or of
// the book's owner: a link (never followed), a file, or another user's
// folder. No backup is written there, none is listed from it and none is
// restored from it.
class BackupFolderRefusedException : public StateError
{
public:
    explicit BackupFolderRefusedException(const QString &folder);
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};

// One backup file of a project.
struct ProjectBackup
{
    QString path;
    // The time in the file name, else the file's modification time.
    qint64 createdAt = 0;
    // The reason word of the file name, or "legacy".
    QString reason;
    qint64 sizeBytes = 0;

    bool operator==(const ProjectBackup &) const = default;
};

// Backups of a project live in the folder "backups" beside the project file,
// one complete project file each, named
//   <base name>__<milliseconds since the epoch>__<reason>.zembra
// The service makes them from the open project, checks them, keeps the newest
// maxBackups and restores one over the project with a safety backup first.
class ProjectBackupService
{
public:
    static constexpr int maxBackups = 20;

    // Makes a consistent copy of the open project and checks it; prunes the
    // project's backups to maxBackups afterwards unless told not to.
    ProjectBackup createBackup(ProjectFileRepository &database, const QString &reason, bool pruneOldBackups = true) const;
    // The project's own backups, newest first. Backups of another project
    // sharing the folder are never listed.
    std::vector<ProjectBackup> listBackups(const QString &projectPath) const;
    // True when the file exists, is not empty, opens as a project and passes
    // the integrity check. An older backup is upgraded in place to check it.
    bool checkBackupIntegrity(const QString &backupPath) const;
    // Replaces the project file with the backup and answers the safety backup
    // taken just before; when anything fails the safety backup is put back.
    ProjectBackup restoreBackup(const QString &backupPath, ProjectFileRepository &database) const;

    static QString _backupDirectory(const QString &projectPath);
    // Whether the project's backups folder may be used: it is there and is
    // a real folder of this user or of the book's owner.
    static bool _backupDirectoryUsable(const QString &projectPath);
    // The reason as it appears in a file name: lower case letters, digits,
    // underscores and hyphens, never empty.
    static QString _safeReason(const QString &reason);
    // The file name without its last extension (".zembra").
    static QString _baseName(const QString &projectPath);
    // Deletes the project's backups beyond the newest maxBackups; answers
    // false when a file could not be deleted.
    bool _prune(const QString &projectPath) const;
    // Prunes, ignoring files that cannot be deleted, and removes what a crash
    // left of an unfinished backup or restore long ago.
    void _pruneBestEffort(const QString &projectPath) const;

    // What a file name in the backups folder says about the backup, when the
    // file is one of the project's (the project's base name before the first
    // separator); none for anything else.
    struct NameInfo
    {
        std::optional<qint64> createdAt;
        QString reason;
        // Only names of the form this program writes are ever pruned; older
        // or foreign-looking forms are listed but left alone.
        bool prunable = false;
    };
    static std::optional<NameInfo> _parseBackupName(const QString &fileName, const QString &baseName);

    // Time used for new backup names; the system clock unless replaced.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Test hook: runs during a restore after the copy was written beside the
    // project file and before it replaces it; receives the copy's path.
    void setRestoreHookForTesting(std::function<void(const QString &)> hook) { m_restoreHook = std::move(hook); }

private:
    qint64 now() const;
    static ProjectBackup _toBackup(const QFileInfo &file, const NameInfo &name);
    // Makes the backups folder, private to this user, when it is not there;
    // throws BackupFolderRefusedException when what is there may not be used.
    static void prepareBackupDirectory(const QString &projectPath);
    void replaceProjectFile(const QString &source, const QString &target, bool runHook) const;
    struct ListedBackup;
    std::vector<ListedBackup> listWithNames(const QString &projectPath) const;

    std::function<qint64()> m_clock;
    std::function<void(const QString &)> m_restoreHook;
};

} // namespace zembra
