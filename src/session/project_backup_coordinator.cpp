/*
 * A flag turns away a backup asked for while one runs, and the time of the last success decides
 * whether an automatic one is due.
 */
#include "session/project_backup_coordinator.h"

#include <QDateTime>

namespace zembra {

ProjectBackupCoordinator::ProjectBackupCoordinator() = default;

void ProjectBackupCoordinator::setClock(Clock clock)
{
    _clock = std::move(clock);
    _backupService.setClock(_clock);
}

qint64 ProjectBackupCoordinator::now() const
{
    return _clock ? _clock() : QDateTime::currentMSecsSinceEpoch();
}

std::optional<ProjectBackup> ProjectBackupCoordinator::createBackup(ProjectFileRepository &database,
                                                                    const QString &reason,
                                                                    std::optional<qint64> now)
{
    if (_isBackingUp)
        return std::nullopt;
    // Set before the hook runs, so a backup the hook itself asks for gets none.
    _isBackingUp = true;
    try {
        // A copy: the hook may replace itself while it runs.
        if (const auto hook = _backupHook)
            hook();
        ProjectBackup backup = _backupService.createBackup(database, reason);
        _lastBackupAt = now ? *now : this->now();
        _isBackingUp = false;
        return backup;
    } catch (...) {
        _isBackingUp = false;
        throw;
    }
}

std::optional<ProjectBackup> ProjectBackupCoordinator::createAutomaticBackup(ProjectFileRepository &database)
{
    const qint64 t = now();
    // After a backup at 1000000, a call at 1299999 gets none and one at 1300000 passes; with no
    // earlier backup it passes at once.
    if (_lastBackupAt && t - *_lastBackupAt < minimumAutomaticInterval)
        return std::nullopt;
    // Passing t makes the next interval count from before the copy, however long that takes.
    return createBackup(database, automaticReason, t);
}

} // namespace zembra
