#include "features/collections/collections_mode_controller.h"

#include "features/collections/collections_workspace.h"
#include "data/store/repositories/project_collections_repository.h"
#include "l10n/app_localizations.h"

namespace zembra {

namespace {

CollectionsWorkspaceInputs inputsFrom(WorkspaceWindowContext &context)
{
    return {context.repository<ProjectCollectionsRepository>(), context.nodes(), [&context](qint64 nodeId) { context.openNode(nodeId); }};
}

} // namespace

CollectionsModeController::CollectionsModeController(WorkspaceWindowContext &context)
    : BookModeController(context, {QStringLiteral("collections"), QString::fromUtf8(uiKey("Collections")),
                                   QStringLiteral("bookmarks"), QStringLiteral("bookmarks"),
                                   QString::fromUtf8(uiKey("Open a book to use collections"))})
{
}

QWidget *CollectionsModeController::makeScreen(QWidget *parent)
{
    return new CollectionsWorkspace(inputsFrom(context()), parent);
}

void CollectionsModeController::refreshScreen(QWidget *screen)
{
    static_cast<CollectionsWorkspace *>(screen)->setInputs(inputsFrom(context()));
}

} // namespace zembra
