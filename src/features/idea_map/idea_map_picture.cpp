#include "features/idea_map/idea_map_picture.h"

#include "data/util/errors.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"

#include <QImage>
#include <QPainter>
#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include <png.h>
#include <zlib.h>

namespace zembra::idea_map_picture {

namespace {

// The canvas is mostly flat colour: run-length deflate without row filters
// packs it to a small share of its size at a fraction of the time the
// general encoder with adaptive filters takes.
struct PngSink
{
    QByteArray *bytes = nullptr;
    char error[200] = {};
    std::jmp_buf failed;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    sink->bytes->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushBytes(png_structp) {}

[[noreturn]] void failEncoding(png_structp png, png_const_charp message)
{
    auto *sink = static_cast<PngSink *>(png_get_error_ptr(png));
    std::strncpy(sink->error, message ? message : "", sizeof(sink->error) - 1);
    std::longjmp(sink->failed, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Encodes an opaque picture (QImage::Format_RGB32) as an 8-bit RGB PNG. Only
// plain data lives between setjmp and the encoder, as a jump out of libpng
// skips destructors.
bool encodePng(const QImage &image, QByteArray &bytes, PngSink &sink)
{
    sink.bytes = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failEncoding, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(sink.failed)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeBytes, flushBytes);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    // Each pixel is stored as one 32-bit word 0xffRRGGBB: on a little-endian
    // machine its bytes run B, G, R, then the unused one.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int row = 0; row < image.height(); ++row)
        png_write_row(png, image.constScanLine(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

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
        PngSink sink;
        if (!encodePng(image, bytes, sink))
            throw StateError(QStringLiteral("The picture could not be encoded: ") + QString::fromUtf8(sink.error));
    }
    return bytes;
}

} // namespace zembra::idea_map_picture
