/*
 * Puts the questions of the analysis tab to the user as modal dialogs, each a local of a coroutine
 * and run with exec(). No coroutine here awaits anything, so a call blocks in the dialog's nested
 * event loop and the answer is ready when that loop ends. The window widget is held weakly; once
 * it is gone, the methods show no dialog and give the declining answer: no request, or false. The
 * delete confirmation is laid out here too, its buttons wired straight to reject and accept.
 */
#include "features/analytics/audience_prompts.h"

#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/ai_settings_dialog.h"
#include "ui_kit/ai_task_progress_dialog.h"
#include "l10n/localized_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace zembra {

namespace {

constexpr int confirmationWidth = 420;

} // namespace

AudienceDialogPrompts::AudienceDialogPrompts(QWidget *parent)
    : _parent(parent)
{
}

QCoro::Task<> AudienceDialogPrompts::editSettings(AiSettingsStore &store)
{
    if (!_parent)
        co_return;
    AiSettingsDialog dialog(store, _parent);
    dialog.exec();
}

QCoro::Task<std::optional<AudienceRunRequest>> AudienceDialogPrompts::askRequest(AudienceAnalysisDialogInputs inputs)
{
    if (!_parent)
        co_return std::nullopt;
    AudienceAnalysisDialog dialog(std::move(inputs), _parent);
    dialog.exec();
    // Copies the request out before the local dialog is destroyed; it is still empty if the dialog
    // closed without "Analyze".
    co_return dialog.request();
}

QCoro::Task<bool> AudienceDialogPrompts::runAnalysis(RunTask task)
{
    if (!_parent)
        co_return false;
    // The task may outlive the dialog (after "Cancel" its late requests
    // still end): it reaches the dialog only while it exists.
    auto shown = std::make_shared<QPointer<AiTaskProgressDialog>>();
    // The dialog takes its task at construction, before its own address can be stored in the
    // shared pointer. The pointer is therefore filled in afterwards, ahead of exec(); progress
    // reported earlier finds it null and is dropped.
    AiTaskProgressDialog dialog(
        QStringLiteral("Analyzing manuscript"),
        [task, shown](AiCancellation cancellation) {
            const Progress progress = [shown](const QString &text) {
                if (*shown)
                    (*shown)->setProgressText(text);
            };
            return task(progress, std::move(cancellation));
        },
        _parent);
    *shown = &dialog;
    co_return dialog.exec() == QDialog::Accepted;
}

QCoro::Task<bool> AudienceDialogPrompts::confirmDelete(QString scopeTitle)
{
    if (!_parent)
        co_return false;
    AudienceDeleteDialog dialog(scopeTitle, _parent);
    co_return dialog.exec() == QDialog::Accepted;
}

AudienceDeleteDialog::AudienceDeleteDialog(const QString &scopeTitle, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AudienceDeleteDialog"));
    QVBoxLayout *column = ai_dialog::frame(this, QString(), QStringLiteral("Delete AI report?"), confirmationWidth);
    // The scope title is shown as it is stored.
    auto *text = new QLabel(scopeTitle, this);
    text->setObjectName(QStringLiteral("audienceDeleteText"));
    text->setWordWrap(true);
    applyTextStyle(text, AppTextStyle::bodyMedium);
    setThemeForeground(text, ColorRole::onSurfaceVariant);
    column->addWidget(text);
    QHBoxLayout *buttons = ai_dialog::actions(column);
    auto *cancel = new LocalizedButton(UiText("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("audienceDeleteCancel"));
    auto *confirm = new LocalizedButton(UiText("Delete"), ButtonKind::filled, this);
    confirm->setObjectName(QStringLiteral("audienceDeleteConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace zembra
