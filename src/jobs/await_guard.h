#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace zembra {

// What a coroutine checks after each real wait (a dialog, a reply, a
// background job) before it touches anything again: that the object it works
// for still exists and, when a test is given, that what it works on (the
// project, the item, the build) is still the one shown. The test is asked
// only while the owner exists, so it may reach into the owner.
//
//     const AwaitGuard alive(this);
//     const auto answer = co_await prompts->choose(...);
//     if (!alive)
//         co_return;
template<typename Owner>
class AwaitGuard
{
public:
    explicit AwaitGuard(Owner *owner, std::function<bool()> stillCurrent = {})
        : _owner(owner), _stillCurrent(std::move(stillCurrent))
    {
    }

    bool holds() const { return _owner && (!_stillCurrent || _stillCurrent()); }
    explicit operator bool() const { return holds(); }
    // The owner, null once it is gone.
    Owner *get() const { return _owner.data(); }
    Owner *operator->() const { return _owner.data(); }

private:
    QPointer<Owner> _owner;
    std::function<bool()> _stillCurrent;
};

} // namespace zembra
