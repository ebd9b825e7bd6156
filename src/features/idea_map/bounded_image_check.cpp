#include "features/idea_map/bounded_image_check.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <iterator>

namespace zembra {

namespace {

// Raster formats only: a vector or container format (SVG, PDF, TIFF with
// its many codecs) could carry more than pixels.
bool isAcceptedFormat(const QByteArray &format)
{
    static const QByteArray accepted[] = {"png", "jpeg", "jpg", "gif", "webp", "bmp"};
    return std::find(std::begin(accepted), std::end(accepted), format.toLower()) != std::end(accepted);
}

BoundedImageCheck::Verdict refused(const char *message)
{
    return {std::nullopt, QString::fromLatin1(message)};
}

} // namespace

BoundedImageCheck::Verdict BoundedImageCheck::inspect(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        return refused("An imported image is too large.");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    if (!reader.canRead() || !isAcceptedFormat(reader.format()))
        return refused("An imported image cannot be read.");
    // The header's size, read before a single pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refused("An imported image cannot be read.");
    if (size.width() > kMaxSide || size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels)
        return refused("An imported image is too large.");
    return {size, {}};
}

BoundedImageCheck::Verdict BoundedImageCheck::decode(const QByteArray &bytes)
{
    Verdict verdict = inspect(bytes);
    if (!verdict.ok())
        return verdict;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    const QImage image = reader.read();
    // A decoder that disagrees with its own header is not trusted either.
    if (image.isNull() || image.size() != *verdict.size)
        return refused("An imported image cannot be read.");
    return verdict;
}

} // namespace zembra
