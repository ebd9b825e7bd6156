#include "features/media/book_image_processor.h"

#include "data/util/errors.h"
#include "data/util/image_decoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <cstring>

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

// Mirror and flip come first, in place, then the quarter turn (as EXIF
// defines them), which needs a turned copy.
QImage applyTransformation(QImage image, QImageIOHandler::Transformations t)
{
    const bool mirror = t & QImageIOHandler::TransformationMirror;
    const bool flip = t & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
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

// Colour over white with the given alpha: premultiplied channels gain the
// white that shows through, straight ones are blended first.
template <typename Channel, quint64 Max>
Channel overWhite(Channel channel, Channel alpha, bool premultiplied)
{
    const quint64 c = channel;
    const quint64 a = alpha;
    if (premultiplied)
        return Channel(c + (Max - a));
    return Channel((c * a + Max * (Max - a) + Max / 2) / Max);
}

QRgb rgbOverWhite(QRgb pixel, bool premultiplied)
{
    const auto a = uchar(qAlpha(pixel));
    return qRgb(overWhite<uchar, 255>(uchar(qRed(pixel)), a, premultiplied),
                overWhite<uchar, 255>(uchar(qGreen(pixel)), a, premultiplied),
                overWhite<uchar, 255>(uchar(qBlue(pixel)), a, premultiplied));
}

// Replaces every pixel of a picture whose pixels are of type Pixel.
template <typename Pixel, typename Change>
void forEachPixel(QImage &image, Change change)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<Pixel *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = change(line[x]);
    }
}

// Puts the picture on white in place, so that the JPEG is encoded from the
// one decoded copy. Formats the decoders rarely produce are flattened into a
// new image.
void flattenOnWhiteInPlace(QImage &image)
{
    if (!image.hasAlphaChannel())
        return;
    const QImage::Format format = image.format();
    switch (format) {
    case QImage::Format_Indexed8: {
        QList<QRgb> colours = image.colorTable();
        for (QRgb &colour : colours)
            colour = rgbOverWhite(colour, false);
        image.setColorTable(colours);
        return;
    }
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        forEachPixel<QRgb>(image, [premultiplied](QRgb pixel) { return rgbOverWhite(pixel, premultiplied); });
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return;
    }
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: {
        const bool premultiplied = format == QImage::Format_RGBA64_Premultiplied;
        forEachPixel<QRgba64>(image, [premultiplied](QRgba64 pixel) {
            const quint16 a = pixel.alpha();
            return QRgba64::fromRgba64(overWhite<quint16, 65535>(pixel.red(), a, premultiplied),
                                       overWhite<quint16, 65535>(pixel.green(), a, premultiplied),
                                       overWhite<quint16, 65535>(pixel.blue(), a, premultiplied), 65535);
        });
        image.reinterpretAsFormat(QImage::Format_RGBX64);
        return;
    }
    default:
        image = flattenedOnWhite(image);
    }
}

// The thumbnail made from the one decoded picture: each band of source rows
// that one thumbnail row covers is converted on its own and averaged down to
// that row, so no second full-size copy is ever made.
QImage shrunk(const QImage &image, int width, int height)
{
    const QImage::Format work =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage result(width, height, work);
    for (int row = 0; row < height; ++row) {
        const int top = int(qint64(row) * image.height() / height);
        const int bottom = int(qint64(row + 1) * image.height() / height);
        const QImage band = image.copy(0, top, image.width(), bottom - top)
                                .convertToFormat(work)
                                .scaled(width, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(work);
        std::memcpy(result.scanLine(row), band.constScanLine(0), std::size_t(width) * 4);
    }
    return result;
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
    if (QImageReader::allocationLimit() != kMaxDecodeMegabytes)
        QImageReader::setAllocationLimit(kMaxDecodeMegabytes);
}

bool BookImageProcessor::fitsLimits(const QSize &size, QImage::Format decodedFormat)
{
    if (!size.isValid() || size.isEmpty())
        return false;
    if (size.width() > kMaxSide || size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels)
        return false;
    return decodedImageBytes(size, decodedFormat) <= (qint64(kMaxDecodeMegabytes) << 20);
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
    // Qt applies the EXIF orientation of JPEG files itself; for the other
    // containers it is read here.
    const bool ownOrientation = format != "jpeg";
    // Everything is judged from the header, before a pixel is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsLimits(declared, reader.imageFormat()))
        throw FormatError(kTooLarge);
    reader.setAutoTransform(!ownOrientation);
    QImage image = readLargeImage(reader);
    if (image.isNull() || looksTruncated(bytes, format))
        throw FormatError(kNotAnImage);
    if (!declared.isValid() && !fitsLimits(image.size(), image.format()))
        throw FormatError(kTooLarge);
    if (ownOrientation)
        image = applyTransformation(std::move(image), transformationFor(containerExifOrientation(bytes)));

    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    const bool jpeg = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");

    PreparedBookImage prepared;
    prepared.width = image.width();
    prepared.height = image.height();
    if (jpeg) {
        prepared.mimeType = QStringLiteral("image/jpeg");
        flattenOnWhiteInPlace(image);
        prepared.bytes = encode(image, "jpeg", kJpegQuality);
    } else {
        prepared.mimeType = QStringLiteral("image/png");
        prepared.bytes = encode(image, "png", -1);
    }

    prepared.thumbnailBytes = thumbnailOf(image);
    return prepared;
}

QByteArray BookImageProcessor::thumbnailOf(const QImage &image)
{
    QImage thumbnail = image;
    const int longer = std::max(image.width(), image.height());
    if (longer > kThumbnailSide) {
        if (image.width() >= image.height()) {
            const int h = std::max(1, qRound(double(image.height()) * kThumbnailSide / image.width()));
            thumbnail = shrunk(image, kThumbnailSide, h);
        } else {
            const int w = std::max(1, qRound(double(image.width()) * kThumbnailSide / image.height()));
            thumbnail = shrunk(image, w, kThumbnailSide);
        }
    }
    return encode(flattenedOnWhite(thumbnail), "jpeg", kThumbnailQuality);
}

} // namespace zembra
