/*
 * Paints a mood's backdrop into a pixmap once and copies that pixmap on later paint events.
 * Changing the mood only marks the pixmap stale when something visible differs; the next paint
 * event makes it anew with the pattern painter, which holds nothing but a mood and a colour.
 */
#include "features/workspace/writing_mood_header_background.h"

#include <QPaintEvent>
#include <QPainter>

namespace zembra {

WritingMoodPatternPainter::WritingMoodPatternPainter(WritingMood mood, QColor color)
    : _mood(mood)
    , _color(std::move(color))
{
}

void WritingMoodPatternPainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (_mood == WritingMood::neutral)
        return;
    QPen pen(_color, writing_mood_pattern::lineWidth(_mood));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The whole pattern is stroked in one call, so a translucent colour does not build up where
    // its lines cross.
    painter.drawPath(writing_mood_pattern::path(_mood, size.width(), size.height()));
    painter.restore();
}

WritingMoodHeaderBackground::WritingMoodHeaderBackground(WritingMood mood, WritingMoodHeaderPalette palette,
                                                         QWidget *parent)
    : QWidget(parent)
    , _mood(mood)
    , _palette(std::move(palette))
{
    setObjectName(QStringLiteral("WritingMoodHeaderBackground"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WritingMoodHeaderBackground::setMood(WritingMood mood, WritingMoodHeaderPalette palette)
{
    if (mood == _mood && palette == _palette)
        return;
    // Only what is drawn counts: the foreground colours are the content's.
    if (WritingMoodPatternPainter(_mood, _palette.accent).shouldRepaint(mood, palette.accent)
        || palette.background != _palette.background)
        _cacheValid = false;
    _mood = mood;
    _palette = std::move(palette);
    update();
}

void WritingMoodHeaderBackground::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The size is compared in device pixels, so a move to a screen with another ratio redraws too:
    // 400 x 60 at 1.5 needs 600 x 90.
    if (!_cacheValid || _cache.size() != pixels) {
        _cache = QPixmap(pixels);
        // Set before the painter is opened, so that the pattern is drawn in the widget's logical
        // coordinates and not in device pixels.
        _cache.setDevicePixelRatio(ratio);
        _cache.fill(_palette.background);
        QPainter painter(&_cache);
        QColor stroke = _palette.accent;
        stroke.setAlphaF(float(stroke.alphaF() * patternOpacity));
        WritingMoodPatternPainter(_mood, stroke).paint(painter, QSizeF(size()));
        _cacheValid = true;
        ++_drawCount;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, _cache);
}

} // namespace zembra
