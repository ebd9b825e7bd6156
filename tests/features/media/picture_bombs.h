// Picture bombs made in the tests: files of a few megabytes whose pixels,
// all zero, decode into hundreds of megabytes. The compressed data is one
// fixed-Huffman deflate block of back references, written directly, so that
// making a bomb costs next to nothing.
#pragma once

#include "features/media/media_test_images.h"

#include <QByteArray>
#include <QtEndian>

namespace zembra::test {

// A zlib stream of `count` zero bytes.
inline QByteArray zlibOfZeros(qint64 count)
{
    QByteArray out("\x78\x01", 2);
    quint32 bits = 0;
    int pending = 0;
    const auto put = [&](quint32 value, int width) { // least significant bit first
        for (int i = 0; i < width; ++i) {
            bits |= ((value >> i) & 1u) << pending;
            if (++pending == 8) {
                out += char(bits);
                bits = 0;
                pending = 0;
            }
        }
    };
    const auto code = [&](quint32 value, int width) { // Huffman codes: most significant bit first
        for (int i = width - 1; i >= 0; --i)
            put((value >> i) & 1u, 1);
    };
    put(1, 1); // last block
    put(1, 2); // fixed codes
    qint64 left = count;
    if (left > 0) {
        code(0x30, 8); // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (pending > 0)
        out += char(bits);
    // Adler-32 of zeros: the sum stays 1, the sum of sums counts the bytes.
    QByteArray adler(4, '\0');
    qToBigEndian<quint32>(quint32(count % 65521) << 16 | 1u, adler.data());
    return out + adler;
}

// A PNG of all-zero pixels (colour type 0 grey, 2 RGB, 4 grey with alpha,
// 6 RGBA; depth 8 or 16).
inline QByteArray pngBomb(quint32 width, quint32 height, int colourType = 6, int depth = 8)
{
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    const qint64 row = 1 + qint64(width) * channels * depth / 8;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", zlibOfZeros(row * height)) + pngChunk("IEND", {});
}

// A deflated grey TIFF of all-zero pixels.
inline QByteArray tiffBomb(quint32 width, quint32 height)
{
    const QByteArray strip = zlibOfZeros(qint64(width) * height);
    const struct { quint16 tag, type; quint32 value; } entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 8}, {262, 3, 1},
        {273, 4, 8 + 2 + 9 * 12 + 4}, {277, 3, 1}, {278, 4, height}, {279, 4, quint32(strip.size())},
    };
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    QByteArray entry(12, '\0');
    tiff += QByteArray("\x09\0", 2);
    for (const auto &e : entries) {
        entry.fill('\0');
        qToLittleEndian<quint16>(e.tag, entry.data());
        qToLittleEndian<quint16>(e.type, entry.data() + 2);
        qToLittleEndian<quint32>(1, entry.data() + 4);
        if (e.type == 3)
            qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
        else
            qToLittleEndian<quint32>(e.value, entry.data() + 8);
        tiff += entry;
    }
    tiff += QByteArray(4, '\0'); // no next directory
    return tiff + strip;
}

} // namespace zembra::test
