/*
 * Asks the user the questions of the workspace commands by running modal Qt dialogs and handing
 * back what was chosen. The methods are coroutines only to fit the interface: none of them waits
 * with co_await, and exec() runs its own event loop, so the task is already finished when the
 * caller receives it. An empty optional is how a question without an answer is reported.
 */
#include "features/workspace/workspace_widget_dialogs.h"

#include "data/store/repositories/project_manuscript_repository.h"
#include "features/editor/full_book_preview_screen.h"
#include "features/editor/manuscript_check_dialog.h"
#include "features/publishing/manuscript_export_template_dialog.h"
#include "features/workspace/demo_book_picker_dialog.h"
#include "features/workspace/manuscript_import_target_dialog.h"
#include "features/workspace/project_backup_manager_dialog.h"
#include "features/workspace/project_trash_dialog.h"
#include "features/workspace/text_question_dialog.h"
#include "ui_kit/workspace_prompts.h"
#include "ui_kit/dialog_input_keeper.h"
#include "ui_kit/full_window_page.h"

namespace zembra {

WorkspaceWidgetDialogs::WorkspaceWidgetDialogs(QWidget *window, WorkspacePrompts &prompts)
    : _window(window)
    , _prompts(prompts)
{
}

QCoro::Task<std::optional<ManuscriptCheckResult>> WorkspaceWidgetDialogs::reviewManuscript(ManuscriptCheckReport report,
                                                                                          bool beforeExport)
{
    // With no window on screen there is nothing to review on.
    if (!_window)
        co_return std::nullopt;
    // The report is moved into the dialog, which lives on the stack and is gone once the result
    // has been copied out.
    ManuscriptCheckDialog dialog(std::move(report), beforeExport, _window);
    fillWindow(dialog, _window);
    if (dialog.exec() != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog.result();
}

QCoro::Task<std::optional<ManuscriptTemplate>> WorkspaceWidgetDialogs::chooseExportTemplate(ManuscriptExportFormat format)
{
    co_return showManuscriptExportTemplateDialog(_window, format);
}

QCoro::Task<std::optional<QString>> WorkspaceWidgetDialogs::askText(UiText title, UiText label, QString initialText,
                                                                    UiText actionLabel, QString actionIcon)
{
    TextQuestionDialog dialog(title, label, initialText, actionLabel, actionIcon, _window);
    // The callback accepts the dialog, so when the helper runs it, exec ends as Accepted and the
    // typed text is returned instead of nullopt.
    if (execKeepingInput(dialog, nullptr, [&dialog]() { dialog.accept(); }) != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog.text();
}

QCoro::Task<std::optional<BundledDemo>> WorkspaceWidgetDialogs::chooseDemoBook(std::vector<BundledDemoEntry> entries)
{
    DemoBookPickerDialog dialog(std::move(entries), _window);
    // The code that exec returns is not needed: chosen() already tells a picked book from none.
    dialog.exec();
    co_return dialog.chosen();
}

QCoro::Task<std::optional<ManuscriptImportTarget>> WorkspaceWidgetDialogs::chooseImportTarget(bool projectOpen)
{
    ManuscriptImportTargetDialog dialog(projectOpen, _window);
    dialog.exec();
    co_return dialog.chosen();
}

QCoro::Task<std::optional<bool>> WorkspaceWidgetDialogs::showTrash(std::shared_ptr<ProjectTrashRepository> database,
                                                                   BeforeDelete beforeDelete,
                                                                   TrashChanged changed)
{
    ProjectTrashDialog dialog(std::move(database), std::move(beforeDelete), _prompts, _window);
    // Connected before exec, which blocks until the dialog closes, so that changes made while it
    // is open are reported. The dialog is also the context object, which ends the connection
    // together with it. An empty callback is left out because it could not be called.
    if (changed)
        QObject::connect(&dialog, &ProjectTrashDialog::nodesChanged, &dialog, std::move(changed));
    dialog.exec();
    co_return dialog.answer();
}

QCoro::Task<std::optional<bool>> WorkspaceWidgetDialogs::showBackupManager(std::shared_ptr<ProjectFileRepository> database,
                                                                           ProjectBackupService &backups)
{
    ProjectBackupManagerDialog dialog(std::move(database), backups, _prompts, _window);
    dialog.exec();
    co_return dialog.answer();
}

QCoro::Task<> WorkspaceWidgetDialogs::showPreview(std::shared_ptr<ProjectManuscriptRepository> database,
                                                  std::optional<qint64> rootNodeId, std::function<bool()> isCurrent)
{
    // The screen gets the file path, not the repository, so database must not be null. The shared
    // pointer stays in the coroutine's frame and keeps the repository alive until the screen has
    // closed.
    FullBookPreviewScreen screen(database->path(), rootNodeId, &ManuscriptExportService::loadResourceAsset, _window);
    // Has to be set before exec, since nothing after that call runs while the preview is open.
    screen.setIsCurrent(std::move(isCurrent));
    fillWindow(screen, _window);
    screen.exec();
    // This statement is what makes the function a coroutine; without it there would be no task to
    // return.
    co_return;
}

} // namespace zembra
