#pragma once

#include "features/update/app_update_service.h"
#include "features/update/update_offer_controller.h"

#include <memory>

class QNetworkAccessManager;

namespace zembra {

// The update check as the workspace window uses it, over AppUpdateService
// with a network manager of its own.
class AppUpdateChecker : public WorkspaceUpdates
{
public:
    explicit AppUpdateChecker(UrlOpener &opener);
    ~AppUpdateChecker() override;

    QCoro::Task<std::optional<WorkspaceUpdateOffer>> checkForUpdate() override;
    bool openUpdate(const WorkspaceUpdateOffer &offer) override;

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    std::unique_ptr<AppUpdateService> _service;
    // The releases found, to hand the full record back when asked to open one.
    std::optional<AppUpdateInfo> _lastFound;
};

} // namespace zembra
