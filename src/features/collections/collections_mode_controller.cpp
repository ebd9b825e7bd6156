#include "features/collections/collections_mode_controller.h"

#include "features/collections/collections_prompts.h"
#include "features/collections/collections_workspace.h"
#include "data/store/repositories/project_collections_repository.h"
#include "l10n/app_localizations.h"

namespace zembra {

CollectionsModeController::CollectionsModeController(WorkspaceWindowContext &context, CollectionsPrompts *prompts,
                                                     WorkspaceSaveRegistry *saves)
    : BookModeController(context, {QStringLiteral("collections"), QString::fromUtf8(uiKey("Collections")),
                                   QStringLiteral("bookmarks"), QStringLiteral("bookmarks"),
                                   QString::fromUtf8(uiKey("Open a book to use collections"))})
    , _ownPrompts(prompts ? nullptr : std::make_unique<DialogCollectionsPrompts>(saves))
    , _prompts(prompts ? prompts : _ownPrompts.get())
{
}

CollectionsModeController::~CollectionsModeController() = default;

QWidget *CollectionsModeController::makeScreen(QWidget *parent)
{
    // The workspace reads and writes the collections of the book it was made
    // for (the frame keeps that book open while it shows); another book gets
    // a new one.
    WorkspaceWindowContext &ctx = context();
    return new CollectionsWorkspace(
        *ctx.repository<ProjectCollectionsRepository>(), *_prompts, ctx.nodes(), [&ctx](qint64 nodeId) { ctx.openNode(nodeId); },
        [&ctx](const UiText &text) { ctx.showMessage(text.translated()); }, parent);
}

void CollectionsModeController::refreshScreen(QWidget *screen)
{
    static_cast<CollectionsWorkspace *>(screen)->setNodes(context().nodes());
}

} // namespace zembra
