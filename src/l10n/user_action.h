#pragma once

#include <QObject>

class QMenu;

#include <functional>

namespace zembra {

// A user action (a click, a menu entry) may open a modal dialog whose nested
// event loop redraws the window. A redraw that drops the widget or menu the
// action came from must not delete it while the action is still running:
// Qt touches the sender again when the action returns.
//
// runUserAction runs an action and marks the time it runs; deleteAfterUserActions
// deletes an object later, once no user action is running any more and no
// modal dialog or popup menu runs its loop (the object may be the parent of
// that dialog, made on the stack of whatever opened it: a job's result, a
// command from the host).
void runUserAction(const std::function<void()> &action);
void deleteAfterUserActions(QObject *object);
// Empties a menu at once; the entries it owned are deleted as above.
void clearMenuAfterUserActions(QMenu *menu);

} // namespace zembra
