#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>

namespace zembra {

// Whether a modal dialog runs now: a question, a file panel, a full-window
// page. The window behind it takes no click, and nothing the user did not
// start inside that dialog may run or open under it.
bool modalDialogRunning();

// Whether a modal dialog or a popup menu runs now: either runs a loop of its
// own inside the event that opened it, so a widget it belongs to must stay.
bool modalLoopRunning();

// Calls `then` on a later turn of the event loop once no modal dialog and no
// popup menu runs any more: after the last one has closed and the loop that
// ran it has returned. Each waiter is called on a turn of its own, in the
// order they came, so that one that opens a dialog holds the others back
// until it closes. `then` learns whether `context` still exists (no context
// counts as existing); when the context goes first, `then` is called with
// false on a later turn, whatever runs then.
void whenNoModalLoop(QObject *context, std::function<void(bool alive)> then);

// The same awaited from a coroutine, which goes on at once when nothing
// modal runs. The result tells whether the context still exists:
//
//     const bool alive = co_await noModalLoop(this);
//     if (!alive)
//         co_return;
class NoModalLoop
{
public:
    explicit NoModalLoop(QObject *context)
        : _context(context)
        , _hasContext(context != nullptr)
    {
    }

    bool await_ready() const { return !alive() || !modalLoopRunning(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        whenNoModalLoop(_context, [this, waiting](bool alive) {
            _resumedAlive = alive;
            waiting.resume();
        });
    }
    bool await_resume() const { return _resumedAlive && alive(); }

private:
    bool alive() const { return !_hasContext || _context; }

    QPointer<QObject> _context;
    bool _hasContext = false;
    bool _resumedAlive = true;
};

inline NoModalLoop noModalLoop(QObject *context)
{
    return NoModalLoop(context);
}

} // namespace zembra
