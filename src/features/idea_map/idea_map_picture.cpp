#include "features/idea_map/idea_map_picture.h"

#include "data/util/errors.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include <png.h>
#include <zlib.h>

namespace zembra::idea_map_picture {

namespace {

// Rows converted to the encoder's format at a time.
constexpr int kConvertRows = 64;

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

// Writes an opaque picture (rows of QImage::Format_RGB888) as an 8-bit RGB PNG,
// a band of rows at a time, so the whole picture never has to be held. The
// canvas is mostly flat colour: rows stored as their difference from the row
// above and deflated run by run pack it to a small share of its size, much
// faster than the general encoder with adaptive filters.
//
// libpng reports errors by a jump back to the last setjmp: every step sets
// its own, and only plain data lives in the steps' frames.
class PngRowWriter
{
public:
    PngRowWriter() = default;
    PngRowWriter(const PngRowWriter &) = delete;
    PngRowWriter &operator=(const PngRowWriter &) = delete;
    ~PngRowWriter()
    {
        if (m_png)
            png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
    }

    bool begin(QByteArray &bytes, const QSize &size)
    {
        m_sink.bytes = &bytes;
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &m_sink, failEncoding, ignoreWarning);
        if (!m_png)
            return false;
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            return false;
        if (setjmp(m_sink.failed))
            return false;
        png_set_write_fn(m_png, &m_sink, writeBytes, flushBytes);
        png_set_IHDR(m_png, m_info, png_uint_32(size.width()), png_uint_32(size.height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(m_png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(m_png, 1);
        png_set_compression_strategy(m_png, Z_RLE);
        png_write_info(m_png, m_info);
        return true;
    }

    // Rows of QImage::Format_RGB888: the bytes PNG stores, with nothing left
    // for the encoder to convert.
    bool write(const QImage &rows)
    {
        if (setjmp(m_sink.failed))
            return false;
        for (int row = 0; row < rows.height(); ++row)
            png_write_row(m_png, rows.constScanLine(row));
        return true;
    }

    bool finish()
    {
        if (setjmp(m_sink.failed))
            return false;
        png_write_end(m_png, nullptr);
        return true;
    }

    QString error() const { return QString::fromUtf8(m_sink.error); }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    PngSink m_sink;
};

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
    PngRowWriter writer;
    const auto failed = [&writer] {
        return StateError(QStringLiteral("The picture could not be encoded: ") + writer.error());
    };
    if (!writer.begin(bytes, *size))
        throw failed();
    // One band of rows is drawn and written at a time into the same image:
    // the picture is never held whole.
    QImage band(size->width(), std::min(kBandRows, size->height()), QImage::Format_RGB32);
    if (band.isNull())
        throw StateError(QStringLiteral("The map is too large for a picture."));
    const double sx = double(size->width()) / canvas.width();
    const double sy = double(size->height()) / canvas.height();
    // A painter routine of its own: the screen's keeps its pictures at the
    // screen's scale.
    IdeaMapPainter routine;
    for (int top = 0; top < size->height(); top += kBandRows) {
        const int rows = std::min(kBandRows, size->height() - top);
        band.fill(colors.surface);
        QPainter painter(&band);
        painter.translate(0, -top);
        painter.scale(sx, sy);
        const QRectF area(0, top / sy, canvas.width(), rows / sy);
        painter.setClipRect(area);
        routine.beginFrame();
        routine.paint(painter, area, board, colors, std::max(sx, sy));
        routine.endFrame(board, area);
        painter.end();
        // Converted in slices: Qt's conversion is vectorised, the encoder's
        // own byte shuffling is not, and a slice needs little memory.
        for (int first = 0; first < rows; first += kConvertRows) {
            const int count = std::min(kConvertRows, rows - first);
            const QImage slice(band.constScanLine(first), band.width(), count, band.bytesPerLine(), band.format());
            if (!writer.write(slice.convertToFormat(QImage::Format_RGB888)))
                throw failed();
        }
    }
    if (!writer.finish())
        throw failed();
    return bytes;
}

} // namespace zembra::idea_map_picture
