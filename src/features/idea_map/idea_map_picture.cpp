#include "features/idea_map/idea_map_picture.h"

#include "data/util/errors.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zembra::idea_map_picture {

namespace {

// The encoder's quality: 100 stores without compression, 0 compresses
// hardest. The canvas is mostly flat colour, which even the fastest level
// packs well; the harder levels cost seconds on a full-size picture.
constexpr int kPngQuality = 90;

} // namespace

double pixelRatio(const QSizeF &canvas)
{
    const double area = canvas.width() * canvas.height();
    if (!(area > 0) || !std::isfinite(area))
        return 0;
    return std::min(1.0, std::sqrt(kMaxPixels / area));
}

std::optional<QSize> pictureSize(const QSizeF &canvas)
{
    const double ratio = pixelRatio(canvas);
    // Rounding down keeps the product within the bound.
    const double width = std::floor(canvas.width() * ratio + 1e-9);
    const double height = std::floor(canvas.height() * ratio + 1e-9);
    if (!(width >= 1) || !(height >= 1) || width * height > kMaxPixels)
        return std::nullopt;
    return QSize(int(width), int(height));
}

QByteArray renderPng(const IdeaMapBoardController &board, const IdeaMapColors &colors)
{
    const QSizeF canvas = board.canvasSize();
    const std::optional<QSize> size = pictureSize(canvas);
    if (!size)
        throw StateError(QStringLiteral("The map is too large for a picture."));
    QByteArray bytes;
    {
        // The canvas is opaque: three bytes a pixel to encode, not four.
        QImage image(*size, QImage::Format_RGB32);
        if (image.isNull())
            throw StateError(QStringLiteral("The map is too large for a picture."));
        image.fill(colors.surface);
        const double sx = double(size->width()) / canvas.width();
        const double sy = double(size->height()) / canvas.height();
        // A painter of its own: the screen's keeps its pictures at the
        // screen's scale.
        IdeaMapPainter routine;
        QPainter painter(&image);
        painter.scale(sx, sy);
        for (int top = 0; top < size->height(); top += kBandRows) {
            const int rows = std::min(kBandRows, size->height() - top);
            const QRectF band(0, top / sy, canvas.width(), rows / sy);
            painter.save();
            painter.setClipRect(band);
            routine.beginFrame();
            routine.paint(painter, band, board, colors, std::max(sx, sy));
            routine.endFrame(board, band);
            painter.restore();
        }
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(kPngQuality);
        if (!writer.write(image))
            throw StateError(writer.errorString());
    }
    return bytes;
}

} // namespace zembra::idea_map_picture
