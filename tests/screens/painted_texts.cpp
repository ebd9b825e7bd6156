/*
 * Renders a widget into a paint device that keeps no pixels, so that the paint events themselves
 * tell which texts and icons land where and in what colour. paintedContent() puts a
 * RecordingDevice in front of a PaintedContent, and the device's engine, a TextRecorder, appends
 * to it while the widget renders. Text items and pictures of one colour are cut to the clips in
 * force and kept, while paths, shapes, lines and tiled pixmaps are dropped.
 */
#include "painted_texts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextItem>
#include <QWidget>

namespace zembra::test {

namespace {

// A paint engine that draws nothing and writes down every text item.
class TextRecorder : public QPaintEngine
{
public:
    // Claims every feature, so that QPainter hands its calls over as they are instead of emulating
    // some of them with other kinds of drawing.
    explicit TextRecorder(PaintedContent &content) : QPaintEngine(AllFeatures), _content(content) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Nothing is tracked here because the drawing calls read pen, opacity, transform and clip from
    // painter() as they run.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source) override
    {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }
    void drawImage(const QRectF &target, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
    {
        // An icon: its opaque pixels share one colour.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QRgb ink = 0;
        int opaque = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb pixel = argb.pixel(x, y);
                if (qAlpha(pixel) < 250)
                    continue;
                // Pixels with an alpha below 250, such as antialiased rims, were skipped above; a
                // second colour among the solid ones means a picture, which leaves no mark.
                if (opaque > 0 && (pixel & 0xffffffu) != (ink & 0xffffffu))
                    return;
                ink = pixel;
                ++opaque;
            }
        }
        // An empty image ends here too, as its loops never run.
        if (opaque < 4)
            return;
        QPainter *p = painter();
        QRectF rect = p->deviceTransform().mapRect(target);
        if (!shown(rect))
            return;
        QColor color = QColor::fromRgb(ink);
        color.setAlphaF(float(p->opacity()));
        _content.marks.push_back({rect, color});
    }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        if (item.text().trimmed().isEmpty())
            return;
        QPainter *p = painter();
        // The point lies on the baseline: with y 20, ascent 12 and descent 4 the box runs from 8
        // to 24.
        const QRectF line(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QColor color = p->pen().color();
        color.setAlphaF(float(color.alphaF() * p->opacity()));
        QRectF rect = p->deviceTransform().mapRect(line);
        if (!shown(rect))
            return;
        _content.texts.push_back({item.text(), rect, color});
    }

private:
    // Cuts a box to what the clips leave of it (a row scrolled away, the
    // part of a child outside its parent); answers whether any is left.
    bool shown(QRectF &rect)
    {
        QPainter *p = painter();
        // The painter's clip is in logical coordinates and has to be mapped; the system clip is in
        // device coordinates already. Both count by their bounding boxes, so a clip of another
        // shape may leave more than is visible.
        if (p->hasClipping())
            rect &= p->deviceTransform().mapRect(p->clipBoundingRect());
        if (!systemClip().isEmpty())
            rect &= QRectF(systemClip().boundingRect());
        rect &= QRectF(QPointF(0, 0), QSizeF(paintDevice()->width(), paintDevice()->height()));
        return !rect.isEmpty();
    }

    PaintedContent &_content;
};

// Has the widget's size and a pixel ratio of 1, which keeps the recorded boxes in the widget's own
// coordinates.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(QSize size, PaintedContent &content) : _size(size), _engine(content) {}
    QPaintEngine *paintEngine() const override { return &_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return _size.width();
        case PdmHeight: return _size.height();
        // At 96 dots per inch, 960 pixels are 10 inches or 254 mm.
        case PdmWidthMM: return _size.width() * 254 / 960;
        case PdmHeightMM: return _size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize _size;
    // Mutable because paintEngine() is const yet has to give out a pointer that can be changed.
    mutable TextRecorder _engine;
};

} // namespace

PaintedContent paintedContent(QWidget &widget)
{
    PaintedContent content;
    // The engine keeps a reference to the content, which is therefore declared first and outlives
    // the device.
    RecordingDevice device(widget.size(), content);
    widget.render(&device);
    return content;
}

std::vector<PaintedText> paintedTexts(QWidget &widget)
{
    return paintedContent(widget).texts;
}

} // namespace zembra::test
