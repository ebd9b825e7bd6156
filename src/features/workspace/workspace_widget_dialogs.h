/*
 * Declares the widget side of the workspace's dialog interface, so that commands can ask their
 * questions without knowing the dialog classes. It keeps only the window to show them over and the
 * prompts that the trash and backup dialogs ask through, and no state between calls.
 */
#pragma once

#include "features/workspace/workspace_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

class WorkspacePrompts;

// The real dialogs and pages of the project, export and check commands,
// shown modally over the window.
class WorkspaceWidgetDialogs : public WorkspaceDialogs
{
public:
    WorkspaceWidgetDialogs(QWidget *window, WorkspacePrompts &prompts);

    // Gives nullopt both when the user does not accept the dialog and when the window is gone.
    QCoro::Task<std::optional<ManuscriptCheckResult>> reviewManuscript(ManuscriptCheckReport report,
                                                                      bool beforeExport) override;
    QCoro::Task<std::optional<ManuscriptTemplate>> chooseExportTemplate(ManuscriptExportFormat format) override;
    QCoro::Task<std::optional<QString>> askText(UiText title, UiText label, QString initialText,
                                                UiText actionLabel, QString actionIcon) override;
    QCoro::Task<std::optional<BundledDemo>> chooseDemoBook(std::vector<BundledDemoEntry> entries) override;
    QCoro::Task<std::optional<ManuscriptImportTarget>> chooseImportTarget(bool projectOpen) override;
    QCoro::Task<std::optional<bool>> showTrash(std::shared_ptr<ProjectTrashRepository> database,
                                               BeforeDelete beforeDelete, TrashChanged changed) override;
    // backups comes by reference and must live until the dialog closes, whereas database is shared
    // for that time.
    QCoro::Task<std::optional<bool>> showBackupManager(std::shared_ptr<ProjectFileRepository> database,
                                                       ProjectBackupService &backups) override;
    QCoro::Task<> showPreview(std::shared_ptr<ProjectManuscriptRepository> database, std::optional<qint64> rootNodeId,
                              std::function<bool()> isCurrent) override;

private:
    // Turns null by itself when the window is destroyed, which reviewManuscript checks for.
    QPointer<QWidget> _window;
    WorkspacePrompts &_prompts;
};

} // namespace zembra
