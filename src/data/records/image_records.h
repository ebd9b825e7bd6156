#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zembra {

class SqlRow;

// One image stored in the project file (a project_images row). Manuscript
// texts refer to it by its id through "zembra-image:<id>".
struct BookImageAsset
{
    qint64 id = 0;
    QString name;
    QString mimeType;
    QByteArray data;
    QByteArray thumbnail;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<QString> altText;
    std::optional<QString> caption;
    std::optional<QString> rights;
    bool isCover = false;

    static BookImageAsset fromMap(const SqlRow &row);
    bool operator==(const BookImageAsset &) const = default;
};

// What callers that neither draw nor export an image need to know of it: the
// image without its bytes and thumbnail, with the size of its bytes.
struct BookImageSummary
{
    qint64 id = 0;
    QString name;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<QString> altText;
    std::optional<QString> caption;
    std::optional<QString> rights;
    bool isCover = false;
    // The length of the image's bytes.
    qint64 sizeBytes = 0;

    static BookImageSummary fromMap(const SqlRow &row);
    bool operator==(const BookImageSummary &) const = default;
};

} // namespace zembra
