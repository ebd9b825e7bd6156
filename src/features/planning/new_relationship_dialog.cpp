/*
 * Lets the user pick one of the candidates, name the relationship and add details, and turns that
 * into an optional draft. The candidates are kept for the life of the dialog, because the chosen
 * row is looked up in them when "Add" or save() runs _add(). As the dialog is accepted with or
 * without a draft, the caller goes by draft() and not by the result code.
 */
#include "features/planning/new_relationship_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/growing_text_edit.h"
#include "features/planning/planning_dialog_parts.h"
#include "ui_kit/labelled_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int detailsMinLines = 3;
constexpr int detailsMaxLines = 6;

} // namespace

NewRelationshipDialog::NewRelationshipDialog(std::vector<PlanningItem> candidates, QWidget *parent)
    : QDialog(parent), _candidates(std::move(candidates))
{
    QVBoxLayout *column =
        planning_dialog::begin(*this, QStringLiteral("newRelationshipDialog"), UiText("New relationship"));
    // The rows are added in the order of _candidates, so a row's index is also the index in the
    // vector; _add() relies on this, and sorting or filtering the box alone would pick the wrong
    // character. The loop reads the member because the parameter has been moved from.
    _character = new QComboBox;
    _character->setObjectName(QStringLiteral("newRelationshipCharacter"));
    for (const PlanningItem &candidate : _candidates)
        _character->addItem(candidate.name, candidate.id);
    _label = new QLineEdit;
    _label->setObjectName(QStringLiteral("newRelationshipLabel"));
    // The placeholder is set inside the callback so that it can be translated again when the
    // language changes.
    followLanguage(_label, [field = _label]() { field->setPlaceholderText(uiText(QStringLiteral("Friends, rivals, family..."))); });
    _details = new GrowingTextEdit(QString(), detailsMinLines, detailsMaxLines);
    _details->setObjectName(QStringLiteral("newRelationshipDetails"));

    auto *content = new QWidget;
    content->setFixedWidth(contentWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(planning_dialog::fieldSpacing);
    fields->addWidget(labelledField(uiKey("Character"), _character));
    fields->addWidget(labelledField(uiKey("Relationship"), _label));
    fields->addWidget(labelledField(uiKey("Details"), _details));
    column->addWidget(content);

    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    buttons->addWidget(planning_dialog::cancelButton(*this, QStringLiteral("newRelationshipCancel")));
    LocalizedButton *add =
        planning_dialog::confirmButton(uiKey("Add"), QStringLiteral("add"), QStringLiteral("newRelationshipAdd"));
    connect(add, &QPushButton::clicked, this, &NewRelationshipDialog::_add);
    buttons->addWidget(add);
    // The first candidate is already chosen when the box is filled, so typing starts at the label.
    _label->setFocus();
    // Enter in a field presses none of the buttons.
    setEnterAction(*this, nullptr);
}

// Makes a draft only from a label that is not blank and a valid row. With no candidates
// currentIndex() is -1 and the range check keeps the vector from being read; with three candidates
// and the second one chosen, the index is 1 and the id comes from _candidates[1]. Blank details
// become nullopt. The dialog closes in each case.
void NewRelationshipDialog::_add()
{
    const QString label = ecma::trim(_label->text());
    const QString details = ecma::trim(_details->toPlainText());
    const int chosen = _character->currentIndex();
    if (!label.isEmpty() && chosen >= 0 && chosen < int(_candidates.size()))
        _draft = RelationshipDraft{_candidates[size_t(chosen)].id, label,
                                   details.isEmpty() ? std::nullopt : std::optional<QString>(details)};
    accept();
}

} // namespace zembra
