/*
 * Stacks a button that opens a planning grid above a planning pane, both using the same store. A
 * click goes through `runUserAction` to `openGrid`, which lets the prompts run the dialog.
 * Afterwards the pane reloads, so it shows what was changed in the grid.
 */
#include "features/planning/planning_grid_workspace.h"

#include "features/planning/planning_grid_dialog.h"
#include "features/planning/planning_pane.h"
#include "features/planning/planning_prompts.h"
#include "l10n/localized_button.h"
#include "l10n/user_action.h"
#include "session/workspace_window_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zembra {

PlanningGridWorkspace::PlanningGridWorkspace(PlanningGridKind kind, std::shared_ptr<ProjectPlanningRepository> store,
                                             WorkspaceWindowContext &window, PlanningPrompts &prompts, QWidget *parent)
    : QWidget(parent), _kind(kind), _store(std::move(store)), _window(window), _prompts(prompts)
{
    const PlanningGridTexts texts = planningGridTexts(kind);
    setObjectName(kind == PlanningGridKind::characterArcs ? QStringLiteral("CharacterWorkspace")
                                                          : QStringLiteral("PlotWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    _open = new LocalizedButton(QString::fromUtf8(texts.openButton), ButtonKind::filled);
    _open->setObjectName(QStringLiteral("planningOpenGrid"));
    _open->setIconName(QString::fromLatin1(texts.openIcon));
    // Without a store the button is disabled; `openGrid` checks again because it is public and can
    // be called without the button.
    _open->setEnabled(_store != nullptr);
    connect(_open, &QPushButton::clicked, this, [this] { runUserAction([this] { openGrid(); }); });
    column->addWidget(_open, 0, Qt::AlignLeft);
    _pane = new PlanningPane(_store, texts.columnType, window, prompts);
    column->addWidget(_pane, 1);
}

void PlanningGridWorkspace::openGrid()
{
    if (!_store)
        return;
    // Notices when this workspace is deleted while the dialog runs; no member may be touched after
    // that.
    const QPointer<PlanningGridWorkspace> self(this);
    // On the heap: the screen may go while the dialog runs (another book
    // opened meanwhile), and takes its child dialog with it.
    const QPointer<PlanningGridDialog> dialog =
        new PlanningGridDialog(_kind, *_store, _window.nodes(), _window, _prompts, this);
    _prompts.run(*dialog);
    // If the dialog already went with its parent, the pointer is null and the delete does nothing.
    delete dialog.data();
    if (self)
        _pane->reload();
}

} // namespace zembra
