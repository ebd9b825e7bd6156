/*
 * Asks for one name and keeps it for the caller to read: Enter in the field, the Create button and
 * save() all end in _submit(), so no path accepts the dialog without a name.
 */
#include "features/collections/new_collection_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zembra {

NewCollectionDialog::NewCollectionDialog(QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("newCollectionDialog"), QString::fromUtf8(uiKey("New collection")), parent)
{
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("new-collection-name"));
    _field->setFixedWidth(contentWidth);
    connect(_field, &QLineEdit::returnPressed, this, &NewCollectionDialog::_submit);
    content()->addWidget(labelled(uiKey("Name"), _field));
    addCancelButton(QStringLiteral("newCollectionCancel"));
    QPushButton *create =
        addButton(QStringLiteral("newCollectionCreate"), UiText(uiKey("Create")), ButtonKind::filled);
    connect(create, &QPushButton::clicked, this, &NewCollectionDialog::_submit);
    _field->setFocus();
}

void NewCollectionDialog::_submit()
{
    // Trimming comes before the test, so a field holding only spaces counts as empty and leaves
    // _name unset.
    const QString name = ecma::trim(_field->text());
    if (name.isEmpty())
        return;
    // Stored before accept(), whose signals may lead a listener to read name() at once.
    _name = name;
    accept();
}

} // namespace zembra
