#pragma once

#include "data/library/project_backup_service.h"

#include <QString>
#include <functional>
#include <optional>

namespace zembra {

class ProjectFileRepository;

// Makes the window's backups one at a time through the backup service, which
// keeps the 20 newest, and spaces automatic backups at least
// minimumAutomaticInterval apart. The clock counts every backup made here,
// whatever its reason; putting a project into the session resets it.
class ProjectBackupCoordinator
{
public:
    using Clock = std::function<qint64()>;

    static constexpr qint64 minimumAutomaticInterval = 300 * 1000; // milliseconds
    static inline const QString automaticReason = QStringLiteral("automatic");

    ProjectBackupCoordinator();

    // None, at once and without an error, while another backup is being made.
    // The backup's time is now when given, else the clock's time. An error of
    // the backup service propagates and leaves the clock as it was.
    std::optional<ProjectBackup> createBackup(ProjectFileRepository &database, const QString &reason,
                                              std::optional<qint64> now = std::nullopt);
    // A backup with the reason "automatic", made only when none was made
    // through this coordinator within minimumAutomaticInterval.
    std::optional<ProjectBackup> createAutomaticBackup(ProjectFileRepository &database);

    bool isBackingUp() const { return _isBackingUp; }
    std::optional<qint64> lastBackupAt() const { return _lastBackupAt; }
    void resetClock() { _lastBackupAt.reset(); }

    ProjectBackupService &backupService() { return _backupService; }
    // The time of the interval rule and of the backup names (tests fix it).
    void setClock(Clock clock);
    // Test hook: runs while a backup is being made, before the copy is taken.
    void setBackupHookForTesting(std::function<void()> hook) { _backupHook = std::move(hook); }

private:
    qint64 now() const;

    ProjectBackupService _backupService;
    Clock _clock;
    bool _isBackingUp = false;
    std::optional<qint64> _lastBackupAt;
    std::function<void()> _backupHook;
};

} // namespace zembra
