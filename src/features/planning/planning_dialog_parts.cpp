/*
 * Supplies the common frame of the planning dialogs. A dialog calls begin() for the titled column,
 * adds its content, then calls buttonRow() on that column and fills the row with its buttons. The
 * order of calls is the order on screen.
 */
#include "features/planning/planning_dialog_parts.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra::planning_dialog {

QVBoxLayout *begin(QDialog &dialog, const QString &objectName, const UiText &title)
{
    dialog.setObjectName(objectName);
    // The title is captured by value, as the callback runs again on later language changes, long
    // after this call has returned.
    followLanguage(&dialog, [&dialog, title]() { dialog.setWindowTitle(title.translated()); });
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(16);
    auto *heading = new LocalizedText(title);
    // The heading's name is derived from the dialog's: "planningCellDialog" gives
    // "planningCellDialogTitle".
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setWordWrap(true);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    column->addWidget(heading);
    return column;
}

// The leading stretch pushes buttons added later to the right; a button inserted at index 0 stays
// at the left.
QHBoxLayout *buttonRow(QBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

LocalizedButton *cancelButton(QDialog &dialog, const QString &objectName)
{
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(objectName);
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return cancel;
}

// The button becomes the dialog's default but is connected to nothing, so the caller must connect
// clicked itself.
LocalizedButton *confirmButton(const char *englishText, const QString &icon, const QString &objectName)
{
    auto *button = new LocalizedButton(QString::fromUtf8(englishText), ButtonKind::filled);
    button->setObjectName(objectName);
    button->setIconName(icon);
    button->setDefault(true);
    return button;
}

} // namespace zembra::planning_dialog
