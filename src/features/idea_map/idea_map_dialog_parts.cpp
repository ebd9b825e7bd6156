/*
 * Supplies the shared pieces of the idea map dialogs. A caller frames its dialog first, then adds
 * labelled editors and an action row to the column it gets back.
 */
#include "features/idea_map/idea_map_dialog_parts.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra::idea_map_dialog {

QBoxLayout *frame(QDialog &dialog, const char *objectName, const UiText &title)
{
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setWindowTitle(title.translated());
    // Constructing the layout on the dialog installs it at once, so the dialog owns it and the
    // widgets added to it.
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    auto *heading = new LocalizedText(title);
    // The heading's name derives from the dialog's: "importDialog" gives "importDialogTitle".
    heading->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Title"));
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    layout->addWidget(heading);
    return layout;
}

QWidget *labelled(const char *english, QWidget *editor)
{
    return labelledField(english, editor);
}

QHBoxLayout *actionRow()
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    return row;
}

LocalizedButton *cancelButton(QDialog &dialog, const char *objectName)
{
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QString::fromLatin1(objectName));
    // Push buttons inside a QDialog start out auto-default, so without this Enter could trigger
    // Cancel.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return cancel;
}

} // namespace zembra::idea_map_dialog
