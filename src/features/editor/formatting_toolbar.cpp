/*
 * Builds the editor's bar of formatting buttons, menus and command buttons, and keeps it in step
 * with the pane. The controls are made once in the constructor; refresh() then stores the pane's
 * inputs and updates the enabled states, the comment badge and the spacing menus. A formatting
 * press goes to the actions of the latest inputs, while command buttons are bound by id and served
 * by the registry in _commands. In companion mode that registry is dropped and the section's
 * controls are hidden, so refresh() has to follow setCompanion() to bring them fully back.
 */
#include "features/editor/formatting_toolbar.h"

#include "ui_kit/editor_widget_style.h"
#include "features/editor/formatting_toolbar_menu.h"
#include "l10n/number_text.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include <cmath>

namespace zembra {

namespace {

// A preset of a spacing menu. The label is UTF-8 (the line presets hold a middle dot), so it has
// to be read with fromUtf8().
struct SpacingChoice
{
    const char *label;
    double value;
};

// In whole pixels, because the menu hands the chosen value back as an int.
constexpr SpacingChoice paragraphChoices[] = {
    {uiKey("None - 0 px"), 0},
    {uiKey("Compact - 8 px"), 8},
    {uiKey("Comfortable - 12 px"), 12},
    {uiKey("Spacious - 18 px"), 18},
};

// Factors with at most two decimals, as lineValue() keeps no more than that.
constexpr SpacingChoice lineChoices[] = {
    {uiKey("Compact · 1.20"), 1.2},
    {uiKey("Comfortable · 1.45"), 1.45},
    {uiKey("Spacious · 1.70"), 1.7},
    {uiKey("Double · 2.00"), 2.0},
};

// Tells whether a spacing is one of the presets. The tolerance absorbs rounding in the last bits
// of a double, while neighbours such as 1.45 and 1.46 stay apart.
bool same(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// Line heights travel through the menu as hundredths.
int lineValue(double value)
{
    // Rounded, not cut: 1.15 * 100 comes out just below 115 in binary, and a plain cast would make
    // it 114.
    return int(std::lround(value * 100));
}

} // namespace

FormattingToolbar::FormattingToolbar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FormattingToolbar"));
    setFixedHeight(barHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 0);
    outer->setSpacing(0);
    // The buttons stand in a scroll area, so they can still be reached in a narrow pane. The two
    // spacing menus are added to the outer layout, beside it, and don't scroll away.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Clears the background of the area and of the row inside its viewport, so that the bar's own
    // rounded box shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroll, 1);
    // Made before the first button: the helper methods append to this row's layout, so the order
    // of the calls below is the order on the bar.
    _row = new QWidget(scroll);
    auto *row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    scroll->setWidget(_row);

