/*
 * Asks for the title of a copied branch and closes once a title that isn't blank is confirmed. The
 * suggestion follows the interface language until the user types, and create stores the trimmed
 * title before accepting.
 */
#include "features/ai/copy_branch_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/ai_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "ui_kit/labelled_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zembra {

CopyBranchDialog::CopyBranchDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyBranchDialog"));
    QVBoxLayout *column =
        ai_dialog::frame(this, QStringLiteral("content_copy"), QStringLiteral("Copy selected branch"), contentWidth);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("copy-branch-title"));
    // The suggested title is in the interface language until the user edits it.
    followLanguage(_field, [field = _field, title]() {
        // Qt sets this flag on the user's edits and clears it in setText, so earlier suggestions
        // can still be replaced but typed text is kept.
        if (field->isModified())
            return;
        // setText drops the selection, so a fully selected suggestion is noted first and selected
        // again afterwards.
        const bool whole = field->hasSelectedText() && field->selectedText() == field->text();
        field->setText(uiText(QStringLiteral("Copy of")) + QStringLiteral(" ") + title);
        if (whole)
            field->selectAll();
    });
    column->addWidget(labelledField("New root title", _field));
    _create = ai_dialog::cancelAndConfirm(this, column, QStringLiteral("copy-branch-cancel"), "Create copy", QStringLiteral("copy-branch-create"),
                                     QStringLiteral("content_copy"));
    _create->setDefault(true);
    connect(_create, &QPushButton::clicked, this, &CopyBranchDialog::create);
    connect(_field, &QLineEdit::returnPressed, this, &CopyBranchDialog::create);
    _field->setFocus(Qt::OtherFocusReason);
}

// Both the button and Enter in the field lead here. A title of spaces trims to nothing and leaves
// the dialog open.
void CopyBranchDialog::create()
{
    const QString title = ecma::trim(_field->text());
    if (title.isEmpty())
        return;
    _title = title;
    accept();
}

} // namespace zembra
