#include "features/media/book_image_processor.h"

#include "data/util/errors.h"
#include "data/util/image_decoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace zembra {

namespace {

const QString kNotAnImage = QStringLiteral("The selected file is not a valid image.");
const QString kTooLarge = QStringLiteral("The selected image is too large.");

// Reads a 16- or 32-bit number of a TIFF structure in its byte order.
quint32 readTiff(const QByteArray &data, qsizetype at, int size, bool bigEndian)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    if (size == 2)
        return bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

// The orientation tag (0x0112) of the first directory of an EXIF block that
// starts with its TIFF header ("II*\0" or "MM\0*"); 1 when absent or damaged.
int orientationFromTiff(const QByteArray &tiff)
{
    if (tiff.size() < 8)
        return 1;
    bool bigEndian;
    if (tiff.startsWith("II"))
        bigEndian = false;
    else if (tiff.startsWith("MM"))
        bigEndian = true;
    else
        return 1;
    if (readTiff(tiff, 2, 2, bigEndian) != 42)
        return 1;
    const quint32 directory = readTiff(tiff, 4, 4, bigEndian);
    if (directory > quint32(tiff.size()) - 2)
        return 1;
    const quint32 entries = readTiff(tiff, directory, 2, bigEndian);
    for (quint32 i = 0; i < entries; ++i) {
        const qsizetype entry = qsizetype(directory) + 2 + qsizetype(i) * 12;
        if (entry + 12 > tiff.size())
            return 1;
        if (readTiff(tiff, entry, 2, bigEndian) != 0x0112)
            continue;
        // A SHORT value sits in the first two bytes of the value field.
        const quint32 value = readTiff(tiff, entry + 8, 2, bigEndian);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

QImageIOHandler::Transformations transformationFor(int orientation)
{
    switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

QImage applyTransformation(const QImage &image, QImageIOHandler::Transformations t)
{
    if (t == QImageIOHandler::TransformationNone)
        return image;
    QTransform transform;
    if (t & QImageIOHandler::TransformationRotate90)
        transform.rotate(90);
    QImage result = image;
    // Mirror and flip come first, then the quarter turn (as EXIF defines them).
    const bool mirror = t & QImageIOHandler::TransformationMirror;
    const bool flip = t & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        result = result.mirrored(mirror, flip);
    if (t & QImageIOHandler::TransformationRotate90)
        result = result.transformed(transform);
    return result;
}

// A JPEG or PNG that ends before its last marker or chunk decodes into a
// partly grey picture without an error; such files are refused.
bool looksTruncated(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "jpeg") {
        const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
        const qsizetype end = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
        return scan < 0 || end < scan;
    }
    if (format == "png")
        return !bytes.contains(QByteArrayView("IEND", 4));
    return false;
}

QImage flattenedOnWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        throw FormatError(QStringLiteral("The image could not be encoded: %1").arg(writer.errorString()));
    return bytes;
}

} // namespace

void BookImageProcessor::configureAllocationLimit()
{
    // Four bytes a pixel for the largest accepted picture, in megabytes.
    const int megabytes = int((kMaxPixels * 4 + (1 << 20) - 1) >> 20);
    if (QImageReader::allocationLimit() != megabytes)
        QImageReader::setAllocationLimit(megabytes);
}

int BookImageProcessor::containerExifOrientation(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        qsizetype at = 8;
        while (at + 12 <= bytes.size()) {
            const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + at));
            const QByteArray type = bytes.mid(at + 4, 4);
            if (length > quint32(bytes.size() - at - 12))
                return 1;
            if (type == "eXIf")
                return orientationFromTiff(bytes.mid(at + 8, length));
            if (type == "IDAT" || type == "IEND")
                return 1; // the chunk must precede the image data
            at += 12 + qsizetype(length);
        }
        return 1;
    }
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        qsizetype at = 12;
        while (at + 8 <= bytes.size()) {
            const quint32 length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + at + 4));
            if (length > quint32(bytes.size() - at - 8))
                return 1;
            if (bytes.mid(at, 4) == "EXIF") {
                QByteArray exif = bytes.mid(at + 8, length);
                if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
                    exif.remove(0, 6);
                return orientationFromTiff(exif);
            }
            at += 8 + qsizetype(length) + (length & 1);
        }
    }
    return 1;
}

PreparedBookImage BookImageProcessor::prepare(const QByteArray &bytes, const QString &fileName)
{
    configureAllocationLimit();
    if (bytes.size() > kMaxFileBytes)
        throw FormatError(kTooLarge);

    QByteArray data = bytes; // QBuffer needs a non-const array; shares the bytes
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        throw FormatError(kNotAnImage);
    const QSize declared = reader.size();
    if (declared.isValid()
        && (declared.width() > kMaxSide || declared.height() > kMaxSide
            || qint64(declared.width()) * declared.height() > kMaxPixels)) {
        throw FormatError(kTooLarge);
    }
    // Qt applies the EXIF orientation of JPEG files itself; for the other
    // containers it is read here.
    const bool ownOrientation = format != "jpeg";
    reader.setAutoTransform(!ownOrientation);
    QImage image = readLargeImage(reader);
    if (image.isNull() || looksTruncated(bytes, format))
        throw FormatError(kNotAnImage);
    if (ownOrientation)
        image = applyTransformation(image, transformationFor(containerExifOrientation(bytes)));

    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    const bool jpeg = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");

    PreparedBookImage prepared;
    prepared.width = image.width();
    prepared.height = image.height();
    if (jpeg) {
        prepared.mimeType = QStringLiteral("image/jpeg");
        prepared.bytes = encode(flattenedOnWhite(image), "jpeg", kJpegQuality);
    } else {
        prepared.mimeType = QStringLiteral("image/png");
        prepared.bytes = encode(image, "png", -1);
    }

    QImage thumbnail = image;
    const int longer = std::max(image.width(), image.height());
    if (longer > kThumbnailSide) {
        if (image.width() >= image.height()) {
            const int h = std::max(1, qRound(double(image.height()) * kThumbnailSide / image.width()));
            thumbnail = image.scaled(kThumbnailSide, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            const int w = std::max(1, qRound(double(image.width()) * kThumbnailSide / image.height()));
            thumbnail = image.scaled(w, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    prepared.thumbnailBytes = encode(flattenedOnWhite(thumbnail), "jpeg", kThumbnailQuality);
    return prepared;
}

} // namespace zembra
