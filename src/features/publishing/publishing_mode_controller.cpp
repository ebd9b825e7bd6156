/*
 * Hosts the publishing package screen as a book mode. The screen is created, or later refreshed,
 * from one bundle of inputs built here, which carries the open project, the save handle, the
 * registry and a way to show messages. Leaving goes through the same save handle, so the screen
 * decides whether the mode may close.
 */
#include "features/publishing/publishing_mode_controller.h"

#include "features/publishing/publishing_package_workspace.h"
#include "l10n/app_localizations.h"

namespace zembra {

PublishingModeController::PublishingModeController(WorkspaceWindowContext &context, WorkspaceSaveRegistry *saves)
    : BookModeController(context, {QStringLiteral("publishing"), QString::fromUtf8(uiKey("Publishing package")),
                                   QStringLiteral("outbox"), QStringLiteral("outbox"),
                                   QString::fromUtf8(uiKey("Open a book to prepare a publishing package"))})
    , _saves(saves)
{
}

QCoro::Task<bool> PublishingModeController::aboutToLeave()
{
    const std::optional<bool> saved = co_await _saveHandle.saveIfNeeded();
    // A handle that returns no result does not block leaving; just an explicit false does.
    co_return saved.value_or(true);
}

PublishingPackageWorkspaceInputs PublishingModeController::screenInputs()
{
    WorkspaceWindowContext *window = &context();
    return {context().project(), &_saveHandle, _saves, [window](const QString &text) { window->showMessage(text); }};
}

QWidget *PublishingModeController::makeScreen(QWidget *parent)
{
    return new PublishingPackageWorkspace(screenInputs(), parent);
}

void PublishingModeController::refreshScreen(QWidget *screen)
{
    static_cast<PublishingPackageWorkspace *>(screen)->setInputs(screenInputs());
}

} // namespace zembra
