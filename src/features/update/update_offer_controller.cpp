/*
 * Holds the current offer and the id of the dismissed one. It emits changed when a check has
 * stored its result or a dismissal clears the offer. The timer only signals that a check is due;
 * the check itself runs when checkForUpdates is called.
 */
#include "features/update/update_offer_controller.h"

#include "jobs/await_guard.h"

#include <QTimer>

namespace zembra {

UpdateOfferController::UpdateOfferController(QObject *parent)
    : QObject(parent)
{
}

void UpdateOfferController::startTimer()
{
    if (!_timer) {
        _timer = new QTimer(this);
        _timer->setInterval(updateIntervalMs);
        connect(_timer, &QTimer::timeout, this, &UpdateOfferController::checkDue);
    }
    _timer->start();
}

void UpdateOfferController::stop()
{
    if (_timer)
        _timer->stop();
}

QCoro::Task<> UpdateOfferController::checkForUpdates()
{
    if (_checking || !_service)
        co_return;
    _checking = true;
    const AwaitGuard self(this);
    // The flag is cleared however the check ends, an error included.
    struct ClearFlag
    {
        AwaitGuard<UpdateOfferController> controller;
        ~ClearFlag()
        {
            if (controller)
                controller->_checking = false;
        }
    } clear{self};
    std::optional<WorkspaceUpdateOffer> offer = co_await _service->checkForUpdate();
    // The controller may be destroyed during the wait, so no member is touched before this test.
    if (!self)
        co_return;
    // With nothing dismissed the comparison is with an empty text, which no id equals, as each
    // contains a plus sign.
    if (offer && offer->releaseId() == _dismissedReleaseId.value_or(QString()))
        offer.reset();
    _availableUpdate = offer;
    emit changed();
}

void UpdateOfferController::dismiss()
{
    if (!_availableUpdate)
        return;
    _dismissedReleaseId = _availableUpdate->releaseId();
    _availableUpdate.reset();
    emit changed();
}

bool UpdateOfferController::open()
{
    // Having nothing to open is not reported as a failure.
    if (!_availableUpdate || !_service)
        return true;
    return _service->openUpdate(*_availableUpdate);
}

} // namespace zembra
