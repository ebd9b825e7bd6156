/*
 * Mirrors registered actions onto icon buttons. bind() only clears the press handler and records
 * the pair; the state arrives with apply(), which looks each command up again, so a command may be
 * registered after its button was bound.
 */
#include "ui_kit/command_bindings.h"

#include "l10n/icon_button.h"
#include "session/command_registry.h"

#include <QAction>

namespace zembra {

void CommandBindings::bind(IconButton *button, const char *commandId, Options options)
{
    button->setOnPressed(nullptr);
    _bindings.push_back({button, QString::fromLatin1(commandId), options, {}});
}

void CommandBindings::apply(const CommandRegistry *commands)
{
    for (Binding &binding : _bindings) {
        IconButton *button = binding.button;
        // A destroyed button leaves its binding behind, which is skipped.
        if (!button)
            continue;
        QAction *action = commands ? commands->find(binding.commandId) : nullptr;
        // The press handler is replaced only when the action is another one. It holds a guarded
        // pointer, so a press after the action was deleted does nothing.
        if (action != binding.action) {
            binding.action = action;
            QPointer<QAction> target(action);
            button->setOnPressed(action ? std::function<void()>([target]() {
                if (target)
                    target->trigger();
            })
                                        : nullptr);
        }
        button->setEnabled(action && action->isEnabled());
        if (!action)
            continue;
        // Only a change of the action's visibility touches the button's, so
        // that a button never hidden keeps following its parent.
        if (button->isHidden() == action->isVisible())
            button->setVisible(action->isVisible());
        if (binding.options.tooltipFromText && button->englishTooltip() != action->text())
            button->setEnglishTooltip(action->text());
        if (binding.options.selectionFromChecked && action->isCheckable())
            button->setSelected(action->isChecked());
    }
}

} // namespace zembra
