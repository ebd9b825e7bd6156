#include "session/command_registry.h"

#include "jobs/modal_dialogs.h"

#include <QAction>
#include <QPointer>

namespace zembra {

CommandRegistry::CommandRegistry(QObject *parent)
    : QObject(parent)
{
}

CommandRegistry::~CommandRegistry() = default;

QAction *CommandRegistry::add(const QString &id, const QString &englishText, Handler handler,
                              const QKeySequence &shortcut)
{
    Q_ASSERT(!_actions.contains(id));
    auto *action = new QAction(englishText, this);
    action->setObjectName(id);
    action->setShortcut(shortcut);
    _actions.insert(id, action);
    _handlers.insert(id, std::move(handler));
    connect(action, &QAction::triggered, this, [this, id]() { run(id); });
    connect(action, &QAction::changed, this, &CommandRegistry::changed);
    emit changed();
    return action;
}

QAction *CommandRegistry::find(const QString &id) const
{
    return _actions.value(id);
}

void CommandRegistry::setHandler(const QString &id, Handler handler)
{
    if (_handlers.contains(id))
        _handlers.insert(id, std::move(handler));
}

bool CommandRegistry::run(const QString &id) const
{
    const auto handler = _handlers.constFind(id);
    if (handler == _handlers.constEnd() || !*handler)
        return false;
    // The one way into the window's commands from the menus, the shortcuts
    // and the host, and the one gate on them: while a modal dialog or a popup
    // menu runs its loop none starts a flow of its own, which could open a
    // book or leave the mode under the screen that dialog or menu belongs to.
    // A popup menu takes every click while it is open and closes before the
    // entry chosen in it runs, so a command taken under one was chosen
    // before it opened (the host posts its commands).
    if (modalLoopRunning() && !_runsInDialogs.contains(id))
        return true;
    // A copy: the handler may replace itself while it runs.
    const Handler copy = *handler;
    copy();
    return true;
}

void CommandRegistry::setRunsInDialogs(const QString &id)
{
    _runsInDialogs.insert(id);
}

std::function<void()> CommandRegistry::callback(const QString &id) const
{
    if (!contains(id))
        return nullptr;
    QPointer<const CommandRegistry> self(this);
    return [self, id]() {
        if (self)
            self->run(id);
    };
}

void CommandRegistry::setEnabled(const QString &id, bool enabled)
{
    if (QAction *action = find(id))
        action->setEnabled(enabled);
}

void CommandRegistry::setText(const QString &id, const QString &englishText)
{
    if (QAction *action = find(id))
        action->setText(englishText);
}

} // namespace zembra
