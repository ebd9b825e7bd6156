#pragma once

#include "theme/color_scheme.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace zembra::editor_style {

// A colour of the theme in force.
QColor color(ColorRole role);
// The colour of a disabled button's glyph, as every icon button draws it.
QColor disabledGlyphColor();
// A style sheet for a rounded box with a one-pixel border in the outline
// variant colour on the given background, applied to widgets of the object
// name only (so that children keep their own look).
QString roundedBox(const QString &objectName, ColorRole background, int radius = 8, bool border = true);
// An icon drawn in a label at the size, in the colour; not drawn again when
// the label already shows it.
void setIconPixmap(QLabel *label, const QString &iconName, int size, const QColor &color);
// Gives the widget the style sheet unless it has it already. Every setting,
// of the same text too, polishes the widget and all its children again,
// which the window's redraws (one per keystroke) would otherwise pay.
void setStyleSheet(QWidget *widget, const QString &styleSheet);

} // namespace zembra::editor_style
