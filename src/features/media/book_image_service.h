#pragma once

#include "data/records/image_records.h"

#include <QByteArray>
#include <QString>

namespace zembra {

class ProjectImagesRepository;

// What the author typed about a picture, trimmed.
struct BookImageMetadata
{
    QString name;
    QString altText;
    QString caption;
    QString rights;
    bool isCover = false;
};

// Brings a picture into the project: prepares it, stores it, reads it back.
class BookImageService
{
public:
    // Throws the processor's FormatError, the store's errors, and StateError
    // when the stored image cannot be read back.
    static BookImageAsset importImage(const QString &fileName, const BookImageMetadata &metadata,
                                      ProjectImagesRepository &database, const QByteArray &bytes);
};

} // namespace zembra
