/*
 * Turns stored image records into bytes a package can carry, choosing the format by signature.
 * ExportImageSet runs that conversion while it is constructed and is only read afterwards: the
 * images sit in a vector, and a hash maps each id to its position there. The two must grow
 * together, or a lookup would land on the wrong image.
 */
#include "data/exchange/export_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace zembra {

namespace {

QSize headerSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.size();
}

} // namespace

std::optional<ExportImage> ExportImage::from(const BookImageAsset &asset)
{
    ExportImage image;
    image.id = asset.id;
    image.asset = &asset;
    image.width = asset.width;
    image.height = asset.height;
    const QByteArray &bytes = asset.data;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        image.extension = QStringLiteral("png");
        image.mimeType = QStringLiteral("image/png");
        image.data = bytes;
    } else if (bytes.startsWith("\xFF\xD8\xFF")) {
        image.extension = QStringLiteral("jpg");
        image.mimeType = QStringLiteral("image/jpeg");
        image.data = bytes;
    } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        image.extension = QStringLiteral("gif");
        image.mimeType = QStringLiteral("image/gif");
        image.data = bytes;
    } else {
        QImage decoded;
        if (!decoded.loadFromData(bytes) || decoded.isNull())
            return std::nullopt;
        QBuffer buffer(&image.data);
        buffer.open(QIODevice::WriteOnly);
        if (!decoded.save(&buffer, "PNG"))
            return std::nullopt;
        image.extension = QStringLiteral("png");
        image.mimeType = QStringLiteral("image/png");
        // Replaces even a size given by the record, so that it matches the PNG just written.
        image.width = decoded.width();
        image.height = decoded.height();
    }
    // Only bytes kept as they were can still lack a size here. One bad side replaces both: a
    // record of 800 by 0 takes width and height from the header.
    if (image.width <= 0 || image.height <= 0) {
        const QSize size = headerSize(image.data);
        if (!size.isValid() || size.isEmpty())
            return std::nullopt;
        image.width = size.width();
        image.height = size.height();
    }
    return image;
}

ExportImageSet::ExportImageSet(const ManuscriptDocument &document)
{
    // Bound by reference, because from() stores the asset's address and a loop copy would leave it
    // dangling.
    for (const auto &[id, asset] : document.images)
        add(id, asset);
    // Also true when the map's entry under this id was unreadable, so the cover's own bytes still
    // get a try.
    if (document.cover && !find(document.cover->id))
        add(document.cover->id, *document.cover);
}

const ExportImage *ExportImageSet::find(qint64 id) const
{
    const auto found = m_index.constFind(id);
    return found == m_index.constEnd() ? nullptr : &m_images[size_t(*found)];
}

bool ExportImageSet::hasExtension(const QString &extension) const
{
    return std::any_of(m_images.begin(), m_images.end(),
                       [&](const ExportImage &image) { return image.extension == extension; });
}

void ExportImageSet::add(qint64 id, const BookImageAsset &asset)
{
    if (m_index.contains(id))
        return;
    std::optional<ExportImage> image = ExportImage::from(asset);
    if (!image)
        return;
    image->id = id;
    // Taken before the push, the size is the position the image will get: with two stored, the
    // third is indexed as 2.
    m_index.insert(id, qsizetype(m_images.size()));
    m_images.push_back(std::move(*image));
}

} // namespace zembra
