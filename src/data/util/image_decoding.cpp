#include "data/util/image_decoding.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <sys/mman.h>

namespace zembra {

QImage largeDecodeTarget(const QSize &size, QImage::Format format)
{
    constexpr qsizetype hugePage = qsizetype(2) << 20;
    if (!size.isValid() || size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth % 8 != 0)
        return {};
    // Rows aligned to 4 bytes, as QImage lays them out itself.
    const qsizetype bytesPerLine = (qsizetype(size.width()) * (depth / 8) + 3) & ~qsizetype(3);
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < 4 * hugePage)
        return {};
    void *memory = nullptr;
    const qsizetype reserved = (bytes + hugePage - 1) / hugePage * hugePage;
    if (posix_memalign(&memory, std::size_t(hugePage), std::size_t(reserved)) != 0)
        return {};
#ifdef MADV_HUGEPAGE
    madvise(memory, std::size_t(reserved), MADV_HUGEPAGE);
#endif
    QImage image(static_cast<uchar *>(memory), size.width(), size.height(), bytesPerLine, format,
                 [](void *data) { std::free(data); }, memory);
    if (image.isNull())
        std::free(memory);
    return image;
}

qint64 decodedImageBytes(const QSize &size, QImage::Format format)
{
    if (!size.isValid() || size.isEmpty())
        return 0;
    // A format the reader cannot name yet is counted at the widest depth.
    const int depth = format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) / 32) * 4;
    return bytesPerLine * size.height();
}

QImage readLargeImage(QImageReader &reader)
{
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // The buffer is allocated here, outside the reader, so the reader's own
    // allocation limit is applied here too.
    const int limit = QImageReader::allocationLimit();
    if (limit > 0 && decodedImageBytes(size, format) > (qint64(limit) << 20))
        return {};
    QImage image = largeDecodeTarget(size, format);
    if (!reader.read(&image))
        return {};
    return image;
}

QImage decodeImageData(const QByteArray &bytes)
{
    QByteArray data = bytes; // QBuffer needs a non-const array; shares the bytes
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readLargeImage(reader);
}

} // namespace zembra
