/*
 * Asks for confirmation and reports it only through the dialog's result: accepted for "Delete",
 * rejected for "Cancel". Nothing is deleted here; the caller acts on the result.
 */
#include "features/planning/planning_delete_dialog.h"

#include "features/planning/planning_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

PlanningDeleteDialog::PlanningDeleteDialog(const PlanningItem &item, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column =
        planning_dialog::begin(*this, QStringLiteral("planningDeleteDialog"), UiText("Delete planning item"));
    // The name is filled into the {name} placeholder, so the sentence around it can be translated
    // as a whole.
    auto *message = new LocalizedText(UiText::withValues(
        QStringLiteral("Delete \"{name}\"? Links to chapters will be removed."), {{QStringLiteral("name"), item.name}}));
    message->setObjectName(QStringLiteral("planningDeleteMessage"));
    message->setWordWrap(true);
    message->setFixedWidth(messageWidth);
    applyTextStyle(message, AppTextStyle::bodyMedium);
    setThemeForeground(message, ColorRole::onSurfaceVariant);
    column->addWidget(message);
    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    LocalizedButton *cancel = planning_dialog::cancelButton(*this, QStringLiteral("planningDeleteCancel"));
    buttons->addWidget(cancel);
    LocalizedButton *confirm = planning_dialog::confirmButton(uiKey("Delete"), QStringLiteral("delete"),
                                                              QStringLiteral("planningDeleteConfirm"));
    // confirmButton() makes its button the default, which would let Enter delete, so that is taken
    // back here.
    confirm->setDefault(false);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    // cancelButton() turns autoDefault off, so focus alone would not make "Cancel" the default
    // button; it is set explicitly, and the focus lets the space bar cancel too.
    cancel->setDefault(true);
    cancel->setFocus();
}

} // namespace zembra
