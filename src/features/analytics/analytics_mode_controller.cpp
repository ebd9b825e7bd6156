#include "features/analytics/analytics_mode_controller.h"

#include "features/analytics/book_analytics_workspace.h"
#include "l10n/app_localizations.h"

namespace zembra {

namespace {

BookAnalyticsWorkspaceInputs inputsFrom(WorkspaceWindowContext &context)
{
    const std::optional<BookNode> selected = context.selectedNode();
    return {context.project(), [&context](qint64 nodeId) { context.openNode(nodeId); },
            selected ? std::optional(selected->id) : std::nullopt, [&context]() { context.refreshNodes(); }};
}

} // namespace

AnalyticsModeController::AnalyticsModeController(WorkspaceWindowContext &context)
    : BookModeController(context, {QStringLiteral("analytics"), QString::fromUtf8(uiKey("Book analysis")),
                                   QStringLiteral("analytics"), QStringLiteral("analytics"),
                                   QString::fromUtf8(uiKey("Open a book to analyze it"))})
{
}

QWidget *AnalyticsModeController::makeScreen(QWidget *parent)
{
    return new BookAnalyticsWorkspace(inputsFrom(context()), parent);
}

void AnalyticsModeController::refreshScreen(QWidget *screen)
{
    static_cast<BookAnalyticsWorkspace *>(screen)->setInputs(inputsFrom(context()));
}

} // namespace zembra
