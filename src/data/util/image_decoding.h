#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QImageReader;

namespace zembra {

// A camera picture decodes into tens of megabytes of pixels. Faulting such a
// buffer in page by page costs more than decoding the JPEG itself, so a large
// picture is decoded into memory the kernel may back with huge pages.
//
// An image of the given size and format over such memory, for
// QImageReader::read(QImage *), which decodes into an image of the size and
// format the file produces and replaces any other. A null image (the reader
// then allocates as usual) for small pictures or when nothing was reserved.
QImage largeDecodeTarget(const QSize &size, QImage::Format format);

// The bytes of the pixel buffer of a picture of this size and format (rows
// aligned as QImage aligns them); an unknown format counts as 64 bits a pixel.
qint64 decodedImageBytes(const QSize &size, QImage::Format format);

// Reads the reader's next image into a large decode target when the picture
// is large; a null image when it cannot be read or when its buffer would pass
// QImageReader::allocationLimit().
QImage readLargeImage(QImageReader &reader);

// QImage::fromData through readLargeImage.
QImage decodeImageData(const QByteArray &bytes);

} // namespace zembra
