#pragma once

#include "data/ai/ai_cancellation.h"
#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/ai/ai_revision_request.h"
#include "data/ai/ai_settings.h"
#include "data/ai/ai_structure_service.h"
#include "data/records/structure_branch.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class AiSettingsStore;

// The dialogs of the AI commands. The window shows real dialogs; tests script
// the answers. A progress step runs its task (again on every retry) and
// answers its result, or none when the user cancelled or closed it after a
// failure. Each attempt gets a token of its own, cancelled when the user
// stops it, which aborts the attempt's request.
class AiPrompts
{
public:
    template<typename T>
    using Task = std::function<QCoro::Task<T>(AiCancellation)>;

    virtual ~AiPrompts() = default;

    // The AI settings dialog over the store, until it closes.
    virtual QCoro::Task<> editSettings(AiSettingsStore &store) = 0;

    virtual QCoro::Task<std::optional<AiRevisionRequest>> askRevision(int chapterWords, AiSettings settings,
                                                                      int selectionWords) = 0;
    virtual QCoro::Task<std::optional<QString>> runRevision(Task<QString> task) = 0;
    // True only when the author chose to create the AI version.
    virtual QCoro::Task<bool> compareRevision(QString chapterText, QString revisedText, double textScale) = 0;

    virtual QCoro::Task<std::optional<AiArticleGenerationRequest>> askArticle(AiSettings settings,
                                                                            QString languageCode) = 0;
    virtual QCoro::Task<std::optional<AiBranchTranslationRequest>>
    askTranslation(AiSettings settings, QString languageCode, QString branchTitle) = 0;
    // The title of the copied root, trimmed and not empty.
    virtual QCoro::Task<std::optional<QString>> askCopyTitle(QString title) = 0;
    // An article or a translation under the given (English) title.
    virtual QCoro::Task<std::optional<StructureBranch>> runBranchTask(QString title, Task<StructureBranch> task) = 0;

    virtual QCoro::Task<std::optional<AiClipboardExportRequest>> askClipboardExport(bool canIncludeChildren) = 0;
    // The answer's text as pasted, not trimmed.
    virtual QCoro::Task<std::optional<QString>> askClipboardImport(QString initialText) = 0;
};

} // namespace zembra
