#include "features/publishing/publishing_mode_controller.h"

#include "features/publishing/publishing_package_workspace.h"
#include "data/store/repositories/project_publishing_repository.h"
#include "l10n/app_localizations.h"

namespace zembra {

PublishingModeController::PublishingModeController(WorkspaceWindowContext &context)
    : BookModeController(context, {QStringLiteral("publishing"), QString::fromUtf8(uiKey("Publishing package")),
                                   QStringLiteral("outbox"), QStringLiteral("outbox"),
                                   QString::fromUtf8(uiKey("Open a book to prepare a publishing package"))})
{
}

QCoro::Task<bool> PublishingModeController::aboutToLeave()
{
    const std::optional<bool> saved = co_await _saveHandle.saveIfNeeded();
    co_return saved.value_or(true);
}

QWidget *PublishingModeController::makeScreen(QWidget *parent)
{
    return new PublishingPackageWorkspace({context().repository<ProjectPublishingRepository>(), &_saveHandle}, parent);
}

void PublishingModeController::refreshScreen(QWidget *screen)
{
    static_cast<PublishingPackageWorkspace *>(screen)->setInputs({context().repository<ProjectPublishingRepository>(), &_saveHandle});
}

} // namespace zembra
