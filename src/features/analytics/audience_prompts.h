#pragma once

#include "data/ai/ai_cancellation.h"
#include "features/analytics/audience_analysis_dialog.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace zembra {

class AiSettingsStore;

// The questions of the AI analysis tab. The window shows real dialogs; tests
// answer them instead of running nested event loops.
class AudiencePrompts
{
public:
    // Sets the line beside the progress indicator.
    using Progress = std::function<void(const QString &text)>;
    // One attempt of a run; it throws when a request fails, and a cancelled
    // token aborts its request.
    using RunTask = std::function<QCoro::Task<>(Progress progress, AiCancellation cancellation)>;

    virtual ~AudiencePrompts() = default;

    // The AI settings dialog over the store, until it closes.
    virtual QCoro::Task<> editSettings(AiSettingsStore &store) = 0;
    // The analysis dialog; none when it was cancelled.
    virtual QCoro::Task<std::optional<AudienceRunRequest>> askRequest(AudienceAnalysisDialogInputs inputs) = 0;
    // Runs the task in the progress dialog, again on every "Retry"; true once
    // an attempt succeeded, false when the author closed the dialog.
    virtual QCoro::Task<bool> runAnalysis(RunTask task) = 0;
    // "Delete AI report?" over the report's scope title.
    virtual QCoro::Task<bool> confirmDelete(QString scopeTitle) = 0;
};

// The real dialogs over a widget of the window.
class AudienceDialogPrompts : public AudiencePrompts
{
public:
    explicit AudienceDialogPrompts(QWidget *parent);

    QCoro::Task<> editSettings(AiSettingsStore &store) override;
    QCoro::Task<std::optional<AudienceRunRequest>> askRequest(AudienceAnalysisDialogInputs inputs) override;
    QCoro::Task<bool> runAnalysis(RunTask task) override;
    QCoro::Task<bool> confirmDelete(QString scopeTitle) override;

private:
    QPointer<QWidget> _parent;
};

// The confirmation before a report is deleted (shown by the real prompts).
class AudienceDeleteDialog : public QDialog
{
    Q_OBJECT

public:
    AudienceDeleteDialog(const QString &scopeTitle, QWidget *parent = nullptr);
};

} // namespace zembra
