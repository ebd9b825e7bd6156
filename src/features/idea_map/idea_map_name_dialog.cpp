/*
 * Lays out a one-field dialog whose outcome is the ordinary QDialog result; the text stays in the
 * line edit, and value() reads it from there on request.
 */
#include "features/idea_map/idea_map_name_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QBoxLayout>
#include <QLineEdit>

namespace zembra {

IdeaMapNameDialog::IdeaMapNameDialog(const QString &englishTitle, const QString &initialValue, QWidget *parent)
    : QDialog(parent)
{
    QBoxLayout *layout = idea_map_dialog::frame(*this, "ideaMapNameDialog", UiText(englishTitle));
    _controller = new QLineEdit(initialValue);
    _controller->setObjectName(QStringLiteral("ideaMapNameField"));
    layout->addWidget(idea_map_dialog::labelled(uiKey("Title"), _controller));

    QHBoxLayout *actions = idea_map_dialog::actionRow();
    LocalizedButton *cancel = idea_map_dialog::cancelButton(*this, "ideaMapNameCancel");
    auto *save = new LocalizedButton(QStringLiteral("Save"), ButtonKind::filled);
    save->setObjectName(QStringLiteral("ideaMapNameSave"));
    // Nothing checks the text first, so an empty title closes the dialog as accepted too.
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    // Enter in the field submits as "Save" does.
    connect(_controller, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Typing goes to the title at once, without a click first.
    _controller->setFocus();
}

QString IdeaMapNameDialog::value() const
{
    // Trimmed on each call; the field itself keeps the spaces as typed.
    return ecma::trim(_controller->text());
}

} // namespace zembra
