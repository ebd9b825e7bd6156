#pragma once

#include "data/library/project_backup_service.h"
#include "l10n/ui_text.h"
#include "ui_kit/list_dialog_frame.h"

#include <QDialog>
#include <QHash>
#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class LocalizedButton;
class ProjectFileRepository;
class WorkspacePrompts;

// "Backup history": the open project's backups with their time, reason, size
// and integrity, a manual backup, and the restore of one backup over the
// project file. Answers true after a restore, false when closed with Close,
// nothing when dismissed.
class ProjectBackupManagerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 620;
    static constexpr int contentHeight = 420;

    ProjectBackupManagerDialog(std::shared_ptr<ProjectFileRepository> database, ProjectBackupService &backups,
                               WorkspacePrompts &prompts, QWidget *parent = nullptr);

    // "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB"; a point in every language.
    static QString formatFileSize(qint64 bytes);
    // Why a backup was made ("manual"), as the history names it; a reason
    // it does not know is shown as written, with spaces for underscores.
    static UiText backupReasonLabel(const QString &reason);

    const std::vector<ProjectBackup> &backups() const { return _backups; }
    const QHash<QString, bool> &integrity() const { return _integrity; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    std::optional<bool> answer() const { return _answer; }

    void reload();
    void createBackup();
    QCoro::Task<> restore(ProjectBackup backup);

private:
    void redraw();

    std::shared_ptr<ProjectFileRepository> _database;
    ProjectBackupService &_service;
    WorkspacePrompts &_prompts;
    std::vector<ProjectBackup> _backups;
    QHash<QString, bool> _integrity;
    bool _loading = true;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<bool> _answer;

    ListDialogFrame _frame;
    LocalizedButton *_close;
    LocalizedButton *_create;
};

} // namespace zembra
