#include "ui_kit/keyboard_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace zembra {

namespace {

bool takesKeys(const QWidget *widget, const QWidget *window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled();
}

// No dialog, question or menu is over the window, and it is the one the
// keys reach.
bool windowIsTheUsers(const QWidget *window)
{
    return window && QApplication::activeWindow() == window && !QApplication::activeModalWidget()
           && !QApplication::activePopupWidget();
}

} // namespace

KeyboardKeeper::KeyboardKeeper(QWidget *content, std::function<QWidget *()> heir)
    : QObject(content)
    , _content(content)
    , _heir(std::move(heir))
{
    connect(qApp, &QApplication::focusChanged, this, &KeyboardKeeper::focusChanged);
}

KeyboardKeeper::~KeyboardKeeper()
{
    unwatch();
}

QWidget *KeyboardKeeper::keptWindow() const
{
    return _content ? _content->window() : nullptr;
}

QWidget *KeyboardKeeper::firstTakingKeys(QWidget *window)
{
    // The window's first widget that takes the keys from the Tab key.
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy()
            && takesKeys(widget, window))
            return widget;
    }
    return nullptr;
}

void KeyboardKeeper::focusChanged(QWidget *old, QWidget *now)
{
    // Told while widgets may be in their destructors: nothing is reached
    // here. `now` has the keys and is whole; `old` is only compared.
    Move move;
    move.fromAddress = old;
    if (old && old == _focusNow.data())
        move.from = _focusNow;
    move.to = now;
    _focusNow = now;
    _moves.push_back(std::move(move));
    queueCheck();
}

void KeyboardKeeper::replay()
{
    QWidget *window = keptWindow();
    std::vector<Move> moves = std::exchange(_moves, {});
    if (!window)
        return;
    for (const Move &move : moves) {
        if (move.loss) {
            // Heard from a holder the keys have left since: stale.
            if (move.fromAddress != _holderAddress)
                continue;
            _holderAddress = nullptr;
            _lost = true;
            _firstTaken = false;
            _firstAfterLoss.clear();
            continue;
        }
        // The holder gave its keys away as it was deleted, disabled or
        // hidden (a window minimised or hidden as a whole keeps them).
        if (move.fromAddress && move.fromAddress == _holderAddress && !_lost) {
            QWidget *from = move.from.data();
            if (!from || (from->window()->isVisible() && (!from->isVisible() || !from->isEnabled()))) {
                _lost = true;
                _firstTaken = false;
            }
        }
        QWidget *now = move.to.data();
        const bool inWindow = now && now->window() == window;
        // Where the keys went first once the holder had gone: Qt's choice
        // (the next widget in the tab order, the first one when the window
        // is active again), or no widget.
        if (_lost && !_firstTaken && (inWindow || (!move.to && windowIsTheUsers(window)))) {
            _firstTaken = true;
            _firstAfterLoss = now;
        }
        if (inWindow)
            watch(now);
        else if (!move.to && QApplication::activeWindow() == window)
            unwatch();
    }
}

void KeyboardKeeper::watch(QWidget *widget)
{
    if (_holder == widget)
        return;
    unwatch();
    _holder = widget;
    _holderAddress = widget;
    widget->installEventFilter(this);
    // Deleted while the window is not active (a dialog over it): Qt forgets
    // it silently, and gives the keys to the first widget once the window is
    // active again.
    _holderDestroyed = connect(widget, &QObject::destroyed, this, [this]() {
        _holder.clear();
        holderLost();
    });
}

void KeyboardKeeper::unwatch()
{
    disconnect(_holderDestroyed);
    if (_holder)
        _holder->removeEventFilter(this);
    _holder.clear();
    _holderAddress = nullptr;
}

bool KeyboardKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // A window minimised or hidden as a whole keeps its keys for its return.
    if (watched == _holder && !event->spontaneous() && _holder->window()->isVisible()) {
        if (event->type() == QEvent::Hide || (event->type() == QEvent::EnabledChange && !_holder->isEnabled()))
            holderLost();
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardKeeper::holderLost()
{
    Move loss;
    loss.loss = true;
    loss.fromAddress = _holderAddress;
    _moves.push_back(std::move(loss));
    queueCheck();
}

void KeyboardKeeper::queueCheck()
{
    if (std::exchange(_checkQueued, true))
        return;
    // After the turn that moved the keys: the command that hid a widget may
    // still give them to another on purpose.
    QTimer::singleShot(0, this, [this]() {
        _checkQueued = false;
        replay();
        check();
    });
}

void KeyboardKeeper::check()
{
    QWidget *window = keptWindow();
    // Over a dialog or a menu, or in a window not active, the keys are
    // handed on once the window has them again.
    if (!windowIsTheUsers(window))
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool held = takesKeys(focus, window);
    const bool movedByQt = _lost && _firstTaken && focus == _firstAfterLoss;
    _lost = false;
    _firstTaken = false;
    _firstAfterLoss.clear();
    if (held && !movedByQt)
        return;
    QWidget *heir = _heir ? _heir() : nullptr;
    if (!takesKeys(heir, window))
        heir = held ? focus : firstTakingKeys(window);
    if (heir && heir != focus)
        heir->setFocus(Qt::OtherFocusReason);
}

} // namespace zembra
