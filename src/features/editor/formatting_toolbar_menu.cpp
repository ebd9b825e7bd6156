#include "features/editor/formatting_toolbar_menu.h"

#include "ui_kit/editor_widget_style.h"
#include "l10n/app_localizations.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QMenu>
#include <QProxyStyle>

namespace zembra {

namespace {

// Menus draw their entries' icons at the style's small icon size, 16 pixels,
// where the digits of the numbered list blur into the dots of the bulleted
// one; the entries get the size they were drawn for.
class EntryIconStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return FormattingToolbarMenu::entryIconSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

FormattingToolbarMenu::FormattingToolbarMenu(const QString &englishLabel, const QString &icon, int iconSize,
                                             QWidget *parent)
    : QToolButton(parent)
    , _label(englishLabel)
    , _icon(icon)
    , _iconSize(iconSize)
{
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setIconSize(QSize(iconSize, iconSize));
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *popup = new QMenu(this);
    auto *entryStyle = new EntryIconStyle;
    entryStyle->setParent(popup);
    popup->setStyle(entryStyle);
    setMenu(popup);
    Tooltip::attach(this, englishLabel);
    rebuild();
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &FormattingToolbarMenu::rebuild);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &FormattingToolbarMenu::rebuild);
}

void FormattingToolbarMenu::setTooltipTranslated(bool translated)
{
    if (translated) {
        Tooltip::attach(this, _label);
    } else {
        Tooltip::attach(this, QString());
        setToolTip(_label);
    }
}

void FormattingToolbarMenu::setItems(std::vector<FormattingMenuItem> items, std::function<void(int)> onSelected)
{
    _items = std::move(items);
    _onSelected = std::move(onSelected);
    rebuild();
}

void FormattingToolbarMenu::choose(int value)
{
    if (!isEnabled() || !_onSelected)
        return;
    // A copy: the choice may open a dialog during which the menu gets new items.
    const std::function<void(int)> onSelected = _onSelected;
    runUserAction([&onSelected, value]() { onSelected(value); });
}

void FormattingToolbarMenu::rebuild()
{
    // Disabled (no section to format), it looks as faint as the buttons beside it.
    setIcon(app_icons::icon(_icon, editor_style::color(ColorRole::onSurfaceVariant),
                            editor_style::disabledGlyphColor()));
    QMenu *popup = menu();
    clearMenuAfterUserActions(popup);
    popup->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding-left: 12px; padding-right: 16px; }")
                             .arg(entryHeight - 16));
    for (const FormattingMenuItem &item : _items) {
        QAction *action = popup->addAction(app_icons::icon(item.icon, editor_style::color(ColorRole::onSurface)),
                                           uiText(item.label));
        action->setObjectName(item.label);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const int value = item.value;
        connect(action, &QAction::triggered, this, [this, value]() { choose(value); });
    }
}

} // namespace zembra
