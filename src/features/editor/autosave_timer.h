#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace zembra {

// The one-shot timer behind an editing session's automatic save. Behind an
// interface so that tests can fire it by hand instead of waiting.
class AutosaveTimer
{
public:
    virtual ~AutosaveTimer() = default;
    // (Re)starts the timer; onTimeout runs once when it expires.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The real timer, on the Qt event loop.
class QtAutosaveTimer : public AutosaveTimer
{
public:
    QtAutosaveTimer();
    ~QtAutosaveTimer() override;

    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
    void stop() override;
    bool isActive() const override;

private:
    std::unique_ptr<QTimer> _timer;
    std::function<void()> _onTimeout;
};

} // namespace zembra
