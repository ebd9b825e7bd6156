/*
 * Answers the planning questions with modal dialogs, each living on the stack for one call.
 * Dialogs that take input run through execKeepingInput() with the save registry and a callback
 * that saves what was typed; the deletion question and run() use a plain exec().
 */
#include "features/planning/planning_prompts.h"

#include "features/planning/new_plot_thread_dialog.h"
#include "features/planning/new_relationship_dialog.h"
#include "features/planning/planning_cell_dialog.h"
#include "features/planning/planning_delete_dialog.h"
#include "features/planning/planning_draft_dialog.h"
#include "ui_kit/dialog_input_keeper.h"
#include "ui_kit/full_window_page.h"

#include <QDialog>

namespace zembra {

std::optional<PlanningDraft> DialogPlanningPrompts::askPlanningDraft(QWidget *parent, const UiText &title,
                                                                     PlanningItemType type,
                                                                     const std::optional<PlanningItem> &item)
{
    PlanningDraftDialog dialog(title, type, item, parent);
    // Every way of closing the dialog other than accepting it, Escape included, gives no draft.
    if (execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

bool DialogPlanningPrompts::confirmDeletion(QWidget *parent, const PlanningItem &item)
{
    PlanningDeleteDialog dialog(item, parent);
    // Dismissing the dialog counts as a no.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<RelationshipDraft> DialogPlanningPrompts::askRelationship(QWidget *parent,
                                                                        const std::vector<PlanningItem> &candidates)
{
    NewRelationshipDialog dialog(candidates, parent);
    if (execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

std::optional<PlanningCellDraft> DialogPlanningPrompts::askCellNote(QWidget *parent,
                                                                    const PlanningCellQuestion &question)
{
    PlanningCellDialog dialog(question, parent);
    // The result code is not used here: answer() has to tell three endings apart, a saved note, a
    // removed cell and a cancelled dialog.
    execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); });
    return dialog.answer();
}

std::optional<PlotThreadDraft> DialogPlanningPrompts::askPlotThread(QWidget *parent)
{
    NewPlotThreadDialog dialog(parent);
    if (execKeepingInput(dialog, _saves, [&dialog]() { dialog.save(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

// The dialog is recognised by its object name, so renaming it would make it fill the window. The
// size is set before exec(), which returns only when the dialog has closed.
void DialogPlanningPrompts::run(QDialog &dialog)
{
    // The grids are full-window pages; the relationships dialog keeps its size.
    if (dialog.objectName() != QLatin1String("characterRelationshipsDialog"))
        fillWindow(dialog, dialog.parentWidget());
    dialog.exec();
}

} // namespace zembra
