// Decoding large pictures into a buffer of their own: the buffer keeps to the
// image reader's allocation limit like the reader's own buffers.
#include "data/util/image_decoding.h"
#include "features/media/picture_bombs.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

QImage readAll(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readLargeImage(reader);
}

TEST(ImageDecoding, theDecodeBufferKeepsToTheAllocationLimit)
{
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(64);
    // 16-bit RGBA: 4,000 x 3,000 pixels take 92 MB, 2,000 x 2,000 take 31 MB.
    EXPECT_TRUE(readAll(test::pngBomb(4000, 3000, 6, 16)).isNull());
    const QImage within = readAll(test::pngBomb(2000, 2000, 6, 16));
    EXPECT_EQ(within.size(), QSize(2000, 2000));
    EXPECT_EQ(within.format(), QImage::Format_RGBA64);
    EXPECT_EQ(decodedImageBytes(QSize(4000, 3000), QImage::Format_RGBA64), 96'000'000);
    EXPECT_EQ(decodedImageBytes(QSize(3, 2), QImage::Format_Grayscale8), 8);
    QImageReader::setAllocationLimit(limit);
}

} // namespace
