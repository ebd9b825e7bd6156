/*
 * Turns colour roles of the theme in force into colours, style sheet text and label pixmaps. What
 * comes back is a snapshot, so a caller has to ask again after the theme changes.
 */
#include "features/editor/editor_widget_style.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QWidget>

namespace zembra::editor_style {

QColor color(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

QString roundedBox(const QString &objectName, ColorRole background, int radius, bool border)
{
    // name() gives #rrggbb, so an alpha in a theme colour is dropped.
    return QStringLiteral("#%1 { background-color: %2; border: %3; border-radius: %4px; }")
        .arg(objectName, color(background).name(),
             border ? QStringLiteral("1px solid ") + color(ColorRole::outlineVariant).name() : QStringLiteral("none"))
        .arg(radius);
}

void setIconPixmap(QLabel *label, const QString &iconName, int size, const QColor &color)
{
    label->setPixmap(app_icons::pixmap(iconName, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
}

} // namespace zembra::editor_style
