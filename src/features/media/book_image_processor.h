#pragma once

#include <QByteArray>
#include <QString>

namespace zembra {

// A picture ready to store: re-encoded upright as JPEG or PNG, with a small
// JPEG thumbnail.
struct PreparedBookImage
{
    QString mimeType;
    QByteArray bytes;
    QByteArray thumbnailBytes;
    int width = 0;
    int height = 0;
};

// Decodes, orients, re-encodes and shrinks a picked picture. Touches neither
// the store nor the screen. Bounded: a file or a picture too large to handle
// safely is refused before it is decoded.
class BookImageProcessor
{
public:
    static constexpr qint64 kMaxFileBytes = 100LL * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 100'000'000;
    static constexpr int kMaxSide = 20'000;
    static constexpr int kThumbnailSide = 320;
    static constexpr int kJpegQuality = 95;
    static constexpr int kThumbnailQuality = 82;

    // Throws FormatError: "The selected file is not a valid image." for bytes
    // that are no picture, "The selected image is too large." past the bounds.
    static PreparedBookImage prepare(const QByteArray &bytes, const QString &fileName);

    // Sets the image reader's allocation limit to fit the largest picture
    // prepare accepts; called once at start-up (and by prepare itself).
    static void configureAllocationLimit();

    // The EXIF orientation (1 to 8) recorded in a PNG "eXIf" chunk or a WebP
    // "EXIF" chunk, or 1 when there is none.
    static int containerExifOrientation(const QByteArray &bytes);
};

} // namespace zembra
