#include "features/idea_map/idea_map_picture.h"

#include "data/util/errors.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"

#include "theme/app_icons.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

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

// What every band thread needs to know of the picture.
struct BandPlan
{
    QSize size;
    QSizeF canvas;
    double sx = 1;
    double sy = 1;
    int bands = 0;
};

// The bands drawn and not yet encoded, handed from the threads that draw
// them to the one that encodes them in order. A thread takes the next band
// only while fewer than `ahead` bands wait to be encoded, which bounds the
// memory held.
class BandQueue
{
public:
    BandQueue(int bands, int ahead) : m_bands(bands), m_ahead(ahead) {}

    // The next band to draw, or none when all are taken or the work stopped.
    std::optional<int> next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_next >= m_bands || m_next - m_taken < m_ahead; });
        if (m_stopped || m_next >= m_bands)
            return std::nullopt;
        return m_next++;
    }

    // An image a band was encoded from, to draw another one into; a null
    // image when none is free yet.
    QImage spare()
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return {};
        QImage image = std::move(m_spare.back());
        m_spare.pop_back();
        return image;
    }

    void recycle(QImage image)
    {
        const std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(image));
    }

    void done(int index, QImage rows)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done.emplace(index, std::move(rows));
        }
        m_changed.notify_all();
    }

    void fail(std::exception_ptr error)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::move(error);
            m_stopped = true;
        }
        m_changed.notify_all();
    }

    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }

    // The band's rows once drawn; none when the work stopped before.
    std::optional<QImage> take(int index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_done.count(index) > 0; });
        const auto found = m_done.find(index);
        if (found == m_done.end())
            return std::nullopt;
        QImage rows = std::move(found->second);
        m_done.erase(found);
        m_taken = index + 1;
        lock.unlock();
        m_changed.notify_all();
        return rows;
    }

    void rethrow()
    {
        const std::lock_guard lock(m_mutex);
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_bands;
    const int m_ahead;
    int m_next = 0;
    int m_taken = 0;
    bool m_stopped = false;
    std::exception_ptr m_error;
    std::map<int, QImage> m_done;
    std::vector<QImage> m_spare;
};

// The band threads, stopped and joined when it goes (also when the encoder
// failed halfway).
class BandThreads
{
public:
    explicit BandThreads(BandQueue &queue) : m_queue(queue) {}
    BandThreads(const BandThreads &) = delete;
    BandThreads &operator=(const BandThreads &) = delete;
    ~BandThreads()
    {
        m_queue.stop();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    void start(std::function<void()> work) { m_threads.emplace_back(std::move(work)); }

private:
    BandQueue &m_queue;
    std::vector<std::thread> m_threads;
};

// One band thread: draws bands with a painter routine of its own (its
// caches of text, card pictures and thumbnails are not shared) and hands
// each band over whole. The images go round between the threads and the
// encoder, so no memory is taken anew per band. Only images are drawn here,
// never a pixmap or a widget.
void drawBands(BandQueue &queue, const BandPlan &plan, const IdeaMapBoardController &board,
               const IdeaMapColors &colors, const QFont &base)
{
    try {
        IdeaMapPainter routine;
        routine.setBaseFont(base);
        // A band's card pictures and decoded images serve at most the band
        // below it: they go once it is drawn, so that the threads together
        // hold about what one routine did.
        routine.setCardPictureBudget(0);
        while (const std::optional<int> index = queue.next()) {
            QImage band = queue.spare();
            if (band.isNull())
                band = QImage(plan.size.width(), std::min(kBandRows, plan.size.height()), QImage::Format_RGB32);
            if (band.isNull())
                throw StateError(QStringLiteral("The map is too large for a picture."));
            const int top = *index * kBandRows;
            const int rows = std::min(kBandRows, plan.size.height() - top);
            band.fill(colors.surface);
            QPainter painter(&band);
            painter.translate(0, -top);
            painter.scale(plan.sx, plan.sy);
            const QRectF area(0, top / plan.sy, plan.canvas.width(), rows / plan.sy);
            painter.setClipRect(area);
            routine.beginFrame();
            routine.paint(painter, area, board, colors, std::max(plan.sx, plan.sy));
            routine.endFrame(board, area);
            routine.clearThumbnails();
            painter.end();
            queue.done(*index, std::move(band));
        }
    } catch (...) {
        queue.fail(std::current_exception());
    }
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
    return renderPng(board, colors, std::clamp(QThread::idealThreadCount(), 1, kMaxBandThreads));
}

QByteArray renderPng(const IdeaMapBoardController &board, const IdeaMapColors &colors, int bandThreads)
{
    const QSizeF canvas = board.document().canvasSize();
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
    const BandPlan plan{*size, canvas, double(size->width()) / canvas.width(),
                        double(size->height()) / canvas.height(), (size->height() + kBandRows - 1) / kBandRows};
    // The glyph font is registered here, on the interface thread, before any
    // band draws an icon.
    app_icons::fontFamily();
    const int threads = std::clamp(bandThreads, 1, plan.bands);
    BandQueue queue(plan.bands, threads);
    {
        BandThreads drawing(queue);
        const QFont base = QApplication::font();
        for (int i = 0; i < threads; ++i)
            drawing.start([&queue, &plan, &board, &colors, base] { drawBands(queue, plan, board, colors, base); });
        for (int index = 0; index < plan.bands; ++index) {
            std::optional<QImage> band = queue.take(index);
            if (!band)
                break;
            const int rows = std::min(kBandRows, size->height() - index * kBandRows);
            // Converted in slices: Qt's conversion is vectorised, the
            // encoder's own byte shuffling is not, and a slice needs little
            // memory.
            for (int first = 0; first < rows; first += kConvertRows) {
                const int count = std::min(kConvertRows, rows - first);
                const QImage slice(band->constScanLine(first), band->width(), count, band->bytesPerLine(),
                                   band->format());
                if (!writer.write(slice.convertToFormat(QImage::Format_RGB888)))
                    throw failed();
            }
            queue.recycle(std::move(*band));
        }
    }
    queue.rethrow();
    if (!writer.finish())
        throw failed();
    return bytes;
}

} // namespace zembra::idea_map_picture
