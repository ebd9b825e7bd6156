#include "features/ai/ai_dialog_prompts.h"

#include "features/ai/ai_article_generation_dialog.h"
#include "features/ai/ai_branch_translation_dialog.h"
#include "features/ai/ai_clipboard_export_dialog.h"
#include "features/ai/ai_clipboard_import_dialog.h"
#include "features/ai/ai_revision_comparison_screen.h"
#include "features/ai/ai_revision_dialog.h"
#include "features/ai/ai_settings_dialog.h"
#include "features/ai/ai_task_progress_dialog.h"
#include "features/ai/copy_branch_dialog.h"
#include "jobs/background_jobs.h"

namespace zembra {

AiDialogPrompts::AiDialogPrompts(QWidget *window, BackgroundJobs *jobs)
    : _window(window)
    , _jobs(jobs)
{
}

QCoro::Task<> AiDialogPrompts::editSettings(AiSettingsStore &store)
{
    if (!_window)
        co_return;
    AiSettingsDialog dialog(store, _window);
    dialog.exec();
}

QCoro::Task<std::optional<AiRevisionRequest>> AiDialogPrompts::askRevision(int chapterWords, AiSettings settings,
                                                                           int selectionWords)
{
    if (!_window)
        co_return std::nullopt;
    AiRevisionDialog dialog(chapterWords, settings, selectionWords, _window);
    dialog.exec();
    co_return dialog.request();
}

QCoro::Task<std::optional<QString>> AiDialogPrompts::runRevision(Task<QString> task)
{
    if (!_window)
        co_return std::nullopt;
    co_return co_await showAiTaskProgressDialog<QString>(_window, QStringLiteral("Creating AI revision"),
                                                         std::move(task));
}

QCoro::Task<bool> AiDialogPrompts::compareRevision(QString chapterText, QString revisedText, double textScale)
{
    if (!_window)
        co_return false;
    co_return showAiRevisionComparison(_window, chapterText, revisedText, textScale, _jobs.data());
}

QCoro::Task<std::optional<AiArticleGenerationRequest>> AiDialogPrompts::askArticle(AiSettings settings,
                                                                                 QString languageCode)
{
    if (!_window)
        co_return std::nullopt;
    AiArticleGenerationDialog dialog(settings, languageCode, _window);
    dialog.exec();
    co_return dialog.request();
}

QCoro::Task<std::optional<AiBranchTranslationRequest>>
AiDialogPrompts::askTranslation(AiSettings settings, QString languageCode, QString branchTitle)
{
    if (!_window)
        co_return std::nullopt;
    AiBranchTranslationDialog dialog(settings, languageCode, branchTitle, _window);
    dialog.exec();
    co_return dialog.request();
}

QCoro::Task<std::optional<QString>> AiDialogPrompts::askCopyTitle(QString title)
{
    if (!_window)
        co_return std::nullopt;
    CopyBranchDialog dialog(title, _window);
    dialog.exec();
    co_return dialog.title();
}

QCoro::Task<std::optional<StructureBranch>> AiDialogPrompts::runBranchTask(QString title, Task<StructureBranch> task)
{
    if (!_window)
        co_return std::nullopt;
    co_return co_await showAiTaskProgressDialog<StructureBranch>(_window, title, std::move(task));
}

QCoro::Task<std::optional<AiClipboardExportRequest>> AiDialogPrompts::askClipboardExport(bool canIncludeChildren)
{
    if (!_window)
        co_return std::nullopt;
    AiClipboardExportDialog dialog(canIncludeChildren, _window);
    dialog.exec();
    co_return dialog.request();
}

QCoro::Task<std::optional<QString>> AiDialogPrompts::askClipboardImport(QString initialText)
{
    if (!_window)
        co_return std::nullopt;
    AiClipboardImportDialog dialog(initialText, _window);
    dialog.exec();
    co_return dialog.answer();
}

} // namespace zembra
