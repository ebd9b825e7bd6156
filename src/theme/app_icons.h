#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <optional>
#include <span>

namespace zembra {

// One icon of the Material Icons font: its name ("save", "auto_awesome") and
// the code point of its glyph.
struct IconCodePoint {
    const char *name;
    char32_t codePoint;
};

// Every icon name of the font, sorted by name (material_icon_codepoints.cpp).
std::span<const IconCodePoint> iconCodePoints();

// Icons are glyphs of the Material Icons font compiled into the App, named as
// the font names them. They are drawn on demand, sharp at any size.
namespace app_icons {

// The code point of a named icon, none for an unknown name.
std::optional<char32_t> codePoint(QStringView name);

// The font's family, loaded from the resources on first use.
QString fontFamily();
QFont font(int pixelSize);

// A named icon in one colour; the disabled form uses disabledColor, or the
// colour at 38 % when none is given. An unknown name gives a null icon.
QIcon icon(QStringView name, const QColor &color, const QColor &disabledColor = {});
// The icon drawn at size × size logical pixels.
QPixmap pixmap(QStringView name, int size, const QColor &color, qreal devicePixelRatio = 1.0);
// The same as an image, which a thread other than the interface's may draw
// (once fontFamily() was asked on the interface thread).
QImage image(QStringView name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace app_icons

} // namespace zembra
