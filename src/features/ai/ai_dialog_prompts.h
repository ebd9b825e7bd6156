/*
 * Implements the AiPrompts questions for a real window. The object owns neither the window nor the
 * job runner: it watches both through pointers that turn null on destruction, so it may outlive
 * either of them.
 */
#pragma once

#include "features/ai/ai_prompts.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

class BackgroundJobs;

// The AI commands' questions as real dialogs over the window.
class AiDialogPrompts : public AiPrompts
{
public:
    // jobs: where the comparison of a revision is worked out.
    AiDialogPrompts(QWidget *window, BackgroundJobs *jobs);
    // Counts from the next compareRevision() on: a comparison screen already open keeps the runner
    // it was given.
    void setJobs(BackgroundJobs *jobs) { _jobs = jobs; }

    QCoro::Task<> editSettings(AiSettingsStore &store) override;
    QCoro::Task<std::optional<AiRevisionRequest>> askRevision(int chapterWords, AiSettings settings,
                                                              int selectionWords) override;
    QCoro::Task<std::optional<QString>> runRevision(Task<QString> task) override;
    QCoro::Task<bool> compareRevision(QString chapterText, QString revisedText, double textScale) override;
    QCoro::Task<std::optional<AiArticleGenerationRequest>> askArticle(AiSettings settings,
                                                                    QString languageCode) override;
    QCoro::Task<std::optional<AiBranchTranslationRequest>> askTranslation(AiSettings settings, QString languageCode,
                                                                        QString branchTitle) override;
    QCoro::Task<std::optional<QString>> askCopyTitle(QString title) override;
    QCoro::Task<std::optional<StructureBranch>> runBranchTask(QString title, Task<StructureBranch> task) override;
    QCoro::Task<std::optional<AiClipboardExportRequest>> askClipboardExport(bool canIncludeChildren) override;
    QCoro::Task<std::optional<QString>> askClipboardImport(QString initialText) override;

private:
    // Null once the window is destroyed; the questions then answer as if they were dismissed.
    QPointer<QWidget> _window;
    // Null is allowed: the revision comparison then runs on the calling thread.
    QPointer<BackgroundJobs> _jobs;
};

} // namespace zembra
