#include "l10n/user_action.h"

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
            if (--runningActions > 0)
                return;
            // Posted from the loop the action started in: the senders are
            // deleted once their event handlers have returned.
            const QList<QPointer<QObject>> retired = std::exchange(retiredObjects(), {});
            for (const QPointer<QObject> &object : retired) {
                if (object)
                    object->deleteLater();
            }
        }
    } running;
    call();
}

void deleteAfterUserActions(QObject *object)
{
    if (!object)
        return;
    if (runningActions > 0)
        retiredObjects().append(object);
    else
        object->deleteLater();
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
