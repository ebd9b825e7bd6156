#pragma once

#include "data/exchange/manuscript_document.h"
#include "data/records/image_records.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// An image as an e-book or a Word document carries it: in a format every
// reader shows (PNG, JPEG or GIF), named and typed after what its bytes
// really are rather than after the MIME type stored with it.
struct ExportImage
{
    qint64 id = 0;
    QByteArray data;
    QString extension; // "png", "jpg" or "gif"
    QString mimeType;  // "image/png", "image/jpeg" or "image/gif"
    qint64 width = 0;  // pixels
    qint64 height = 0;

    // Reads the format from the bytes themselves. PNG, JPEG and GIF keep their
    // bytes; any other format Qt can decode (WebP, BMP, ...) is converted to
    // PNG. Bytes that are no readable image give none: the writers then treat
    // the image as missing. The size comes from the record, or from the image
    // header when the record has none.
    static std::optional<ExportImage> from(const BookImageAsset &asset);

    // The record the image was made from; valid while the document lives.
    const BookImageAsset *asset = nullptr;
};

// The images a package carries: the document's images in map order, and the
// cover when the map lacks it. Unreadable images are left out, and the
// writers then treat them as missing.
class ExportImageSet
{
public:
    explicit ExportImageSet(const ManuscriptDocument &document);

    const ExportImage *find(qint64 id) const;
    const std::vector<ExportImage> &list() const { return m_images; }
    bool hasExtension(const QString &extension) const;

private:
    void add(qint64 id, const BookImageAsset &asset);

    std::vector<ExportImage> m_images;
    QHash<qint64, qsizetype> m_index;
};

} // namespace zembra
