#pragma once

#include "data/ai/ai_cancellation.h"
#include "data/ai/ai_revision_request.h"
#include "data/ai/ai_settings.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class AiPrompts;
class AiSettingsStore;

// The accepted revision: the whole new text of the chapter and the change
// note of the version it becomes.
struct AiRevisionWorkflowResult
{
    QString text;
    QString changeNote;
    bool operator==(const AiRevisionWorkflowResult &) const = default;
};

// One "Revise with AI" conversation: usable settings, the request, the call
// (with retry), the comparison. It writes nothing; the caller stores the
// result. Every step ends the run silently once the screen it was started
// for is no longer shown.
class AiRevisionWorkflow : public QObject
{
    Q_OBJECT

public:
    struct Run
    {
        QString text;
        QString sectionTitle;
        // UTF-16 offsets in the text; a negative one means no selection.
        int selectionStart = -1;
        int selectionEnd = -1;
        double textScale = 1.0;
        // Whether the screen the run belongs to is still shown.
        std::function<bool()> screenShown;
        std::function<void(const UiText &)> showMessage;
    };

    AiRevisionWorkflow(AiSettingsStore &store, AiPrompts &prompts, QObject *parent = nullptr);

    QCoro::Task<std::optional<AiRevisionWorkflowResult>> run(Run run);

    // The selected range of a text of the given length: [begin, end).
    static std::pair<int, int> selectedRange(int length, int start, int end);
    static QString changeNote(const AiRevisionRequest &request);

private:
    QCoro::Task<std::optional<AiSettings>> loadSettings(Run run);
    QCoro::Task<std::optional<AiSettings>> loadOnce(Run run);

    AiSettingsStore &_store;
    AiPrompts &_prompts;
};

// One revision call over a client of its own, closed whatever happens.
QCoro::Task<QString> generateAiRevision(AiSettings settings, QStringList instructions, QString sectionTitle,
                                        QString sourceText, AiCancellation cancellation = {});

} // namespace zembra
