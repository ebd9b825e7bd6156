#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QAction;

namespace zembra {

// The window's commands, each a QAction registered once by the part that owns
// it and found by its id. The menus, the app bar and the shortcuts share these
// actions; the menu bar the host shows is generated from them. An action's
// text is its English label (translated where it is shown), its enabled state
// the owner's rule.
class CommandRegistry : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void()>;

    explicit CommandRegistry(QObject *parent = nullptr);
    ~CommandRegistry() override;

    // Registers a command; its id must be new. Triggering the action runs
    // the handler.
    QAction *add(const QString &id, const QString &englishText, Handler handler, const QKeySequence &shortcut = {});
    // None for an id no one registered.
    QAction *find(const QString &id) const;
    bool contains(const QString &id) const { return _handlers.contains(id); }
    // Gives a registered command another handler (a test scripts it).
    void setHandler(const QString &id, Handler handler);
    // Runs the command whatever its enabled state (each command checks what
    // it needs itself); false when there is none. While a modal dialog or a
    // popup menu runs, a command that does not act inside dialogs is dropped
    // (true): it comes from the menus, a shortcut or the host, which the
    // dialog or menu blocks as it blocks a click on the window behind it.
    bool run(const QString &id) const;
    // The command acts on whatever has the focus, a dialog's field too (the
    // edit actions), and so runs while a modal dialog runs.
    void setRunsInDialogs(const QString &id);
    bool runsInDialogs(const QString &id) const { return _runsInDialogs.contains(id); }
    // A callback for a control that runs the command; empty when there is no
    // such command, so that the control shows disabled.
    std::function<void()> callback(const QString &id) const;
    void setEnabled(const QString &id, bool enabled);
    void setText(const QString &id, const QString &englishText);

signals:
    // A command was added or its text, shortcut or enabled state changed.
    void changed();

private:
    QHash<QString, QAction *> _actions;
    QHash<QString, Handler> _handlers;
    QSet<QString> _runsInDialogs;
};

} // namespace zembra
