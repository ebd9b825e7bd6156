/*
 * Builds a modal question with one text field and two buttons, and leaves the text in the field
 * for the caller to read. Return in the field and the action button accept the dialog, Cancel
 * rejects it. The text can be read after either, so the caller must look at the dialog's result
 * first.
 */
#include "features/workspace/text_question_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zembra {

TextQuestionDialog::TextQuestionDialog(const UiText &title, const UiText &label, const QString &initialText,
                                       const UiText &actionLabel, const QString &actionIcon, QWidget *parent)
    : QDialog(parent)
    , _field(new QLineEdit(initialText))
{
    setObjectName(QStringLiteral("textQuestionDialog"));
    setWindowTitle(title.translated());
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto *heading = new LocalizedText(title);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    layout->addWidget(heading);
    auto *fieldLabel = new LocalizedText(label);
    applyTextStyle(fieldLabel, AppTextStyle::labelMedium);
    setThemeForeground(fieldLabel, ColorRole::onSurfaceVariant);
    layout->addWidget(fieldLabel);
    _field->setObjectName(QStringLiteral("textQuestionField"));
    _field->setMinimumWidth(fieldWidth);
    // With the whole initial text selected, the first key typed replaces it.
    _field->selectAll();
    connect(_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    layout->addWidget(_field);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("textQuestionCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise. Return in the field, which
    // already accepts, could then also press Cancel, the first of them.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *action = new LocalizedButton(actionLabel, ButtonKind::filled);
    action->setObjectName(QStringLiteral("textQuestionAction"));
    action->setIconName(actionIcon);
    action->setAutoDefault(false);
    connect(action, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(action);
    layout->addLayout(actions);
    _field->setFocus();
}

// Gives the field's text as it stands, neither trimmed nor checked, so it may be empty.
QString TextQuestionDialog::text() const
{
    return _field->text();
}

} // namespace zembra
