/*
 * Turns raw picture bytes into a stored project image: prepare, insert, then read back by the new
 * id. Preparing comes first, so a picture that fails there leaves the database untouched.
 */
#include "features/media/book_image_service.h"

#include "data/store/repositories/project_images_repository.h"
#include "data/util/errors.h"
#include "features/media/book_image_processor.h"

namespace zembra {

BookImageAsset BookImageService::importImage(const QString &fileName, const BookImageMetadata &metadata,
                                             ProjectImagesRepository &database, const QByteArray &bytes)
{
    const PreparedBookImage prepared = BookImageProcessor::prepare(bytes, fileName);
    const qint64 id = database.createImage(metadata.name, prepared.mimeType, prepared.bytes,
                                           prepared.thumbnailBytes, prepared.width, prepared.height,
                                           metadata.altText, metadata.caption, metadata.rights, metadata.isCover);
    // The caller gets the record as the store answers it, id included, not one assembled from the
    // arguments.
    const std::optional<BookImageAsset> stored = database.getImage(id);
    if (!stored)
        throw StateError(QStringLiteral("Imported image %1 could not be loaded.").arg(id));
    return *stored;
}

} // namespace zembra
