/*
 * Leads one revision from loading the settings to an accepted text, as a chain of coroutines. run
 * gets valid settings through loadSettings, asks for the request, hands the prompts a task that
 * calls generateAiRevision, and offers the outcome for comparison. An empty result means the run
 * ended without an accepted change. The user can close the screen during a wait, so the guard is
 * checked before the object or its callbacks are used again.
 */
#include "features/ai/ai_revision_workflow.h"

#include "jobs/modal_dialogs.h"

#include "data/ai/ai_settings_store.h"
#include "data/ai/open_ai_service.h"
#include "data/util/error_text.h"
#include "features/ai/ai_prompts.h"
#include "features/editor/editor_save_service.h"
#include "jobs/await_guard.h"

#include <algorithm>

namespace zembra {

AiRevisionWorkflow::AiRevisionWorkflow(AiSettingsStore &store, AiPrompts &prompts, QObject *parent)
    : QObject(parent)
    , _store(store)
    , _prompts(prompts)
{
}

// Accepts a selection made in either direction and limits it to the text: for length 10, 8 and 3
// give {3, 8}, and 4 and 14 give {4, 10}. A negative offset gives the empty range at the end of
// the text.
std::pair<int, int> AiRevisionWorkflow::selectedRange(int length, int start, int end)
{
    if (start < 0 || end < 0)
        return {length, length};
    const int begin = std::clamp(std::min(start, end), 0, length);
    const int finish = std::clamp(std::max(start, end), 0, length);
    return {begin, finish};
}

// An effort without a storage value appears as "default", so a note can start with "AI revision
// [model, default]: ".
QString AiRevisionWorkflow::changeNote(const AiRevisionRequest &request)
{
    return QStringLiteral("AI revision [") + request.model + QStringLiteral(", ")
           + storageValue(request.reasoningEffort).value_or(QStringLiteral("default")) + QStringLiteral("]: ")
           + request.summary();
}

// The parameters are taken by value because a coroutine outlives the call that starts it:
// references could dangle after the first suspension.
QCoro::Task<QString> generateAiRevision(AiSettings settings, QStringList instructions, QString sectionTitle,
                                        QString sourceText, AiCancellation cancellation)
{
    OpenAiService service(std::move(cancellation));
    QString revised;
    try {
        revised = co_await service.reviseText(settings, instructions, sectionTitle, sourceText);
    } catch (...) {
        service.close();
        throw;
    }
    service.close();
    co_return revised;
}

QCoro::Task<std::optional<AiSettings>> AiRevisionWorkflow::loadOnce(Run run)
{
    const AwaitGuard<AiRevisionWorkflow> alive(this, run.screenShown);
    std::optional<AiSettings> settings;
    QString error;
    try {
        settings = co_await _store.load();
    } catch (...) {
        // Kept as text because C++ forbids co_await inside a catch block, and the message must
        // wait for noModalLoop below.
        error = currentErrorText();
    }
    if (!alive)
        co_return std::nullopt;
    // The store answers on a later turn: the dialogs that follow wait until
    // no dialog the user opened meanwhile runs.
    const bool waited = co_await noModalLoop(this);
    if (!waited || !alive)
        co_return std::nullopt;
    if (!settings)
        run.showMessage(UiText("Settings could not be loaded: ") + error);
    co_return settings;
}

QCoro::Task<std::optional<AiSettings>> AiRevisionWorkflow::loadSettings(Run run)
{
    const AwaitGuard<AiRevisionWorkflow> alive(this, run.screenShown);
    std::optional<AiSettings> settings = co_await loadOnce(run);
    if (!settings || !alive)
        co_return std::nullopt;
    // validate answers with a problem, so an empty answer means the settings are usable.
    if (!settings->validate())
        co_return settings;
    // One chance to fix them in the settings dialog.
    co_await _prompts.editSettings(_store);
    if (!alive)
        co_return std::nullopt;
    // The edited settings are read back from the store, as editSettings hands nothing back here.
    // Settings that are still invalid end the run with a message instead of opening the dialog
    // again.
    settings = co_await loadOnce(run);
    if (!settings || !alive)
        co_return std::nullopt;
    if (!settings->validate())
        co_return settings;
    run.showMessage(UiText("Configure GPT before creating an AI revision"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AiRevisionWorkflowResult>> AiRevisionWorkflow::run(Run run)
{
    const AwaitGuard<AiRevisionWorkflow> alive(this, run.screenShown);
    const std::optional<AiSettings> settings = co_await loadSettings(run);
    if (!settings || !alive)
        co_return std::nullopt;

    const std::pair<int, int> range = selectedRange(int(run.text.size()), run.selectionStart, run.selectionEnd);
    const int begin = range.first;
    const int end = range.second;
    // The range is half open: {3, 8} takes five UTF-16 units, from 3 to 7. An empty range gives an
    // empty string and so a count for no text.
    const QString selected = begin < end ? run.text.mid(begin, end - begin) : QString();
    const int chapterWords = int(EditorSaveService::calculateMetrics(run.text).words);
    const int selectionWords = int(EditorSaveService::calculateMetrics(selected).words);

    const std::optional<AiRevisionRequest> request =
        co_await _prompts.askRevision(chapterWords, *settings, selectionWords);
    if (!request || !alive)
        co_return std::nullopt;

    const bool onSelection = request->scope == AiRevisionScope::selection;
    const QString source = onSelection ? selected : run.text;
    // The choices for this request go into a separate copy; the loaded settings stay as they were.
    const AiSettings requestSettings = request->applyTo(*settings);
    const QStringList instructions = request->instructions();
    const QString title = run.sectionTitle;
    // The lambda owns copies and leaves them intact, so each call can start a fresh request from
    // the same input. It isn't a coroutine itself: generateAiRevision copies the arguments into
    // its own frame, so a running call doesn't depend on these captures.
    AiPrompts::Task<QString> task = [requestSettings, instructions, title, source](AiCancellation cancellation) {
        return generateAiRevision(requestSettings, instructions, title, source, std::move(cancellation));
    };
    const std::optional<QString> answer = co_await _prompts.runRevision(task);
    if (!answer || !alive)
        co_return std::nullopt;

    QString revised = *answer;
    // Puts the answer in place of the selection so that the result is the whole chapter: "abcdef"
    // with the range {2, 4} and the answer "X" becomes "abXef".
    if (onSelection)
        revised = run.text.left(begin) + *answer + run.text.mid(end);
    // Compares whole chapters after the splice, which covers both scopes, and spares the user a
    // comparison without differences.
    if (revised == run.text) {
        run.showMessage(UiText("The AI revision did not change the text"));
        co_return std::nullopt;
    }
    const bool accepted = co_await _prompts.compareRevision(run.text, revised, run.textScale);
    if (!accepted || !alive)
        co_return std::nullopt;
    co_return AiRevisionWorkflowResult{revised, changeNote(*request)};
}

} // namespace zembra
