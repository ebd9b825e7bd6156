/*
 * A tool button whose icon is drawn from its current state. Setters that affect the glyph store
 * their value and redraw, and the same redraw runs when the checked state or the theme changes. A
 * press runs the stored handler through runUserAction, and having a handler or not decides whether
 * the button is enabled.
 */
#include "l10n/icon_button.h"

#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QStyle>

namespace zembra {

IconButton::IconButton(const QString &iconName, const QString &englishTooltip,
                       std::function<void()> onPressed, QWidget *parent)
    : QToolButton(parent), _iconName(iconName)
{
    setProperty("iconButtonVariant", QStringLiteral("standard"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(defaultIconSize, defaultIconSize));
    // The handler is looked up at each click, so setOnPressed can replace it without connecting
    // again.
    connect(this, &QToolButton::clicked, this, [this] { runUserAction(_onPressed); });
    connect(this, &QToolButton::toggled, this, &IconButton::renderIcon);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &IconButton::renderIcon);
    setOnPressed(std::move(onPressed));
    setEnglishTooltip(englishTooltip);
    renderIcon();
}

void IconButton::setIconName(const QString &iconName)
{
    _iconName = iconName;
    renderIcon();
}

void IconButton::setSelectedIconName(const QString &iconName)
{
    _selectedIconName = iconName;
    renderIcon();
}

QString IconButton::englishTooltip() const
{
    return Tooltip::englishMessage(this);
}

void IconButton::setEnglishTooltip(const QString &englishTooltip)
{
    Tooltip::attach(this, englishTooltip);
    // Read after attach, so the name comes from the tooltip just set.
    setAccessibleName(toolTip());
}

void IconButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    setEnabled(bool(_onPressed));
}

void IconButton::setVariant(IconButtonVariant variant)
{
    _variant = variant;
    setProperty("iconButtonVariant", variant == IconButtonVariant::filledTonal
                                         ? QStringLiteral("filledTonal")
                                         : QStringLiteral("standard"));
    // Qt does not match style sheet rules that select by property again when the property changes;
    // polishing anew makes it do so.
    style()->unpolish(this);
    style()->polish(this);
    renderIcon();
}

void IconButton::setSelected(bool selected)
{
    // setChecked does nothing on a button that is not checkable, so this comes first. The button
    // stays checkable after setSelected(false), and later clicks toggle it.
    setCheckable(true);
    setChecked(selected);
    renderIcon();
}

void IconButton::setIconColor(std::optional<QColor> color)
{
    _iconColor = std::move(color);
    renderIcon();
}

void IconButton::setIconPixelSize(int size)
{
    setIconSize(QSize(size, size));
}

QColor IconButton::glyphColor() const
{
    // A given colour wins over the variant and the checked state; passing nullopt to setIconColor
    // brings those back.
    if (_iconColor)
        return *_iconColor;
    const AppTheme &theme = ThemeScope::instance().theme();
    if (_variant == IconButtonVariant::filledTonal)
        return theme.color(ColorRole::onSecondaryContainer);
    // A selected button is filled with the primary colour (the theme's
    // style sheet), so its glyph takes the colour that reads on it.
    return theme.color(isChecked() ? ColorRole::onPrimary : ColorRole::onSurfaceVariant);
}

void IconButton::renderIcon()
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QColor disabled = theme.color(ColorRole::onSurface);
    disabled.setAlphaF(0.38f);
    const QString &name =
        isChecked() && !_selectedIconName.isEmpty() ? _selectedIconName : _iconName;
    setIcon(app_icons::icon(name, glyphColor(), disabled));
}

} // namespace zembra
