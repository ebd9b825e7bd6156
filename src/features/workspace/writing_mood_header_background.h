#pragma once

#include "features/workspace/writing_mood_header_palette.h"

#include <QPixmap>
#include <QWidget>

namespace zembra {

// Draws a mood's line pattern in one colour. The drawing is kept and made
// again only when the mood, the colour or the size changes.
class WritingMoodPatternPainter
{
public:
    WritingMoodPatternPainter(WritingMood mood, QColor color);

    WritingMood mood() const { return _mood; }
    const QColor &color() const { return _color; }
    // Whether a painter for this mood and colour would draw differently.
    bool shouldRepaint(WritingMood mood, const QColor &color) const { return mood != _mood || color != _color; }
    void paint(QPainter &painter, const QSizeF &size) const;

private:
    WritingMood _mood;
    QColor _color;
};

// The mood's atmosphere behind a bar or a card: the palette's background
// colour over the whole widget and, for every mood but neutral, the mood's
// pattern in the accent colour at 20 % opacity. It takes no input; content
// is laid over it.
class WritingMoodHeaderBackground : public QWidget
{
public:
    static constexpr double patternOpacity = 0.20;

    WritingMoodHeaderBackground(WritingMood mood, WritingMoodHeaderPalette palette, QWidget *parent = nullptr);

    WritingMood mood() const { return _mood; }
    const WritingMoodHeaderPalette &palette() const { return _palette; }
    void setMood(WritingMood mood, WritingMoodHeaderPalette palette);
    // How many times the pattern was drawn anew (tests follow the cache).
    int patternDrawCount() const { return _drawCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WritingMood _mood;
    WritingMoodHeaderPalette _palette;
    QPixmap _cache;
    bool _cacheValid = false;
    int _drawCount = 0;
};

} // namespace zembra
