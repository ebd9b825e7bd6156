/*
 * Builds a confirmation that reports only through its dialog result: the confirming button is
 * wired to accept(), and nothing in it touches the stored collection, so the deletion has to
 * follow from an accepted result.
 */
#include "features/collections/delete_collection_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QVBoxLayout>

namespace zembra {

DeleteCollectionDialog::DeleteCollectionDialog(QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("deleteCollectionDialog"), QString::fromUtf8(uiKey("Delete collection")),
                            parent)
{
    auto *message =
        new LocalizedText(QStringLiteral("The chapters remain in the manuscript. Only the collection will be deleted."));
    message->setWordWrap(true);
    message->setFixedWidth(contentWidth);
    setThemeForeground(message, ColorRole::onSurfaceVariant);
    content()->addWidget(message);
    LocalizedButton *cancel = addCancelButton(QStringLiteral("deleteCollectionCancel"));
    LocalizedButton *remove = addButton(QStringLiteral("deleteCollectionConfirm"), UiText(uiKey("Delete")),
                                        ButtonKind::filled, QStringLiteral("delete_outline"));
    connect(remove, &QPushButton::clicked, this, &QDialog::accept);
    // Default and focus cover different keys: the default button answers Enter while focus is on
    // something other than a button, and focus makes Space press Cancel as well.
    cancel->setDefault(true);
    cancel->setFocus();
}

} // namespace zembra
