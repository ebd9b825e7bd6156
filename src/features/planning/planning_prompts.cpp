#include "features/planning/planning_prompts.h"

#include "features/planning/new_plot_thread_dialog.h"
#include "features/planning/new_relationship_dialog.h"
#include "features/planning/planning_cell_dialog.h"
#include "features/planning/planning_dialog_parts.h"
#include "features/planning/planning_draft_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int confirmationWidth = 420;

} // namespace

std::optional<PlanningDraft> DialogPlanningPrompts::askPlanningDraft(QWidget *parent, const QString &title,
                                                                     PlanningItemType type,
                                                                     const std::optional<PlanningItem> &item)
{
    PlanningDraftDialog dialog(title, type, item, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

bool DialogPlanningPrompts::confirmDeletion(QWidget *parent, const PlanningItem &item)
{
    QDialog dialog(parent);
    QVBoxLayout *column =
        planning_dialog::begin(dialog, QStringLiteral("planningDeleteDialog"), UiText("Delete planning item"));
    // Shown as written: it holds the item's name.
    auto *message = new QLabel(QStringLiteral("Delete \"%1\"? Links to chapters will be removed.").arg(item.name));
    message->setObjectName(QStringLiteral("planningDeleteMessage"));
    message->setWordWrap(true);
    message->setFixedWidth(confirmationWidth);
    applyTextStyle(message, AppTextStyle::bodyMedium);
    setThemeForeground(message, ColorRole::onSurfaceVariant);
    column->addWidget(message);
    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    LocalizedButton *cancel = planning_dialog::cancelButton(dialog, QStringLiteral("planningDeleteCancel"));
    buttons->addWidget(cancel);
    LocalizedButton *confirm = planning_dialog::confirmButton(uiKey("Delete"), QStringLiteral("delete"),
                                                              QStringLiteral("planningDeleteConfirm"));
    confirm->setDefault(false);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(confirm);
    // Enter must not delete anything: the safe answer has the focus.
    cancel->setDefault(true);
    cancel->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

std::optional<RelationshipDraft> DialogPlanningPrompts::askRelationship(QWidget *parent,
                                                                        const std::vector<PlanningItem> &candidates)
{
    NewRelationshipDialog dialog(candidates, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

std::optional<PlanningCellDraft> DialogPlanningPrompts::askCellNote(QWidget *parent,
                                                                    const PlanningCellQuestion &question)
{
    PlanningCellDialog dialog(question, parent);
    dialog.exec();
    return dialog.answer();
}

std::optional<PlotThreadDraft> DialogPlanningPrompts::askPlotThread(QWidget *parent)
{
    NewPlotThreadDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

void DialogPlanningPrompts::run(QDialog &dialog)
{
    // The grids are full-window pages; the relationships dialog keeps its size.
    if (dialog.objectName() != QLatin1String("characterRelationshipsDialog"))
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

} // namespace zembra
