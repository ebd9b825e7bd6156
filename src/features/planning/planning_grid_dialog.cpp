/*
 * Frames a planning grid as a page: a title bar on top and a PlanningGridPane below that loads the
 * grid and edits its cells. The dialog itself changes data only through createThread(), which asks
 * for a thread, stores it, refreshes the window and reloads the pane. The store, window and
 * prompts are kept as references, so they must outlive the dialog.
 */
#include "features/planning/planning_grid_dialog.h"

#include "data/store/repositories/project_planning_repository.h"
#include "features/planning/planning_grid_pane.h"
#include "features/planning/planning_messages.h"
#include "features/planning/planning_prompts.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "session/workspace_window_context.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zembra {

PlanningGridDialog::PlanningGridDialog(PlanningGridKind kind, ProjectPlanningRepository &store,
                                       std::vector<BookNode> nodes, WorkspaceWindowContext &window,
                                       PlanningPrompts &prompts, QWidget *parent)
    : QDialog(parent), _store(store), _window(window), _prompts(prompts)
{
    const PlanningGridTexts texts = planningGridTexts(kind);
    setObjectName(kind == PlanningGridKind::characterArcs ? QStringLiteral("characterArcDialog")
                                                          : QStringLiteral("plotGridDialog"));
    setWindowTitle(uiText(QString::fromUtf8(texts.dialogTitle)));
    setThemeBackground(this, ColorRole::surface);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("planningGridTitleBar"));
    setThemeBackground(bar, ColorRole::surfaceContainer);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(titleBarPadding * 2, titleBarPadding, titleBarPadding, titleBarPadding);
    auto *title = new LocalizedText(QString::fromUtf8(texts.dialogTitle));
    title->setObjectName(QStringLiteral("planningGridTitle"));
    applyTextStyle(title, AppTextStyle::titleLarge);
    barLayout->addWidget(title, 1);
    // Only the plot grid can add a column from here; the arcs grid shows the characters that the
    // store already holds.
    if (kind == PlanningGridKind::plotThreads) {
        auto *create = new IconButton(QStringLiteral("add_chart"), QStringLiteral("New plot thread"),
                                      [this] { runUserAction([this] { createThread(); }); });
        create->setObjectName(QStringLiteral("planningGridNewThread"));
        barLayout->addWidget(create);
    }
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this] { accept(); });
    close->setObjectName(QStringLiteral("planningGridClose"));
    barLayout->addWidget(close);
    column->addWidget(bar);

    // The pane loads itself while being constructed, so no separate reload is needed here. The
    // nodes are moved into it and must not be used afterwards.
    _pane = new PlanningGridPane(kind, store, std::move(nodes), window, prompts);
    column->addWidget(_pane, 1);
}

void PlanningGridDialog::createThread()
{
    // The dialog may be destroyed while the question is open. The guarded pointer then turns null,
    // and the check below returns before any member is touched.
    const QPointer<PlanningGridDialog> self(this);
    const std::optional<PlotThreadDraft> draft = _prompts.askPlotThread(this);
    if (!draft || !self)
        return;
    // A std::exception from the store or from the refresh ends up in reportPlanningError, with the
    // message going through the window.
    try {
        _store.createPlanningItem(PlanningItemType::plotThread, draft->name, draft->summary);
        _window.refreshPlanning();
    } catch (const std::exception &error) {
        reportPlanningError([this](const QString &message) { _window.showMessage(message); },
                            uiKey("Plot thread could not be saved: "), error);
    }
    // Runs after a failure too, so the grid again shows what the store really holds. A successful
    // creation gets its new column here.
    _pane->reload();
}

} // namespace zembra
