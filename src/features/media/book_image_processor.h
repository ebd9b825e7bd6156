#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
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
// safely is refused from its header, before it is decoded. The picture is
// decoded once; the JPEG is encoded from that copy (made white where it is
// transparent in place) and the thumbnail is averaged down from it band by
// band. The largest accepted picture is prepared within about twice its
// decoded size (the decoded copy and its encoding, or its turned copy) and
// a few seconds.
class BookImageProcessor
{
public:
    static constexpr qint64 kMaxFileBytes = 100LL * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 64'000'000;
    static constexpr int kMaxSide = 20'000;
    // The largest decoded pixel buffer, also the image reader's allocation
    // limit: 64 megapixels of 8-bit colour, 32 of 16-bit colour.
    static constexpr int kMaxDecodeMegabytes = 256;
    static constexpr int kThumbnailSide = 320;
    static constexpr int kJpegQuality = 95;
    static constexpr int kThumbnailQuality = 82;

    // Throws FormatError: "The selected file is not a valid image." for bytes
    // that are no picture, "The selected image is too large." past the bounds.
    static PreparedBookImage prepare(const QByteArray &bytes, const QString &fileName);

    // The JPEG thumbnail of a decoded picture: at most kThumbnailSide on its
    // longer side, made white where the picture is transparent.
    static QByteArray thumbnailOf(const QImage &image);

    // Sets the image reader's allocation limit to kMaxDecodeMegabytes;
    // called once at start-up (and by prepare itself).
    static void configureAllocationLimit();

    // Whether a picture of this size, decoded into this format, is within
    // the bounds above. Other importers of outside pictures share them.
    static bool fitsLimits(const QSize &size, QImage::Format decodedFormat);

    // The EXIF orientation (1 to 8) recorded in a PNG "eXIf" chunk or a WebP
    // "EXIF" chunk, or 1 when there is none.
    static int containerExifOrientation(const QByteArray &bytes);
};

} // namespace zembra
