#pragma once

#include "features/editor/editor_pane_inputs.h"
#include "ui_kit/command_bindings.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace zembra {

class IconButton;

// The row above the title: structure navigation, focus mode, the current
// version's place, versions, the section's optional tools and the details
// panel. It scrolls sideways when the pane is narrow. Each button, and each
// entry of the AI tools menu, is bound to its registered command: it shows,
// is enabled and (pinning) is selected as the command's owner keeps its
// action, and a press triggers the action.
class EditorNavigationToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;
    static constexpr int positionWidth = 88;

    explicit EditorNavigationToolbar(QWidget *parent = nullptr);
    void refresh(const EditorPaneInputs &inputs);

    IconButton *button(const QString &objectName) const;
    QWidget *versionPosition() const { return _position; }
    // The width at which every control shows without scrolling.
    int wholeWidth() const;
    QToolButton *aiMenuButton() const { return _aiMenu; }

private:
    // A button bound to the command with the id.
    IconButton *addButton(const QString &objectName, const QString &icon, const QString &tooltip,
                          const char *commandId);
    // Takes the buttons' and the AI tools menu's state from the commands.
    void applyCommands();
    void fillAiMenu();

    EditorPaneInputs _inputs;
    QPointer<const CommandRegistry> _commands;
    QMetaObject::Connection _commandsChanged;
    CommandBindings _bindings;
    QWidget *_row;
    QWidget *_position;
    QLabel *_positionIcon;
    QLabel *_positionText;
    QToolButton *_aiMenu;
};

} // namespace zembra
