#pragma once

#include <QPointer>
#include <QString>

#include <vector>

class QAction;

namespace zembra {

class CommandRegistry;
class IconButton;

// Ties icon buttons to the window's registered commands, so that a control
// shows the state its command's owner keeps instead of working it out
// again: a bound button shows while its action is visible, is enabled while
// it is enabled, and a press triggers the action. A command nobody
// registered leaves its button disabled. Where asked, the button also takes
// the action's text as its tooltip and its checked state as its selection.
// The owner of the bindings calls apply() when the commands change.
class CommandBindings
{
public:
    struct Options
    {
        // The action's English text is the button's tooltip.
        bool tooltipFromText = false;
        // A checkable action's checked state selects the button.
        bool selectionFromChecked = false;
    };

    void bind(IconButton *button, const char *commandId, Options options);
    void bind(IconButton *button, const char *commandId) { bind(button, commandId, Options()); }
    // Takes every bound button's state (and its action, once registered)
    // from the commands; with none, every button is disabled.
    void apply(const CommandRegistry *commands);

private:
    struct Binding
    {
        QPointer<IconButton> button;
        QString commandId;
        Options options;
        QPointer<QAction> action;
    };

    std::vector<Binding> _bindings;
};

} // namespace zembra
