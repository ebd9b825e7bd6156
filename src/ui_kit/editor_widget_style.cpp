/*
 * Turns theme colours into style sheets and icon pixmaps for widgets. Colours are read from the
 * theme at each call and written into the result as fixed values, so after a theme change the
 * callers have to build and set them again; the two setters skip work when nothing differs.
 */
#include "ui_kit/editor_widget_style.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QWidget>

namespace zembra::editor_style {

QColor color(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

QColor disabledGlyphColor()
{
    QColor disabled = color(ColorRole::onSurface);
    disabled.setAlphaF(0.38f);
    return disabled;
}

QString roundedBox(const QString &objectName, ColorRole background, int radius, bool border)
{
    return QStringLiteral("#%1 { background-color: %2; border: %3; border-radius: %4px; }")
        .arg(objectName, color(background).name(),
             border ? QStringLiteral("1px solid ") + color(ColorRole::outlineVariant).name() : QStringLiteral("none"))
        .arg(radius);
}

void setIconPixmap(QLabel *label, const QString &iconName, int size, const QColor &color)
{
    // Holds all that the drawing depends on, such as "name 16 #ff102030 2"; a new colour or a
    // screen of another pixel ratio changes the key and draws the icon again.
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(iconName).arg(size).arg(color.name(QColor::HexArgb))
                            .arg(label->devicePixelRatioF());
    static const char *const shownIcon = "zembraShownIcon";
    if (label->property(shownIcon).toString() == key && !label->pixmap().isNull())
        return;
    label->setPixmap(app_icons::pixmap(iconName, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setProperty(shownIcon, key);
}

void setStyleSheet(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}

} // namespace zembra::editor_style
