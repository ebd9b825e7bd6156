#pragma once

#include "features/editor/editor_pane_inputs.h"
#include "ui_kit/command_bindings.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;

namespace zembra {

class FormattingToolbarMenu;
class IconButton;

// The rounded bar under the title: formatting actions and menus, image
// insertion, copying, the comment buttons, and at its right end the two
// spacing menus. The image, copy and comment buttons are bound to their
// registered commands, which keep them enabled; a companion's bar is bound
// to none.
class FormattingToolbar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int barHeight = 48;
    static constexpr int radius = 8;
    static constexpr int menuIconSize = 20;

    explicit FormattingToolbar(QWidget *parent = nullptr);
    void refresh(const EditorPaneInputs &inputs);
    // The bar of an editor beside the main one (the pinned section, the
    // continuous editor): formatting only, without images, copying,
    // comments and the spacing menus.
    void setCompanion(bool companion);

    // The width at which every control shows without scrolling.
    int wholeWidth() const;

    IconButton *button(const QString &objectName) const;
    FormattingToolbarMenu *menu(const QString &objectName) const;
    QLabel *commentBadge() const { return _badge; }

    // The label of a spacing value outside the four offered.
    static QString paragraphSpacingLabel(double value);
    static QString lineHeightLabel(double value);

private:
    IconButton *formatButton(const QString &objectName, const QString &icon, const QString &tooltip,
                             TextFormatAction action);
    IconButton *actionButton(const QString &objectName, const QString &icon, const QString &tooltip,
                             std::function<void(EditorPaneActions &)> press);
    // A button bound to the command with the id.
    IconButton *commandButton(const QString &objectName, const QString &icon, const QString &tooltip,
                              const char *commandId);
    void applyCommands();
    // The bar's and the badge's colours, from the theme in force.
    void applyColours();
    FormattingToolbarMenu *formatMenu(const QString &objectName, const QString &label, const QString &icon,
                                      std::vector<std::pair<TextFormatAction, std::pair<const char *, const char *>>> entries);

    EditorPaneInputs _inputs;
    QPointer<const CommandRegistry> _commands;
    QMetaObject::Connection _commandsChanged;
    CommandBindings _bindings;
    QWidget *_row;
    QLabel *_badge;
    FormattingToolbarMenu *_paragraphMenu;
    FormattingToolbarMenu *_lineMenu;
    bool _companion = false;
};

} // namespace zembra
