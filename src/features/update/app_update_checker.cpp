/*
 * Passes on the version and build of a found release as the offer, and keeps the full record so
 * that a later request to open the offer can be matched to it by release id.
 */
#include "features/update/app_update_checker.h"

#include <QNetworkAccessManager>

namespace zembra {

AppUpdateChecker::AppUpdateChecker(UrlOpener &opener)
    : _network(std::make_unique<QNetworkAccessManager>())
    , _service(std::make_unique<AppUpdateService>(*_network, opener))
{
}

AppUpdateChecker::~AppUpdateChecker() = default;

QCoro::Task<std::optional<WorkspaceUpdateOffer>> AppUpdateChecker::checkForUpdate()
{
    const std::optional<AppUpdateInfo> found = co_await _service->checkForUpdate();
    // A check that finds nothing clears the record too, so an offer from before it is refused by
    // openUpdate.
    _lastFound = found;
    if (!found) {
        std::optional<WorkspaceUpdateOffer> none;
        co_return none;
    }
    std::optional<WorkspaceUpdateOffer> offer = WorkspaceUpdateOffer{found->release.version, found->release.build};
    co_return offer;
}

bool AppUpdateChecker::openUpdate(const WorkspaceUpdateOffer &offer)
{
    if (!_lastFound || _lastFound->releaseId() != offer.releaseId())
        return false;
    return _service->openUpdate(*_lastFound);
}

} // namespace zembra
