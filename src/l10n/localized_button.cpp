#include "l10n/localized_button.h"

#include "l10n/app_localizations.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QStyle>

#include <algorithm>

namespace zembra {

namespace {

const char *kindName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::filled:
        return "filled";
    case ButtonKind::filledTonal:
        return "filledTonal";
    case ButtonKind::elevated:
        return "elevated";
    case ButtonKind::outlined:
        return "outlined";
    case ButtonKind::text:
        break;
    }
    return "text";
}

ColorRole captionRole(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::filled:
        return ColorRole::onPrimary;
    case ButtonKind::filledTonal:
        return ColorRole::onSecondaryContainer;
    default:
        return ColorRole::primary;
    }
}

} // namespace

LocalizedButton::LocalizedButton(const UiText &text, ButtonKind kind, QWidget *parent)
    : QPushButton(parent), _text(text), _kind(kind)
{
    setProperty("buttonKind", QString::fromLatin1(kindName(kind)));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &LocalizedButton::retranslate);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &LocalizedButton::renderIcon);
    retranslate();
}

QSize LocalizedButton::sizeHint() const
{
    // Here rather than in the style sheet, where a least height would also
    // undo a fixed height set on the button.
    QSize hint = QPushButton::sizeHint();
    hint.setHeight(std::max(hint.height(), leastHeight));
    return hint;
}

void LocalizedButton::setEnglishText(const UiText &text)
{
    _text = text;
    retranslate();
}

void LocalizedButton::setKind(ButtonKind kind)
{
    _kind = kind;
    setProperty("buttonKind", QString::fromLatin1(kindName(kind)));
    style()->unpolish(this);
    style()->polish(this);
    renderIcon();
}

void LocalizedButton::setIconName(const QString &iconName)
{
    _iconName = iconName;
    renderIcon();
}

void LocalizedButton::retranslate()
{
    setText(_text.translated());
}

void LocalizedButton::renderIcon()
{
    if (_iconName.isEmpty()) {
        setIcon({});
        return;
    }
    const AppTheme &theme = ThemeScope::instance().theme();
    QColor disabled = theme.color(ColorRole::onSurface);
    disabled.setAlphaF(0.38f);
    setIcon(app_icons::icon(_iconName, theme.color(captionRole(_kind)), disabled));
}

} // namespace zembra
