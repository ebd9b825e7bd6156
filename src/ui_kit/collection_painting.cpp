/*
 * Gives row painting the current theme's colours and a cache of icon pixmaps, to which a new
 * colour adds entries.
 */
#include "ui_kit/collection_painting.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QGuiApplication>
#include <QHash>

namespace zembra::collection_paint {

QColor color(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

// Use or copy the pixmap before the next call, as an insertion may move the entries.
const QPixmap &icon(const QString &name, int size, const QColor &color)
{
    static QHash<QString, QPixmap> drawn;
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + color.name();
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.insert(key, app_icons::pixmap(name, size, color, qApp->devicePixelRatio()));
    return *found;
}

} // namespace zembra::collection_paint