    // The object names are more than labels: refresh() and setCompanion() look the controls up by
    // them. A name changed here has to be changed there too, or the look-up gives null.
    formatButton(QStringLiteral("FormatBold"), QStringLiteral("format_bold"), QStringLiteral("Bold"),
                 TextFormatAction::bold);
    formatButton(QStringLiteral("FormatItalic"), QStringLiteral("format_italic"), QStringLiteral("Italic"),
                 TextFormatAction::italic);
    formatMenu(QStringLiteral("FormatTextStyles"), QStringLiteral("Text styles"), QStringLiteral("text_fields"),
               {{TextFormatAction::heading, {uiKey("Heading"), "title"}},
                {TextFormatAction::strikethrough, {uiKey("Strikethrough"), "format_strikethrough"}},
                {TextFormatAction::quote, {uiKey("Quote"), "format_quote"}},
                {TextFormatAction::important, {uiKey("Important block"), "priority_high"}}});
    formatMenu(QStringLiteral("FormatLists"), QStringLiteral("Lists"), QStringLiteral("format_list_bulleted"),
               {{TextFormatAction::unorderedList, {uiKey("Bulleted list"), "format_list_bulleted"}},
                {TextFormatAction::orderedList, {uiKey("Numbered list"), "format_list_numbered"}},
                {TextFormatAction::decreaseListLevel, {uiKey("Decrease list level"), "format_indent_decrease"}},
                {TextFormatAction::increaseListLevel, {uiKey("Increase list level"), "format_indent_increase"}}});
    formatMenu(QStringLiteral("FormatAlignment"), QStringLiteral("Alignment"), QStringLiteral("format_align_left"),
               {{TextFormatAction::alignLeft, {uiKey("Align left"), "format_align_left"}},
                {TextFormatAction::alignCenter, {uiKey("Align center"), "format_align_center"}},
                {TextFormatAction::alignRight, {uiKey("Align right"), "format_align_right"}},
                {TextFormatAction::alignJustify, {uiKey("Justify"), "format_align_justify"}}});
    formatMenu(QStringLiteral("FormatColors"), QStringLiteral("Colors"), QStringLiteral("palette"),
               {{TextFormatAction::textColor, {uiKey("Text color"), "format_color_text"}},
                {TextFormatAction::highlightColor, {uiKey("Highlight color"), "format_color_fill"}}});
    formatButton(QStringLiteral("FormatLink"), QStringLiteral("insert_link"), QStringLiteral("Insert link"),
                 TextFormatAction::link);
    formatButton(QStringLiteral("FormatDivider"), QStringLiteral("horizontal_rule"), QStringLiteral("Scene break"),
                 TextFormatAction::divider);
    formatButton(QStringLiteral("FormatTable"), QStringLiteral("table_chart"), QStringLiteral("Insert table"),
                 TextFormatAction::table);
    formatButton(QStringLiteral("FormatClear"), QStringLiteral("format_clear"), QStringLiteral("Clear formatting"),
                 TextFormatAction::clearFormatting);
    commandButton(QStringLiteral("InsertImage"), QStringLiteral("image"), QStringLiteral("Insert image"),
                  command_ids::insertProjectImage);
    commandButton(QStringLiteral("CopySectionAsText"), QStringLiteral("content_copy"),
                  QStringLiteral("Copy current section as text"), command_ids::copySectionAsText);
    auto *separator = new QFrame(_row);
    separator->setObjectName(QStringLiteral("FormattingSeparator"));
    separator->setFixedSize(1, 24);
    setThemeBackground(separator, ColorRole::outlineVariant);
    row->addSpacing(6);
    row->addWidget(separator);
    row->addSpacing(6);
    commandButton(QStringLiteral("CommentOnSelection"), QStringLiteral("add_comment"),
                  QStringLiteral("Comment on selection"), command_ids::addVersionComment);
    IconButton *comments = commandButton(QStringLiteral("ToggleComments"), QStringLiteral("comment"),
                                         QStringLiteral("Comments"), editor_pane_commands::toggleComments);
    // The number of open comments sits on the button's corner.
    _badge = new QLabel(comments);
    _badge->setObjectName(QStringLiteral("CommentsBadge"));
    _badge->setAlignment(Qt::AlignCenter);
    // The badge covers part of the button, so clicks on it have to pass through to the button.
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(_badge, AppTextStyle::labelSmall);
    // The colours are in style sheets: a new theme sets them again.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { applyColours(); });
    // The row is widened to fill the scroll area; the stretch takes up the spare width and keeps
    // the buttons together on the left.
    row->addStretch(1);

