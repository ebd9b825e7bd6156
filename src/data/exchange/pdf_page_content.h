#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <span>

class QPainterPath;

namespace zembra {

class PdfFontFace;

// The content stream of one page, written in page coordinates with y going
// down from the top-left corner (as the layout measures), in points.
class PdfPageContent
{
public:
    explicit PdfPageContent(double pageHeight);

    void fillRect(const QRectF &rect, const QColor &color);
    void strokeLine(QPointF from, QPointF to, const QColor &color, double width);
    void strokeRect(const QRectF &rect, const QColor &color, double width);
    void fillPath(const QPainterPath &path, QPointF offset, const QColor &color);
    // The image XObject named /<name> stretched over the rectangle.
    void drawImage(const QRectF &rect, const QByteArray &name);
    // Glyphs of the font named /<font> in the page's resources (the face
    // `face`) at `size`, each at its baseline position. A viewer advances by
    // the widths the font declares; a position is written only where it
    // strays from that.
    void drawGlyphs(const QByteArray &font, const PdfFontFace &face, double size, const QColor &color,
                    std::span<const quint32> glyphs, std::span<const QPointF> positions);

    // The finished stream; the content is left empty.
    QByteArray take();

private:
    void setFill(const QColor &color);
    void setStroke(const QColor &color, double width);
    void appendColor(const QColor &color);

    QByteArray m_bytes;
    QRgb m_fill = 0xFF000000;
    QRgb m_stroke = 0xFF000000;
    double m_lineWidth = 1;
};

} // namespace zembra
