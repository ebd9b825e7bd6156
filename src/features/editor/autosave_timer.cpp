#include "features/editor/autosave_timer.h"

#include <QTimer>

namespace zembra {

QtAutosaveTimer::QtAutosaveTimer()
    : _timer(std::make_unique<QTimer>())
{
    _timer->setSingleShot(true);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this] {
        // Moved out first: the callback may start the timer again.
        auto callback = std::move(_onTimeout);
        _onTimeout = nullptr;
        if (callback)
            callback();
    });
}

QtAutosaveTimer::~QtAutosaveTimer() = default;

void QtAutosaveTimer::start(std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    _onTimeout = std::move(onTimeout);
    _timer->start(delay);
}

void QtAutosaveTimer::stop()
{
    _timer->stop();
    _onTimeout = nullptr;
}

bool QtAutosaveTimer::isActive() const
{
    return _timer->isActive();
}

} // namespace zembra
