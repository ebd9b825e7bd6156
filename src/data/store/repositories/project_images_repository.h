#pragma once

#include "data/records/image_records.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// The images stored in the project and the cover among them.
// ProjectDatabase implements it; the media library, the image picker and the
// editor's image embeds hold the project under this type.
class ProjectImagesRepository
{
public:
    virtual ~ProjectImagesRepository() = default;
    virtual std::vector<BookImageAsset> listImages() = 0;
    // The same list without the bytes and thumbnails.
    virtual std::vector<BookImageSummary> listImageSummaries() = 0;
    virtual std::optional<BookImageAsset> getImage(qint64 id) = 0;
    virtual qint64 createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                               const QByteArray &thumbnail, qint64 width, qint64 height,
                               const std::optional<QString> &altText, const std::optional<QString> &caption,
                               const std::optional<QString> &rights, bool isCover = false) = 0;
    virtual void updateImageMetadata(qint64 id, const QString &name, const std::optional<QString> &altText,
                                     const std::optional<QString> &caption,
                                     const std::optional<QString> &rights) = 0;
    // Without an id the book is left without a cover.
    virtual void setCoverImage(std::optional<qint64> id) = 0;
    // How many texts of versions refer to the image.
    virtual qint64 countImageUsages(qint64 id) = 0;
    // Refuses an image that texts still refer to.
    virtual void deleteImage(qint64 id) = 0;
};

} // namespace zembra
