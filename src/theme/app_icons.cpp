/*
 * Draws named icons as single glyphs of an icon font. A name is looked up in the sorted code point
 * table, and the code point goes with its colours into an icon engine that paints the glyph at
 * whatever size is asked for. The pixmap and image functions build such an icon and paint it once
 * onto a transparent surface. The font family is loaded on the first request and kept for the rest
 * of the run, so whichever drawing comes first triggers the load.
 */
#include "theme/app_icons.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace zembra::app_icons {

namespace {

constexpr double disabledOpacity = 0.38;

// Draws one glyph filling the square it is given, in the colour of the mode.
class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(char32_t codePoint, const QColor &color, const QColor &disabledColor)
        : _codePoint(codePoint), _color(color), _disabledColor(disabledColor)
    {
        if (!_disabledColor.isValid()) {
            _disabledColor = color;
            // Scales the colour's own alpha and does not replace it: a colour at 0.5 becomes about
            // 0.19 when disabled.
            _disabledColor.setAlphaF(float(color.alphaF() * disabledOpacity));
        }
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Only the disabled mode has its own colour; active and selected icons look like normal
        // ones.
        const QColor &color = mode == QIcon::Disabled ? _disabledColor : _color;
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        // The largest centred square: in a 30 by 20 rectangle the side is 20 and the square starts
        // 5 to the right.
        const QRect square(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2, side, side);
        // The painter belongs to the caller, so its font, pen and hints are put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(font(side));
        painter->setPen(color);
        painter->drawText(square, Qt::AlignCenter, QString::fromUcs4(&_codePoint, 1));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // Asked at no size (a widget laid out to nothing for a moment, an
        // empty square of a style), there is nothing to draw: a painter on
        // an empty picture is refused with a warning.
        if ((size * scale).isEmpty())
            return {};
        // The picture is made in device pixels, while the painting below uses logical ones: size
        // 24 at scale 1.5 gives 36 pixels, still painted as a 24 square. The ratio has to be set
        // before the painter opens.
        QPixmap result(size * scale);
        result.setDevicePixelRatio(scale);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new GlyphIconEngine(*this); }
    QString key() const override { return QStringLiteral("zembra-glyph"); }

private:
    char32_t _codePoint;
    QColor _color;
    QColor _disabledColor;
};

} // namespace

std::optional<char32_t> codePoint(QStringView name)
{
    const auto points = iconCodePoints();
    const QByteArray key = name.toUtf8();
    // The binary search relies on the table being sorted in strcmp's byte order; an entry out of
    // place could be missed.
    const auto found = std::lower_bound(points.begin(), points.end(), key,
                                        [](const IconCodePoint &entry, const QByteArray &wanted) {
                                            return std::strcmp(entry.name, wanted.constData()) < 0;
                                        });
    // lower_bound stops at the first name not less than the key, which for an unknown name is a
    // different entry or the end, so equality is checked too.
    if (found == points.end() || key != found->name)
        return std::nullopt;
    return found->codePoint;
}

QString fontFamily()
{
    // A static local, so the font is registered once; if it yields no family, the fixed name is
    // used instead.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

QFont font(int pixelSize)
{
    QFont result(fontFamily());
    // Qt refuses a pixel size of zero or less, hence the minimum of 1.
    result.setPixelSize(std::max(1, pixelSize));
    // Without merging, a glyph the font lacks is not borrowed from another font.
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

QIcon icon(QStringView name, const QColor &color, const QColor &disabledColor)
{
    const auto point = codePoint(name);
    if (!point)
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(*point, color, disabledColor));
}

QPixmap pixmap(QStringView name, int size, const QColor &color, qreal devicePixelRatio)
{
    const QIcon drawn = icon(name, color);
    if (drawn.isNull() || size <= 0 || devicePixelRatio <= 0)
        return {};
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Painted in the default normal mode, so the disabled colour plays no part here.
    drawn.paint(&painter, QRect(0, 0, size, size));
    return result;
}

QImage image(QStringView name, int size, const QColor &color, qreal devicePixelRatio)
{
    const QIcon drawn = icon(name, color);
    if (drawn.isNull() || size <= 0 || devicePixelRatio <= 0)
        return {};
    // Fresh image memory is not initialised, so it is filled as transparent before the glyph is
    // drawn.
    QImage result(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    drawn.paint(&painter, QRect(0, 0, size, size));
    return result;
}

} // namespace zembra::app_icons
