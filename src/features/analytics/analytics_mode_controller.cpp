/*
 * Gives the book analysis screen its data and its ways back into the window. Creating a screen and
 * refreshing one both go through the same helper, so a reused screen gets the same set of project,
 * selection, callbacks and services as a new one.
 */
#include "features/analytics/analytics_mode_controller.h"

#include "features/analytics/book_analytics_workspace.h"
#include "l10n/app_localizations.h"

namespace zembra {

namespace {

// The callbacks built here capture the context by reference, so it must outlive the screen that
// holds them.
BookAnalyticsWorkspaceInputs inputsFrom(WorkspaceWindowContext &context, AiSettingsStore *settings,
                                        FilePanels *filePanels)
{
    // Read once per call: the inputs carry the id selected now, and a later selection needs
    // another refresh.
    const std::optional<BookNode> selected = context.selectedNode();
    AiAudienceServices audience;
    audience.settings = settings;
    audience.filePanels = filePanels;
    // The tab's texts arrive translated; the message bar shows them as they are.
    audience.showMessage = [&context](const QString &text) { context.showMessage(text); };
    return {context.project(), [&context](qint64 nodeId) { context.openNode(nodeId); },
            selected ? std::optional(selected->id) : std::nullopt, [&context]() { context.refreshNodes(); },
            std::move(audience)};
}

} // namespace

AnalyticsModeController::AnalyticsModeController(WorkspaceWindowContext &context, AiSettingsStore *settings,
                                                 FilePanels *filePanels)
    : BookModeController(context, {QStringLiteral("analytics"), QString::fromUtf8(uiKey("Book analysis")),
                                   QStringLiteral("analytics"), QStringLiteral("analytics"),
                                   QString::fromUtf8(uiKey("Open a book to analyze it"))})
    , _settings(settings)
    , _filePanels(filePanels)
{
}

QWidget *AnalyticsModeController::makeScreen(QWidget *parent)
{
    return new BookAnalyticsWorkspace(inputsFrom(context(), _settings, _filePanels), parent);
}

void AnalyticsModeController::refreshScreen(QWidget *screen)
{
    // The cast is unchecked and relies on the screen being one that makeScreen built.
    static_cast<BookAnalyticsWorkspace *>(screen)->setInputs(inputsFrom(context(), _settings, _filePanels));
}

} // namespace zembra
