#include "features/ai/ai_clipboard_import_dialog.h"

#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "ui_kit/ai_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/number_text.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int answerMinLines = 10;
constexpr int answerMaxLines = 16;

// How an answer was understood: its marked sections, or the parser's error.
struct Reading
{
    qsizetype sections = 0;
    std::optional<QString> error;
};

// Touches no widget and no translation, so that it may run on a pool thread.
Reading readAnswer(const QString &text)
{
    const QString trimmed = ecma::trim(text);
    if (trimmed.isEmpty())
        return {};
    try {
        return {qsizetype(AiClipboardExchangeService::parseResponse(trimmed).sections.size()), std::nullopt};
    } catch (const FormatError &error) {
        return {0, error.message()};
    }
}

// The status line of a reading, in the interface language.
QString statusOf(const Reading &reading)
{
    // The parser's message, in the interface language.
    if (reading.error)
        return uiText(*reading.error);
    if (reading.sections == 0)
        return uiText(QStringLiteral("The response will become a new version of the current section."));
    if (reading.sections == 1)
        return uiText(QStringLiteral("One marked section was recognized."));
    return uiText(QStringLiteral("Marked sections recognized")) + QStringLiteral(": ") + formatGroupedInteger(qint64(reading.sections));
}

// The answer field refuses a paste that would make the answer larger than
// the AI service would take: filling the field with it alone would hold the
// window for seconds.
class AnswerField : public QPlainTextEdit
{
public:
    AnswerField(const QString &text, std::function<void()> refused, QWidget *parent)
        : QPlainTextEdit(text, parent)
        , _refused(std::move(refused))
    {
    }

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source && source->hasText()) {
            const QString incoming = source->text();
            const qsizetype kept = document()->characterCount() - textCursor().selectedText().size();
            // The whole text is counted only when it may be too large.
            const bool mayBeTooLarge = (kept + incoming.size()) * 3 > AiClipboardExchangeService::maxResponseBytes;
            if (!AiClipboardExchangeService::fitsResponseLimit(incoming)
                || (mayBeTooLarge && !AiClipboardExchangeService::fitsResponseLimit(toPlainText() + incoming))) {
                _refused();
                return;
            }
        }
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    std::function<void()> _refused;
};

} // namespace

AiClipboardImportDialog::AiClipboardImportDialog(const QString &initialText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AiClipboardImportDialog"));
    QVBoxLayout *column =
        ai_dialog::frame(this, QStringLiteral("content_paste"), QStringLiteral("Import from AI"), contentWidth);
    _field = new AnswerField(initialText, [this]() { refuseOversizedPaste(); }, this);
    _field->setObjectName(QStringLiteral("ai-import-answer"));
    followLanguage(_field, [field = _field]() { field->setPlaceholderText(uiText(QStringLiteral("Paste the returned text here"))); });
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
    followLanguage(_status, [this]() {
        if (_statusText)
            _status->setText(_statusText());
    });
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
    if (ecma::isBlank(_field->toPlainText()) || _unreadable)
        return;
    _answer = _field->toPlainText();
    accept();
}

void AiClipboardImportDialog::redraw()
{
    QString text = _field->toPlainText();
    const bool blank = ecma::isBlank(text);
    if (text.size() <= inlineParseLength) {
        _toRead.reset();
        if (_reading) {
            _toRead = std::move(text);
        } else {
            const Reading reading = readAnswer(text);
            showReading([reading]() { return statusOf(reading); }, reading.error.has_value());
        }
    } else {
        // The status line keeps its last answer until the reading is done; a
        // change meanwhile is read after it, the latest text only.
        _toRead = std::move(text);
        if (!_reading)
            readInBackground();
    }
    _import->setEnabled(!blank && !_unreadable);
}

void AiClipboardImportDialog::showStatus(std::function<QString()> status)
{
    _statusText = std::move(status);
    _status->setText(_statusText());
}

void AiClipboardImportDialog::showReading(std::function<QString()> status, bool unreadable)
{
    showStatus(std::move(status));
    // An answer whose markers cannot be read makes no version; the status
    // line says why, in the error colour.
    _unreadable = unreadable;
    setThemeForeground(_status, _unreadable ? ColorRole::error : ColorRole::onSurface);
    _import->setEnabled(!ecma::isBlank(_field->toPlainText()) && !_unreadable);
}

QCoro::Task<> AiClipboardImportDialog::readInBackground()
{
    const QPointer<AiClipboardImportDialog> alive(this);
    _reading = true;
    while (_toRead) {
        QString text = std::move(*_toRead);
        _toRead.reset();
        auto work = [text]() { return readAnswer(text); };
        QCoro::Task<BackgroundJobResult<Reading>> job = _jobs.compute(std::move(work));
        const BackgroundJobResult<Reading> done = co_await std::move(job);
        if (!alive)
            co_return;
        if (done.status == BackgroundJobStatus::finished && !_toRead)
            showReading([reading = *done.value]() { return statusOf(reading); }, done.value->error.has_value());
    }
    _reading = false;
}

void AiClipboardImportDialog::refuseOversizedPaste()
{
    showStatus([]() { return uiText(QStringLiteral("The AI response is larger than 8 MiB and cannot be imported")); });
}

} // namespace zembra
