#pragma once

#include "data/records/image_records.h"
#include "data/records/publishing_records.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// Operations on the manuscript text as a whole: images, publishing package, export text.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectTextRepository
{
public:
    virtual ~ProjectTextRepository() = default;
    // --- operations ---

    // Images
    virtual std::vector<BookImageAsset> listImages() = 0;
    virtual std::optional<BookImageAsset> getImage(qint64 id) = 0;
    virtual qint64 createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                               const QByteArray &thumbnail, qint64 width, qint64 height,
                               const std::optional<QString> &altText, const std::optional<QString> &caption,
                               const std::optional<QString> &rights, bool isCover = false) = 0;
    virtual void updateImageMetadata(qint64 id, const QString &name, const std::optional<QString> &altText,
                                     const std::optional<QString> &caption,
                                     const std::optional<QString> &rights) = 0;
    virtual void setCoverImage(std::optional<qint64> id) = 0;
    virtual qint64 countImageUsages(qint64 id) = 0;
    virtual void deleteImage(qint64 id) = 0;

    // Publishing package
    virtual PublishingPackage getPublishingPackage() = 0;
    virtual void updatePublishingPackage(const PublishingPackage &package) = 0;

    // Export text
    virtual QString buildExportText(bool markdown, std::optional<qint64> rootNodeId) = 0;
};

} // namespace zembra
