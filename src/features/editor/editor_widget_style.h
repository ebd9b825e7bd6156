#pragma once

#include "theme/color_scheme.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace zembra::editor_style {

// A colour of the theme in force.
QColor color(ColorRole role);
// A style sheet for a rounded box with a one-pixel border in the outline
// variant colour on the given background, applied to widgets of the object
// name only (so that children keep their own look).
QString roundedBox(const QString &objectName, ColorRole background, int radius = 8, bool border = true);
// An icon drawn in a label at the size, in the colour.
void setIconPixmap(QLabel *label, const QString &iconName, int size, const QColor &color);

} // namespace zembra::editor_style
