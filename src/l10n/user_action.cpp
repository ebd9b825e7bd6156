#include "l10n/user_action.h"

#include "jobs/modal_dialogs.h"

#include <QCoreApplication>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <utility>

namespace zembra {

namespace {

int runningActions = 0;

QList<QPointer<QObject>> &retiredObjects()
{
    static QList<QPointer<QObject>> objects;
    return objects;
}

bool flushQueued = false;

// The end of the program may come inside a dialog's or a menu's loop (a
// termination signal while a question is open): the quit ends every loop at
// once, and the later turn the retired objects wait for never comes. Once
// the application's loop has returned, no user action and no dialog runs
// any more, so what is left goes now, after every handler of aboutToQuit (the
// window's last saves among them) has run: the deferred deletions posted
// here are delivered before exec() returns. Objects retired without a
// parent would otherwise outlive the window.
void deleteRetiredAtQuit()
{
    const QList<QPointer<QObject>> retired = std::exchange(retiredObjects(), {});
    for (const QPointer<QObject> &object : retired) {
        if (object)
            object->deleteLater();
    }
}

void hookQuit()
{
    // Once per application object.
    static QPointer<QCoreApplication> hooked;
    if (!QCoreApplication::instance() || hooked == QCoreApplication::instance())
        return;
    hooked = QCoreApplication::instance();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     &deleteRetiredAtQuit);
}

// Deletes the retired objects once no user action runs and no dialog or
// popup menu runs its loop: a retired screen may be the parent of the dialog
// whose loop runs now (made on the stack of the handler that opened it), and
// must outlive that handler. Posted from the loop the action started in (or
// an outer one): the senders are deleted once their event handlers have
// returned.
void flushRetired()
{
    if (runningActions > 0 || retiredObjects().isEmpty())
        return;
    if (modalLoopRunning()) {
        if (!flushQueued) {
            flushQueued = true;
            whenNoModalLoop(nullptr, [](bool) {
                flushQueued = false;
                flushRetired();
            });
        }
        return;
    }
    const QList<QPointer<QObject>> retired = std::exchange(retiredObjects(), {});
    for (const QPointer<QObject> &object : retired) {
        if (object)
            object->deleteLater();
    }
}

} // namespace

void runUserAction(const std::function<void()> &action)
{
    if (!action)
        return;
    // A copy: the redraw the action causes may replace the function it came from.
    const std::function<void()> call = action;
    struct Running {
        Running() { ++runningActions; }
        ~Running()
        {
            if (--runningActions == 0)
                flushRetired();
        }
    } running;
    call();
}

void deleteAfterUserActions(QObject *object)
{
    if (!object)
        return;
    if (runningActions > 0 || modalLoopRunning()) {
        hookQuit();
        retiredObjects().append(object);
        flushRetired();
    } else {
        object->deleteLater();
    }
}

void clearMenuAfterUserActions(QMenu *menu)
{
    if (!menu)
        return;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        menu->removeAction(action);
        // As QMenu::clear: only the entries the menu made and nothing else shows.
        if (action->parent() == menu && action->associatedObjects().isEmpty()) {
            action->setParent(nullptr);
            deleteAfterUserActions(action);
        }
    }
}

} // namespace zembra
