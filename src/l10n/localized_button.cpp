#include "l10n/localized_button.h"

#include "l10n/app_localizations.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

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

// The focus ring: a line inside the button's outline, clear of its caption.
constexpr qreal kFocusRingWidth = 2;
constexpr qreal kFocusRingInset = 3;

} // namespace

LocalizedButton::LocalizedButton(const UiText &text, ButtonKind kind, QWidget *parent)
    : QPushButton(parent), _text(text), _kind(kind)
{
    setProperty("buttonKind", QString::fromLatin1(kindName(kind)));
    // Only a filled button, a dialog's main action, may become the button
    // that Enter in a field presses: Qt would otherwise make whichever
    // button had the focus last (Cancel, a segment) the dialog's default.
    if (kind != ButtonKind::filled)
        setAutoDefault(false);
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

void LocalizedButton::keyPressEvent(QKeyEvent *event)
{
    // Enter on a focused button presses that button, whatever its kind;
    // passed on, it would reach the dialog and press its main action.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void LocalizedButton::focusInEvent(QFocusEvent *event)
{
    // A click shows by itself where it went; a window coming back keeps
    // the button as it was.
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        _showsFocus = false;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        _showsFocus = true;
        break;
    }
    QPushButton::focusInEvent(event);
}

void LocalizedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool ring = (option.state & QStyle::State_HasFocus) && _showsFocus;
    // The style's own mark, a faint dotted frame round the caption, hardly
    // shows on a filled button and not at all on a text button: the button
    // draws a ring of its own instead, in its caption's colour, which reads
    // on its fill as the caption does.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_PushButton, option);
    if (!ring)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeScope::instance().theme().color(captionRole(_kind)), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kFocusRingInset + kFocusRingWidth / 2;
    const QRectF line = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::min(line.width(), line.height()) / 2;
    painter.drawRoundedRect(line, radius, radius);
}

void LocalizedButton::setKind(ButtonKind kind)
{
    if (kind != ButtonKind::filled)
        setAutoDefault(false);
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