    // Both spacing menus start without entries. refresh() fills them, since the checked entry, and
    // sometimes an extra one, depend on the inputs.
    _paragraphMenu = new FormattingToolbarMenu(QStringLiteral("Editor paragraph spacing"),
                                               QStringLiteral("density_medium"), menuIconSize, this);
    _paragraphMenu->setObjectName(QStringLiteral("ParagraphSpacingMenu"));
    _paragraphMenu->setTooltipTranslated(false);
    outer->addWidget(_paragraphMenu);
    _lineMenu = new FormattingToolbarMenu(QStringLiteral("Editor line spacing"), QStringLiteral("format_line_spacing"),
                                          menuIconSize, this);
    _lineMenu->setObjectName(QStringLiteral("LineSpacingMenu"));
    _lineMenu->setTooltipTranslated(false);
    outer->addWidget(_lineMenu);
}

IconButton *FormattingToolbar::formatButton(const QString &objectName, const QString &icon, const QString &tooltip,
                                            TextFormatAction action)
{
    return actionButton(objectName, icon, tooltip, [action](EditorPaneActions &actions) { actions.applyTextFormat(action); });
}

IconButton *FormattingToolbar::commandButton(const QString &objectName, const QString &icon, const QString &tooltip,
                                             const char *commandId)
{
    // No press handler is given: the button is tied to its command id here, and the registry comes
    // later, through applyCommands().
    auto *button = new IconButton(icon, tooltip, nullptr, _row);
    button->setObjectName(objectName);
    _row->layout()->addWidget(button);
    _bindings.bind(button, commandId);
    return button;
}

// Runs from refresh(), from setCompanion() and on each change signal of the registry in use. The
// registry may be null, as it is for a companion.
void FormattingToolbar::applyCommands()
{
    _bindings.apply(_commands);
}

IconButton *FormattingToolbar::actionButton(const QString &objectName, const QString &icon, const QString &tooltip,
                                            std::function<void(EditorPaneActions &)> press)
{
    // The actions are looked up at the moment of the press, so buttons made once follow each
    // refresh() to new actions, and a press without actions does nothing.
    auto *button = new IconButton(
        icon, tooltip,
        [this, press]() {
            if (_inputs.actions)
                press(*_inputs.actions);
        },
        _row);
    button->setObjectName(objectName);
    _row->layout()->addWidget(button);
    return button;
}

FormattingToolbarMenu *FormattingToolbar::formatMenu(
    const QString &objectName, const QString &label, const QString &icon,
    std::vector<std::pair<TextFormatAction, std::pair<const char *, const char *>>> entries)
{
    auto *menu = new FormattingToolbarMenu(label, icon, menuIconSize, _row);
    menu->setObjectName(objectName);
    // An entry carries its action as an int, which the handler below casts back. The last value is
    // the check mark: formatting entries are never shown as checked.
    std::vector<FormattingMenuItem> items;
    for (const auto &[action, look] : entries)
        items.push_back({QString::fromUtf8(look.first), QString::fromLatin1(look.second), int(action), false});
    menu->setItems(std::move(items), [this](int value) {
        if (_inputs.actions)
            _inputs.actions->applyTextFormat(TextFormatAction(value));
    });
    _row->layout()->addWidget(menu);
    return menu;
}

// The width at which the bar shows everything without scrolling. With a row of 600, frame margins
// of 0, layout margins of 4 on each side and two menus of 40 it is 688; for a companion, whose
// menus are hidden, the same row gives 608.
int FormattingToolbar::wholeWidth() const
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    int width = _row->sizeHint().width() + margins.left() + margins.right();
    // The spacing menus stand outside the scrolling row.
    for (const QWidget *menu : {static_cast<QWidget *>(_paragraphMenu), static_cast<QWidget *>(_lineMenu)}) {
        // Not isVisible(): that is false too while a parent is hidden, and the menus would then
        // drop out of the sum.
        if (!menu->isHidden())
            width += menu->sizeHint().width();
    }
    return width;
}

IconButton *FormattingToolbar::button(const QString &objectName) const
{
    // Looks only inside the scrolling row and gives null for an unknown name.
    return _row->findChild<IconButton *>(objectName);
}

FormattingToolbarMenu *FormattingToolbar::menu(const QString &objectName) const
{
    // Searches the whole bar, not just the row, so the two spacing menus are found as well.
    return findChild<FormattingToolbarMenu *>(objectName);
}

// 12 gives the preset's label "Comfortable - 12 px"; a value without a preset is rounded to whole
// pixels, so 10.4 gives "10 px".
QString FormattingToolbar::paragraphSpacingLabel(double value)
{
    for (const SpacingChoice &choice : paragraphChoices) {
        if (same(choice.value, value))
            return QString::fromUtf8(choice.label);
    }
    return QString::number(std::lround(value)) + QStringLiteral(" px");
}

// 1.45 gives its preset's label; a factor without a preset, such as 1.6, is written as a number
// with two decimals.
QString FormattingToolbar::lineHeightLabel(double value)
{
    for (const SpacingChoice &choice : lineChoices) {
        if (same(choice.value, value))
            return QString::fromUtf8(choice.label);
    }
    return decimalText(value, 2);
}

// Takes the registry away at once when the bar becomes a companion's, but doesn't give it back
// when it stops being one: the next refresh() picks it up from the inputs.
void FormattingToolbar::setCompanion(bool companion)
{
    _companion = companion;
    // A companion's text is not the selected section: the section's commands
    // are not for it.
    if (companion) {
        // Cut before the pointer is cleared, so that the dropped registry no longer triggers
        // applyCommands() on this bar.
        disconnect(_commandsChanged);
        _commands = nullptr;
        applyCommands();
    }
    for (const char *name : {"InsertImage", "CopySectionAsText", "CommentOnSelection", "ToggleComments"})
        button(QString::fromLatin1(name))->setVisible(!companion);
    if (auto *separator = _row->findChild<QWidget *>(QStringLiteral("FormattingSeparator")))
        separator->setVisible(!companion);
    // Hidden in both modes, because the number of open comments isn't known here; refresh() shows
    // it again when there are some.
    _badge->setVisible(false);
    _paragraphMenu->setVisible(!companion);
    _lineMenu->setVisible(!companion);
}

