/*
 * Builds two small modal prompts: one asks for the body of a comment below the text it refers to,
 * the other for a single line of text. Both constructors lay their widgets out in a column and end
 * it with the same row of Cancel and Save buttons. Save copies the field into _result and then
 * accepts the dialog; Cancel rejects it and leaves _result unset. A caller can thus tell an empty
 * text that was saved from a cancelled prompt.
 */
#include "features/editor/comment_body_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The caller must add the returned row to a layout, which then owns it; the buttons belong to the
// dialog. The dialog is also the context of the save connection, so a callback that captures it is
// not run once it is gone.
QHBoxLayout *cancelAndSave(QDialog *dialog, std::function<void()> save)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, dialog);
    cancel->setObjectName(QStringLiteral("PromptCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *ok = new LocalizedButton(QStringLiteral("Save"), ButtonKind::filled, dialog);
    ok->setObjectName(QStringLiteral("PromptSave"));
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(save));
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

} // namespace

CommentBodyDialog::CommentBodyDialog(const std::optional<QString> &quotedText, const QString &initialValue,
                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CommentBodyDialog"));
    setModal(true);
    setFixedWidth(dialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new LocalizedText(initialValue.isEmpty() ? QStringLiteral("New comment")
                                                           : QStringLiteral("Edit comment"),
                                    this);
    title->setObjectName(QStringLiteral("CommentDialogTitle"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);
    // Only the blank test trims; the label shows the quote with its outer whitespace.
    if (quotedText && !ecma::trim(*quotedText).isEmpty()) {
        auto *quote = new QLabel(this);
        quote->setObjectName(QStringLiteral("CommentQuote"));
        QFont italic = textFont(AppTextStyle::bodyMedium);
        italic.setItalic(true);
        quote->setFont(italic);
        quote->setWordWrap(true);
        setThemeForeground(quote, ColorRole::onSurfaceVariant);
        // At most four lines, cut with an ellipsis.
        const QFontMetrics metrics(italic);
        // The box is 460 - 72 = 388 pixels wide and four line spacings high. Wrapped text that
        // needs more room yields a taller rectangle than the box, which is how fits() notices it.
        const QRect box(0, 0, dialogWidth - 72, metrics.lineSpacing() * quoteMaxLines);
        auto fits = [&](const QString &text) {
            return metrics.boundingRect(box, Qt::TextWordWrap, text).height() <= box.height();
        };
        QString shown = *quotedText;
        if (!fits(shown)) {
            QString base = shown;
            // Each step drops a twentieth of what is left, but at least one character: 1000
            // becomes 950, then 903, and below 40 characters they go one by one. Long quotes thus
            // need few measurements, and at least one character stays before the ellipsis.
            while (base.size() > 1 && !fits(base + QStringLiteral("…")))
                base.chop(std::max<qsizetype>(1, base.size() / 20));
            shown = base + QStringLiteral("…");
        }
        quote->setText(shown);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(quote);
        scroll->setMaximumHeight(quoteMaxHeight);
        column->addWidget(scroll);
    }
    auto *label = new LocalizedText(QStringLiteral("Comment"), this);
    applyTextStyle(label, AppTextStyle::labelMedium);
    column->addWidget(label);
    _field = new QPlainTextEdit(this);
    _field->setObjectName(QStringLiteral("CommentField"));
    _field->setPlainText(initialValue);
    // With a line spacing of 20 pixels the field may be 72 to 152 pixels high.
    const int line = QFontMetrics(_field->font()).lineSpacing();
    _field->setMinimumHeight(line * minLines + 12);
    _field->setMaximumHeight(line * maxLines + 12);
    column->addWidget(_field);
    column->addLayout(cancelAndSave(this, [this]() { save(); }));
    _field->setFocus(Qt::OtherFocusReason);
}

void CommentBodyDialog::save()
{
    // The result is stored first, so that it is there for whoever reacts to the dialog being
    // accepted.
    _result = _field->toPlainText();
    accept();
}

TextPromptDialog::TextPromptDialog(const QString &englishTitle, const QString &englishLabel,
                                   const QString &initialValue, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TextPromptDialog"));
    setModal(true);
    setFixedWidth(dialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new LocalizedText(englishTitle, this);
    applyTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);
    auto *label = new LocalizedText(englishLabel, this);
    applyTextStyle(label, AppTextStyle::labelMedium);
    column->addWidget(label);
    _field = new QLineEdit(initialValue, this);
    _field->setObjectName(QStringLiteral("PromptField"));
    // Typing replaces the initial value at once.
    _field->selectAll();
    column->addWidget(_field);
    connect(_field, &QLineEdit::returnPressed, this, &TextPromptDialog::save);
    column->addLayout(cancelAndSave(this, [this]() { save(); }));
}

void TextPromptDialog::save()
{
    _result = _field->text();
    accept();
}

} // namespace zembra
