// The AI commands' dialogs answered by the test: each request is recorded,
// and each progress step runs its task as the real dialog does, retrying
// after a failure as often as the test says.
#pragma once

#include "data/ai/ai_settings_store.h"
#include "data/util/error_text.h"
#include "features/ai/ai_prompts.h"
#include "support/event_wait.h"

#include <QStringList>

#include <functional>

namespace zembra::test {

class ScriptedAiPrompts : public AiPrompts
{
public:
    QCoro::Task<> editSettings(AiSettingsStore &store) override
    {
        ++settingsShown;
        if (settingsToSave)
            co_await store.save(*settingsToSave);
    }

    QCoro::Task<std::optional<AiRevisionRequest>> askRevision(int chapterWords, AiSettings settings,
                                                              int selectionWords) override
    {
        asked << QStringLiteral("revision %1/%2").arg(chapterWords).arg(selectionWords);
        shownSettings = settings;
        // A copy: the task takes what it returns.
        auto answer = revision;
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> runRevision(Task<QString> task) override
    {
        std::optional<QString> answer = co_await runWithRetries<QString>(std::move(task));
        co_return answer;
    }

    QCoro::Task<bool> compareRevision(QString chapterText, QString revisedText, double) override
    {
        compared << chapterText << revisedText;
        if (duringComparison)
            duringComparison();
        co_return acceptComparison;
    }

    QCoro::Task<std::optional<AiArticleGenerationRequest>> askArticle(AiSettings settings,
                                                                    QString languageCode) override
    {
        asked << QStringLiteral("article ") + languageCode;
        shownSettings = settings;
        // A copy: the task takes what it returns.
        auto answer = article;
        co_return answer;
    }

    QCoro::Task<std::optional<AiBranchTranslationRequest>> askTranslation(AiSettings settings, QString languageCode,
                                                                        QString branchTitle) override
    {
        asked << QStringLiteral("translation ") + languageCode + QStringLiteral(" ") + branchTitle;
        shownSettings = settings;
        // A copy: the task takes what it returns.
        auto answer = translation;
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> askCopyTitle(QString title) override
    {
        asked << QStringLiteral("copy ") + title;
        // A copy: the task takes what it returns.
        auto answer = copyTitle;
        co_return answer;
    }

    QCoro::Task<std::optional<StructureBranch>> runBranchTask(QString title, Task<StructureBranch> task) override
    {
        asked << QStringLiteral("progress ") + title;
        std::optional<StructureBranch> branch = co_await runWithRetries<StructureBranch>(std::move(task));
        co_return branch;
    }

    QCoro::Task<std::optional<AiClipboardExportRequest>> askClipboardExport(bool canIncludeChildren) override
    {
        asked << QStringLiteral("export %1").arg(canIncludeChildren);
        // A copy: the task takes what it returns.
        auto answer = exportRequest;
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> askClipboardImport(QString initialText) override
    {
        asked << QStringLiteral("import");
        importInitial = initialText;
        // A copy: the task takes what it returns.
        auto answer = importAnswer;
        co_return answer;
    }

    template<typename T>
    QCoro::Task<std::optional<T>> runWithRetries(Task<T> task)
    {
        for (int attempt = 0;; ++attempt) {
            if (beforeAttempt)
                beforeAttempt(attempt);
            try {
                QCoro::Task<T> running = task(AiCancellation());
                T value = co_await running;
                co_return value;
            } catch (...) {
                failures << currentErrorText();
            }
            if (attempt >= retries)
                co_return std::nullopt;
        }
    }

    // Saved when the settings dialog is shown; none leaves them as stored.
    std::optional<AiSettings> settingsToSave;
    int settingsShown = 0;
    std::optional<AiRevisionRequest> revision;
    bool acceptComparison = true;
    std::function<void()> duringComparison;
    std::optional<AiArticleGenerationRequest> article;
    std::optional<AiBranchTranslationRequest> translation;
    std::optional<QString> copyTitle;
    std::optional<AiClipboardExportRequest> exportRequest;
    std::optional<QString> importAnswer;
    // Retries after a failed attempt before the dialog is closed.
    int retries = 0;
    std::function<void(int)> beforeAttempt;

    QStringList asked;
    QStringList failures;
    QStringList compared;
    std::optional<AiSettings> shownSettings;
    QString importInitial;
};

// Usable settings for the server at the URL, saved in the store.
inline void storeAiSettings(const std::shared_ptr<SecureKeyValueStore> &credentials, const QString &endpoint,
                            const QString &apiKey)
{
    AiSettings settings;
    settings.endpoint = endpoint;
    settings.model = QStringLiteral("gpt-stored");
    settings.apiKey = apiKey;
    settings.timeoutSeconds = 5;
    AiSettingsStore store(credentials);
    awaitTask(store.save(settings));
}

} // namespace zembra::test