// Runs on every refresh() as well as on a change of theme, so the first refresh() is what gives
// the bar its look. The box style is bound to the bar's object name and so leaves the child
// widgets alone.
void FormattingToolbar::applyColours()
{
    editor_style::setStyleSheet(this, editor_style::roundedBox(objectName(), ColorRole::surfaceContainerLowest, radius));
    // The radius of 7 is half the minimum width of 14 that refresh() sets, so a single digit gets
    // fully rounded ends; the padding makes room for longer numbers.
    editor_style::setStyleSheet(_badge, QStringLiteral("background-color: %1; color: %2; border-radius: 7px; padding: 0 3px;")
                                            .arg(editor_style::color(ColorRole::error).name(),
                                                 editor_style::color(ColorRole::onError).name()));
}

void FormattingToolbar::refresh(const EditorPaneInputs &inputs)
{
    _inputs = inputs;
    // A companion gets no registry even if its inputs carry one, so a refresh() can't undo what
    // setCompanion() took away.
    const CommandRegistry *commands = _companion ? nullptr : _inputs.commands;
    // Reconnects only when the registry is another one; connecting on every refresh() would pile
    // up connections and run applyCommands() several times per change.
    if (_commands != commands) {
        disconnect(_commandsChanged);
        _commands = commands;
        if (_commands)
            _commandsChanged = connect(_commands, &CommandRegistry::changed, this, &FormattingToolbar::applyCommands);
    }
    applyColours();
    // Covers the formatting controls only. Command buttons take their state from the registry, in
    // applyCommands().
    const bool editable = _inputs.editable();
    for (const char *name : {"FormatBold", "FormatItalic", "FormatLink", "FormatDivider", "FormatTable", "FormatClear"})
        button(QString::fromLatin1(name))->setEnabled(editable);
    for (const char *name : {"FormatTextStyles", "FormatLists", "FormatAlignment", "FormatColors"})
        menu(QString::fromLatin1(name))->setEnabled(editable);
    applyCommands();

    const int open = _inputs.unresolvedComments();
    _badge->setVisible(open > 0 && !_companion);
    _badge->setText(formatGroupedInteger(qint64(open)));
    // The text, the size and then the place, in this order, because the place is worked out from
    // the final width.
    _badge->adjustSize();
    _badge->setMinimumWidth(14);
    // The button may not be laid out yet: its size hint tells its width.
    QWidget *button = _badge->parentWidget();
    const int buttonWidth = button->width() > 0 && button->isVisible() ? button->width() : button->sizeHint().width();
    // One pixel in from the top right corner: a button of 40 and a badge of 14 give x = 25, which
    // leaves one pixel free on the right.
    _badge->move(buttonWidth - _badge->width() - 1, 1);
    _badge->raise();

    std::vector<FormattingMenuItem> paragraph;
    bool paragraphListed = false;
    for (const SpacingChoice &choice : paragraphChoices) {
        const bool checked = same(choice.value, _inputs.paragraphSpacing);
        paragraphListed = paragraphListed || checked;
        paragraph.push_back({QString::fromUtf8(choice.label), QStringLiteral("density_medium"),
                             int(std::lround(choice.value)), checked});
    }
    // A spacing that matches no preset gets an entry of its own at the end, so one entry is always
    // checked. A value of 10 adds "10 px", and choosing that sets 10 again.
    if (!paragraphListed)
        paragraph.push_back({paragraphSpacingLabel(_inputs.paragraphSpacing), QStringLiteral("density_medium"),
                             int(std::lround(_inputs.paragraphSpacing)), true});
    _paragraphMenu->setItems(std::move(paragraph), [this](int value) {
        if (_inputs.actions)
            _inputs.actions->setParagraphSpacing(double(value));
    });
    std::vector<FormattingMenuItem> lines;
    bool lineListed = false;
    for (const SpacingChoice &choice : lineChoices) {
        const bool checked = same(choice.value, _inputs.lineHeight);
        lineListed = lineListed || checked;
        lines.push_back({QString::fromUtf8(choice.label), QStringLiteral("format_line_spacing"),
                         lineValue(choice.value), checked});
    }
    // The same for line heights: 1.6 adds an entry that carries 160.
    if (!lineListed)
        lines.push_back({lineHeightLabel(_inputs.lineHeight), QStringLiteral("format_line_spacing"),
                         lineValue(_inputs.lineHeight), true});
    _lineMenu->setItems(std::move(lines), [this](int value) {
        // Turns hundredths back into a factor, 145 into 1.45. The divisor has to be a double, as
        // dividing by the int 100 would give 1.
        if (_inputs.actions)
            _inputs.actions->setLineHeight(value / 100.0);
    });
}

} // namespace zembra
