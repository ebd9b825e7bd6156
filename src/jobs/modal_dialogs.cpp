#include "jobs/modal_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <deque>
#include <utility>

namespace zembra {

namespace {

// Watches the windows that close while someone waits for the modal loops to
// end, and calls the waiters once none runs. Lives as long as the program.
class ModalLoopWatch : public QObject
{
public:
    static ModalLoopWatch &instance()
    {
        static ModalLoopWatch *watch = new ModalLoopWatch;
        return *watch;
    }

    void add(QObject *context, std::function<void(bool)> then)
    {
        _waiters.push_back(Waiter{context, context != nullptr, std::move(then)});
        if (context)
            connect(context, &QObject::destroyed, this, [this]() { queueCheck(); });
        if (!_filtering && qApp) {
            qApp->installEventFilter(this);
            _filtering = true;
        }
        // Nothing may close at all (the dialog was gone before the wait
        // began): the first look is one turn away.
        queueCheck();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::WindowUnblocked:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                queueCheck();
            break;
        default: break;
        }
        return false;
    }

private:
    struct Waiter
    {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(bool)> then;
    };

    // Looked at on a later turn: a dialog that hides is still in its loop,
    // which returns before a queued call of that turn runs.
    void queueCheck()
    {
        if (_checkQueued)
            return;
        _checkQueued = true;
        QMetaObject::invokeMethod(this, [this]() { check(); }, Qt::QueuedConnection);
    }

    void check()
    {
        _checkQueued = false;
        // A waiter whose context went learns it now.
        for (auto it = _waiters.begin(); it != _waiters.end(); ++it) {
            if (it->hasContext && !it->context) {
                const std::function<void(bool)> then = std::move(it->then);
                _waiters.erase(it);
                queueCheck();
                then(false);
                return;
            }
        }
        if (_waiters.empty()) {
            if (_filtering && qApp)
                qApp->removeEventFilter(this);
            _filtering = false;
            return;
        }
        // The next window that closes asks again.
        if (modalLoopRunning())
            return;
        const std::function<void(bool)> then = std::move(_waiters.front().then);
        _waiters.pop_front();
        // One waiter a turn: it may open a dialog of its own, under which the
        // others wait again.
        queueCheck();
        then(true);
    }

    std::deque<Waiter> _waiters;
    bool _checkQueued = false;
    bool _filtering = false;
};

} // namespace

bool modalDialogRunning()
{
    return QApplication::activeModalWidget() != nullptr;
}

bool modalLoopRunning()
{
    return modalDialogRunning() || QApplication::activePopupWidget() != nullptr;
}

void whenNoModalLoop(QObject *context, std::function<void(bool alive)> then)
{
    if (then)
        ModalLoopWatch::instance().add(context, std::move(then));
}

} // namespace zembra
