/*
 * Lets the user name a connection, choose whether it is directed, or ask for its deletion. The
 * constructor fills the fields from a given connection or sets up a new one, and both the save and
 * the delete button end in _finish. That stores the fields in _draft and then accepts, so an
 * accepted dialog has its draft ready.
 */
#include "features/idea_map/idea_connection_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>

namespace zembra {

IdeaConnectionDialog::IdeaConnectionDialog(const std::optional<IdeaMapConnection> &connection, QWidget *parent)
    : QDialog(parent)
{
    QBoxLayout *layout = idea_map_dialog::frame(
        *this, "ideaConnectionDialog", UiText(connection ? uiKey("Edit connection") : uiKey("New connection")));
    _labelController = new QLineEdit(connection ? connection->label : QString());
    _labelController->setObjectName(QStringLiteral("ideaConnectionLabel"));
    _directed = new QCheckBox;
    // The text is set by a callback so that it can be renewed when the language changes. The
    // lambda holds the checkbox pointer itself and does not need the dialog.
    followLanguage(_directed,
                   [box = _directed]() { box->setText(uiText(QStringLiteral("Directed connection"))); });
    _directed->setObjectName(QStringLiteral("ideaConnectionDirected"));
    // A new connection starts out directed.
    _directed->setChecked(connection ? connection->directed : true);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(idea_map_dialog::kSpacing);
    fields->addWidget(idea_map_dialog::labelled(uiKey("Connection label"), _labelController));
    fields->addWidget(_directed);
    layout->addWidget(content);

    auto *actions = new QHBoxLayout;
    // Only an existing connection can be deleted, so a new one has no such button.
    if (connection) {
        auto *remove = new LocalizedButton(QStringLiteral("Delete connection"), ButtonKind::text);
        remove->setObjectName(QStringLiteral("ideaConnectionDelete"));
        remove->setIconName(QStringLiteral("delete"));
        // Even with the focus on this button, Enter goes to the default button, which saves.
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this] { _finish(true); });
        actions->addWidget(remove);
    }
    actions->addStretch(1);
    LocalizedButton *cancel = idea_map_dialog::cancelButton(*this, "ideaConnectionCancel");
    auto *save = new LocalizedButton(connection ? QStringLiteral("Save") : QStringLiteral("Create"), ButtonKind::filled);
    save->setObjectName(QStringLiteral("ideaConnectionSave"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { _finish(false); });
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    _labelController->setFocus();
}

// The draft has to be complete before accept(), which ends the dialog's exec. Saving trims the
// label, so "  leads to " becomes "leads to", and a label of blanks becomes empty; a delete
// request passes the text on as typed.
void IdeaConnectionDialog::_finish(bool deleteRequested)
{
    const QString label = _labelController->text();
    _draft = {deleteRequested ? label : ecma::trim(label), _directed->isChecked(), deleteRequested};
    accept();
}

} // namespace zembra
