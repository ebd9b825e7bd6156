#pragma once

#include "theme/color_scheme.h"

#include <QPixmap>
#include <QString>

namespace zembra::collection_paint {

// A colour role of the theme in force.
QColor color(ColorRole role);
// A Material icon, drawn once for each name, size and colour and kept for
// the rows that paint it again.
const QPixmap &icon(const QString &name, int size, const QColor &color);

} // namespace zembra::collection_paint
