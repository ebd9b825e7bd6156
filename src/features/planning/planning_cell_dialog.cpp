/*
 * Edits the note of one cell and reports the outcome as an optional answer: a removal, or the text
 * to save. "Remove", "Save" and save() all go through _answerWith(), which stores the answer
 * before it closes the dialog; cancelling leaves the answer empty.
 */
#include "features/planning/planning_cell_dialog.h"

#include "ui_kit/growing_text_edit.h"
#include "features/planning/planning_dialog_parts.h"
#include "ui_kit/labelled_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {

PlanningCellDialog::PlanningCellDialog(const PlanningCellQuestion &question, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column =
        planning_dialog::begin(*this, QStringLiteral("planningCellDialog"), UiText::verbatim(question.title));
    _note = new GrowingTextEdit(question.note, minLines, maxLines);
    _note->setObjectName(QStringLiteral("planningCellNote"));
    // The hint is copied into the callback, which can run after the constructor's reference to the
    // question has ended.
    followLanguage(_note, [note = _note, hint = question.fieldHint]() { note->setPlaceholderText(uiText(hint)); });
    _note->setFixedWidth(fieldWidth);
    // The bytes need a name of their own: constData() points into them, and they must outlive the
    // call below.
    const QByteArray label = question.fieldLabel.toUtf8();
    column->addWidget(labelledField(label.constData(), _note));

    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    if (question.canRemove) {
        _remove = new LocalizedButton(QStringLiteral("Remove"), ButtonKind::text);
        _remove->setObjectName(QStringLiteral("planningCellRemove"));
        _remove->setIconName(question.removeIcon);
        _remove->setAutoDefault(false);
        connect(_remove, &QPushButton::clicked, this, [this] { _answerWith(true); });
        // Index 0 is before the stretch that buttonRow() put in, so "Remove" sits at the left
        // edge, away from "Cancel" and "Save" at the right.
        buttons->insertWidget(0, _remove);
    }
    buttons->addWidget(planning_dialog::cancelButton(*this, QStringLiteral("planningCellCancel")));
    LocalizedButton *save =
        planning_dialog::confirmButton(uiKey("Save"), QStringLiteral("save"), QStringLiteral("planningCellSave"));
    connect(save, &QPushButton::clicked, this, [this] { _answerWith(false); });
    buttons->addWidget(save);
    _note->setFocus();
}

// A removal carries an empty note whatever was typed. Saving takes the text untrimmed, so an
// emptied field gives an answer with an empty note, which differs from having no answer.
void PlanningCellDialog::_answerWith(bool remove)
{
    _answer = PlanningCellDraft{remove, remove ? QString() : _note->toPlainText()};
    accept();
}

} // namespace zembra
