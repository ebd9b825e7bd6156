// Pictures made in the tests: encoded images, EXIF orientation blocks for
// JPEG and PNG, and PNG files whose header lies about their size.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <gtest/gtest.h>

namespace zembra::test {

inline QByteArray encodeImage(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// A picture whose left half is red and right half blue, to tell turns apart.
inline QImage twoColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

inline QByteArray formatOf(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

inline QImage decode(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(type + data), crc.data());
    return chunk + crc;
}

// An EXIF block (TIFF header, one directory with the orientation tag).
inline QByteArray exifTiff(quint16 orientation)
{
    QByteArray tiff("II*\0", 4);
    tiff += QByteArray("\x08\0\0\0", 4);           // first directory at 8
    tiff += QByteArray("\x01\0", 2);               // one entry
    tiff += QByteArray("\x12\x01\x03\0", 4);       // tag 0x0112, SHORT
    tiff += QByteArray("\x01\0\0\0", 4);           // count 1
    tiff += char(orientation) + QByteArray(3, '\0');
    tiff += QByteArray(4, '\0');                   // no next directory
    return tiff;
}

inline QByteArray jpegWithOrientation(const QImage &image, quint16 orientation)
{
    const QByteArray jpeg = encodeImage(image, "jpeg", 95);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifTiff(orientation);
    QByteArray segment("\xFF\xE1", 2);
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline QByteArray pngWithOrientation(const QImage &image, quint16 orientation)
{
    const QByteArray png = encodeImage(image, "png");
    // Signature (8) and the IHDR chunk (25) come first.
    return png.left(33) + pngChunk("eXIf", exifTiff(orientation)) + png.mid(33);
}

// A small PNG whose header claims another size.
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = encodeImage(twoColours(4, 4), "png");
    QByteArray ihdr = png.mid(12, 17); // "IHDR" and its 13 bytes
    qToBigEndian<quint32>(width, ihdr.data() + 4);
    qToBigEndian<quint32>(height, ihdr.data() + 8);
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(ihdr), crc.data());
    return png.left(12) + ihdr + crc + png.mid(33);
}

} // namespace zembra::test
