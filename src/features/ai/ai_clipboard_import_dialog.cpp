#include "features/ai/ai_clipboard_import_dialog.h"

#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "features/ai/ai_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int answerMinLines = 10;
constexpr int answerMaxLines = 16;

struct AnswerStatus
{
    QString text;
    // False when the answer's section markers cannot be read.
    bool readable = true;
};

// How the answer will be understood, in the interface language.
AnswerStatus statusOf(const QString &text)
{
    const QString trimmed = ecma::trim(text);
    if (trimmed.isEmpty())
        return {uiText(QStringLiteral("The response will become a new version of the current section."))};
    try {
        const AiClipboardPackage package = AiClipboardExchangeService::parseResponse(trimmed);
        const auto count = package.sections.size();
        if (count == 0)
            return {uiText(QStringLiteral("The response will become a new version of the current section."))};
        if (count == 1)
            return {uiText(QStringLiteral("One marked section was recognized."))};
        return {uiText(QStringLiteral("Marked sections recognized")) + QStringLiteral(": ") + QString::number(count)};
    } catch (const FormatError &error) {
        // The parser's own message, as it is.
        return {error.message(), false};
    }
}

} // namespace

AiClipboardImportDialog::AiClipboardImportDialog(const QString &initialText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AiClipboardImportDialog"));
    QVBoxLayout *column =
        ai_dialog::frame(this, QStringLiteral("content_paste"), QStringLiteral("Import from AI"), contentWidth);
    _field = new QPlainTextEdit(initialText, this);
    _field->setObjectName(QStringLiteral("ai-import-answer"));
    _field->setPlaceholderText(uiText(QStringLiteral("Paste the returned text here")));
    const int line = _field->fontMetrics().lineSpacing();
    _field->setMinimumHeight(line * answerMinLines + 12);
    _field->setMaximumHeight(line * answerMaxLines + 12);
    column->addWidget(labelledField("ChatGPT response", _field));

    auto *statusRow = new QHBoxLayout();
    statusRow->setSpacing(8);
    statusRow->addWidget(ai_dialog::icon(QStringLiteral("add"), 20, ColorRole::primary, this), 0, Qt::AlignTop);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("ai-import-status"));
    _status->setWordWrap(true);
    statusRow->addWidget(_status, 1);
    column->addLayout(statusRow);

    _import = ai_dialog::cancelAndConfirm(this, column, QStringLiteral("ai-import-cancel"), "Create AI version", QStringLiteral("ai-import-create"),
                                     QStringLiteral("add"));
    connect(_import, &QPushButton::clicked, this, &AiClipboardImportDialog::import);
    connect(_field, &QPlainTextEdit::textChanged, this, &AiClipboardImportDialog::redraw);
    redraw();
}

QString AiClipboardImportDialog::statusText() const
{
    return _status->text();
}

void AiClipboardImportDialog::import()
{
    if (ecma::isBlank(_field->toPlainText()) || !statusOf(_field->toPlainText()).readable)
        return;
    _answer = _field->toPlainText();
    accept();
}

void AiClipboardImportDialog::redraw()
{
    const AnswerStatus status = statusOf(_field->toPlainText());
    _status->setText(status.text);
    // An answer whose markers cannot be read makes no version; the status
    // line says why, in the error colour.
    setThemeForeground(_status, status.readable ? ColorRole::onSurface : ColorRole::error);
    _import->setEnabled(!ecma::isBlank(_field->toPlainText()) && status.readable);
}

} // namespace zembra
