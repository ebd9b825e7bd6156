/*
 * Writes the drawing operators of one page as text into a single buffer. The constructor opens a
 * saved state with a flipped y axis, the drawing methods append in the order they are called, and
 * take() closes the state and hands the buffer over. Fill colour, stroke colour and line width are
 * remembered between calls, so an operator that would repeat the value in force is left out.
 * Changes to them must therefore go through setFill and setStroke.
 */
#include "data/exchange/pdf_page_content.h"

#include "data/exchange/pdf_font_face.h"
#include "data/exchange/pdf_syntax.h"

#include <QPainterPath>

#include <cmath>

namespace zembra {

using namespace pdfsyntax;

namespace {

// How far a glyph may stray from where the font's own advances put it before
// its position is written: a twentieth of a point, far below what shows.
constexpr double kPositionTolerance = 0.05;

void appendPoint(QByteArray &out, QPointF point)
{
    appendNumber(out, point.x());
    out += ' ';
    appendNumber(out, point.y());
}

void appendRect(QByteArray &out, const QRectF &rect)
{
    appendNumber(out, rect.x());
    out += ' ';
    appendNumber(out, rect.y());
    out += ' ';
    appendNumber(out, rect.width());
    out += ' ';
    appendNumber(out, rect.height());
}

} // namespace

PdfPageContent::PdfPageContent(double pageHeight)
{
    m_bytes.reserve(16 * 1024);
    // From here on y runs down from the top of the page; the state is saved
    // so that a page's next content stream starts afresh.
    m_bytes += "q 1 0 0 -1 0 ";
    // A point at y lands at pageHeight - y in PDF space: with a height of 842, y 100 becomes 742.
    appendNumber(m_bytes, pageHeight);
    m_bytes += " cm\n";
}

QByteArray PdfPageContent::take()
{
    // Pairs with the constructor's q. Nothing may be drawn afterwards, as the flipped matrix is
    // written only there.
    m_bytes += "Q\n";
    return std::move(m_bytes);
}

void PdfPageContent::appendColor(const QColor &color)
{
    appendNumber(m_bytes, std::round(color.redF() * 1000) / 1000);
    m_bytes += ' ';
    appendNumber(m_bytes, std::round(color.greenF() * 1000) / 1000);
    m_bytes += ' ';
    appendNumber(m_bytes, std::round(color.blueF() * 1000) / 1000);
}

void PdfPageContent::setFill(const QColor &color)
{
    // rgb() carries no alpha, so a translucent colour is painted opaque. A first fill in black
    // writes nothing, since m_fill starts at PDF's own initial black.
    const QRgb rgb = color.rgb();
    if (rgb == m_fill)
        return;
    m_fill = rgb;
    appendColor(color);
    m_bytes += " rg\n";
}

void PdfPageContent::setStroke(const QColor &color, double width)
{
    const QRgb rgb = color.rgb();
    if (rgb != m_stroke) {
        m_stroke = rgb;
        appendColor(color);
        m_bytes += " RG\n";
    }
    if (width != m_lineWidth) {
        m_lineWidth = width;
        appendNumber(m_bytes, width);
        m_bytes += " w\n";
    }
}

void PdfPageContent::fillRect(const QRectF &rect, const QColor &color)
{
    setFill(color);
    appendRect(m_bytes, rect);
    m_bytes += " re f\n";
}

void PdfPageContent::strokeLine(QPointF from, QPointF to, const QColor &color, double width)
{
    setStroke(color, width);
    appendPoint(m_bytes, from);
    m_bytes += " m ";
    appendPoint(m_bytes, to);
    m_bytes += " l S\n";
}

void PdfPageContent::strokeRect(const QRectF &rect, const QColor &color, double width)
{
    setStroke(color, width);
    appendRect(m_bytes, rect);
    m_bytes += " re S\n";
}

void PdfPageContent::fillPath(const QPainterPath &path, QPointF offset, const QColor &color)
{
    if (path.isEmpty())
        return;
    setFill(color);
    for (int index = 0; index < path.elementCount(); ++index) {
        const QPainterPath::Element element = path.elementAt(index);
        appendPoint(m_bytes, QPointF(element.x, element.y) + offset);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            m_bytes += " m\n";
            break;
        case QPainterPath::LineToElement:
            m_bytes += " l\n";
            break;
        case QPainterPath::CurveToElement:
            m_bytes += ' ';
            break;
        case QPainterPath::CurveToDataElement:
            // The c operator needs three points. A curve arrives as one CurveToElement and two
            // CurveToDataElements, so c follows the data element that has no other data element
            // after it.
            m_bytes += index + 1 < path.elementCount()
                               && path.elementAt(index + 1).type == QPainterPath::CurveToDataElement
                           ? " "
                           : " c\n";
            break;
        }
    }
    m_bytes += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
}

void PdfPageContent::drawImage(const QRectF &rect, const QByteArray &name)
{
    // The image fills the unit square upwards: flip it back upright.
    m_bytes += "q ";
    // For a rectangle at y 100 with height 50, the unit square's bottom maps to 150 and its top to
    // 100.
    appendNumber(m_bytes, rect.width());
    m_bytes += " 0 0 ";
    appendNumber(m_bytes, -rect.height());
    m_bytes += ' ';
    appendPoint(m_bytes, QPointF(rect.x(), rect.y() + rect.height()));
    m_bytes += " cm /" + name + " Do Q\n";
}

void PdfPageContent::drawGlyphs(const QByteArray &font, const PdfFontFace &face, double size, const QColor &color,
                                std::span<const quint32> glyphs, std::span<const QPointF> positions)
{
    if (glyphs.empty())
        return;
    setFill(color);
    m_bytes += "BT /";
    m_bytes += font;
    m_bytes += ' ';
    appendNumber(m_bytes, size);
    m_bytes += " Tf\n";
    const double scale = size / 1000;
    size_t index = 0;
    // Each pass takes the glyphs that share a baseline; the first matches its own, so index moves
    // on.
    while (index < glyphs.size()) {
        // One text matrix for the glyphs on the same baseline.
        const double baseline = positions[index].y();
        m_bytes += "1 0 0 -1 ";
        appendPoint(m_bytes, positions[index]);
        m_bytes += " Tm [<";
        double pen = positions[index].x();
        for (; index < glyphs.size() && std::abs(positions[index].y() - baseline) < 0.001; ++index) {
            // Measured against the running pen, so small strays add up and are corrected once they
            // pass the tolerance.
            const double stray = positions[index].x() - pen;
            if (std::abs(stray) > kPositionTolerance) {
                // TJ subtracts its numbers, in thousandths of the size. At size 12, a glyph 0.6
                // too far right gives -50, and the pen moves by 50 * 0.012 = 0.6. Using the
                // rounded amount keeps the pen where the viewer's is.
                const double adjustment = std::round(-stray / scale * 10) / 10;
                m_bytes += "> ";
                appendNumber(m_bytes, adjustment);
                m_bytes += " <";
                pen -= adjustment * scale;
            }
            appendHex4(m_bytes, glyphs[index]);
            pen += face.width(glyphs[index]) * scale;
        }
        m_bytes += ">] TJ\n";
    }
    m_bytes += "ET\n";
}

} // namespace zembra
