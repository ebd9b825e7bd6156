/*
 * Puts each AI question on screen as a modal dialog and turns its outcome into the coroutine's
 * result. Plain questions go through ask(), which builds the dialog, blocks in its event loop and
 * copies the answer out; long tasks await a progress dialog instead. Every path first checks the
 * window, which may have been destroyed since construction, and without one answers none, false or
 * nothing.
 */
#include "features/ai/ai_dialog_prompts.h"

#include "features/ai/ai_article_generation_dialog.h"
#include "features/ai/ai_branch_translation_dialog.h"
#include "features/ai/ai_clipboard_export_dialog.h"
#include "features/ai/ai_clipboard_import_dialog.h"
#include "features/ai/ai_revision_comparison_screen.h"
#include "features/ai/ai_revision_dialog.h"
#include "ui_kit/ai_settings_dialog.h"
#include "ui_kit/ai_task_progress_dialog.h"
#include "ui_kit/dialog_input_keeper.h"
#include "features/ai/copy_branch_dialog.h"
#include "jobs/background_jobs.h"

namespace zembra {

namespace {

// Shows the dialog over the window until it closes and answers what it
// holds then; none without a window.
template<typename Dialog, typename Answer, typename... Args>
std::remove_cvref_t<Answer> ask(QWidget *window, Answer (Dialog::*answer)() const, Args &&...args)
{
    // The null optional converts to the result type, so the getter passed in has to return an
    // optional.
    if (!window)
        return std::nullopt;
    // The window goes last, after the question's own arguments: each dialog's constructor takes
    // its parent in that place.
    Dialog dialog(std::forward<Args>(args)..., window);
    dialog.exec();
    // The getter may return a reference into the dialog, which dies at this return. The result
    // type has its reference and const stripped, so the optional is copied out first.
    return (dialog.*answer)();
}

} // namespace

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
    // ask() takes a raw pointer, and a destroyed window arrives there as null. Nothing is awaited
    // here: exec() runs its own event loop until the dialog closes.
    co_return ask(_window.data(), &AiRevisionDialog::request, chapterWords, settings, selectionWords);
}

QCoro::Task<std::optional<QString>> AiDialogPrompts::runRevision(Task<QString> task)
{
    // Without a window the task is dropped unstarted, so no request is made.
    if (!_window)
        co_return std::nullopt;
    const QString title = QStringLiteral("Creating AI revision");
    // After this await only the local answer is touched, no member of this object.
    std::optional<QString> answer = co_await showAiTaskProgressDialog<QString>(_window, title, std::move(task));
    co_return answer;
}

QCoro::Task<bool> AiDialogPrompts::compareRevision(QString chapterText, QString revisedText, double textScale)
{
    if (!_window)
        co_return false;
    // A null job runner is accepted: the screen then compares the texts on the calling thread.
    co_return showAiRevisionComparison(_window, chapterText, revisedText, textScale, _jobs.data());
}

QCoro::Task<std::optional<AiArticleGenerationRequest>> AiDialogPrompts::askArticle(AiSettings settings,
                                                                                 QString languageCode)
{
    co_return ask(_window.data(), &AiArticleGenerationDialog::request, settings, languageCode);
}

QCoro::Task<std::optional<AiBranchTranslationRequest>>
AiDialogPrompts::askTranslation(AiSettings settings, QString languageCode, QString branchTitle)
{
    co_return ask(_window.data(), &AiBranchTranslationDialog::request, settings, languageCode, branchTitle);
}

QCoro::Task<std::optional<QString>> AiDialogPrompts::askCopyTitle(QString title)
{
    if (!_window)
        co_return std::nullopt;
    CopyBranchDialog dialog(title, _window);
    execKeepingInput(dialog, nullptr, [&dialog]() { dialog.create(); });
    // Read after the dialog has closed, while it is still alive in this frame.
    co_return dialog.title();
}

QCoro::Task<std::optional<StructureBranch>> AiDialogPrompts::runBranchTask(QString title, Task<StructureBranch> task)
{
    if (!_window)
        co_return std::nullopt;
    std::optional<StructureBranch> branch =
        co_await showAiTaskProgressDialog<StructureBranch>(_window, title, std::move(task));
    co_return branch;
}

QCoro::Task<std::optional<AiClipboardExportRequest>> AiDialogPrompts::askClipboardExport(bool canIncludeChildren)
{
    co_return ask(_window.data(), &AiClipboardExportDialog::request, canIncludeChildren);
}

QCoro::Task<std::optional<QString>> AiDialogPrompts::askClipboardImport(QString initialText)
{
    co_return ask(_window.data(), &AiClipboardImportDialog::answer, initialText);
}

} // namespace zembra
