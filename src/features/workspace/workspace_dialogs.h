#pragma once

#include "data/checks/manuscript_check_report.h"
#include "data/exchange/manuscript_document.h"
#include "data/exchange/manuscript_export_service.h"
#include "features/editor/manuscript_check_result.h"
#include "features/workspace/bundled_assets.h"
#include "l10n/ui_text.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class ProjectBackupService;
class ProjectFileRepository;
class ProjectManuscriptRepository;
class ProjectTrashRepository;

// Where a manuscript picked for import goes.
enum class ManuscriptImportTarget { newProject, currentProjectBranch };

// The dialogs and full-window pages of the project, export and check
// commands. The window shows real ones; tests script the answers. Every
// answer is none when the dialog was dismissed.
class WorkspaceDialogs
{
public:
    // Completes when a backup was made; throws when it was not.
    using BeforeDelete = std::function<QCoro::Task<>()>;
    // Called while the trash is open, each time it restored or deleted a
    // subtree, so the window shows the book's nodes as they now are.
    using TrashChanged = std::function<void()>;

    virtual ~WorkspaceDialogs() = default;

    virtual QCoro::Task<std::optional<ManuscriptCheckResult>> reviewManuscript(ManuscriptCheckReport report,
                                                                              bool beforeExport) = 0;
    virtual QCoro::Task<std::optional<ManuscriptTemplate>> chooseExportTemplate(ManuscriptExportFormat format) = 0;
    // A text question: dialog title, field label, initial text, action label
    // and icon; the entered text, or none.
    virtual QCoro::Task<std::optional<QString>> askText(UiText title, UiText label, QString initialText,
                                                        UiText actionLabel, QString actionIcon) = 0;
    virtual QCoro::Task<std::optional<BundledDemo>> chooseDemoBook(std::vector<BundledDemoEntry> entries) = 0;
    virtual QCoro::Task<std::optional<ManuscriptImportTarget>> chooseImportTarget(bool projectOpen) = 0;
    // True when something was restored or deleted and the dialog was closed
    // with its Close button.
    virtual QCoro::Task<std::optional<bool>> showTrash(std::shared_ptr<ProjectTrashRepository> database,
                                                       BeforeDelete beforeDelete, TrashChanged changed) = 0;
    // True when a backup was restored, false when closed with Close.
    virtual QCoro::Task<std::optional<bool>> showBackupManager(std::shared_ptr<ProjectFileRepository> database,
                                                               ProjectBackupService &backups) = 0;
    // The full-book preview (or one item's) until the user leaves it. A build
    // that finishes once isCurrent answers false (another project or item is
    // shown) is dropped and the preview closes.
    virtual QCoro::Task<> showPreview(std::shared_ptr<ProjectManuscriptRepository> database, std::optional<qint64> rootNodeId,
                                      std::function<bool()> isCurrent) = 0;
};

} // namespace zembra
