// Hostile pictures against the image import: each is prepared in a process of
// its own. A picture too large is refused from its header before a pixel is
// decoded, shown by the peak of memory, which grows by a small part of what
// its pixels would take; an accepted one is prepared within a bounded peak.
// How long it takes is image_import_bench's figure.
#include "data/util/errors.h"
#include "features/media/book_image_processor.h"
#include "media/media_test_images.h"
#include "features/media/picture_bombs.h"
#include "support/measured_child.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>

using namespace zembra;
using namespace zembra::test;

namespace {

const QString kPrepareRole = QStringLiteral("prepare-book-image");
constexpr int kAccepted = 0;
constexpr int kTooLarge = 10;

// Arguments: the picture's file and the name it was picked under.
const bool registered = registerChildRole(kPrepareRole, [](const QStringList &arguments) {
    QFile file(arguments.value(0));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    return measureInChild([&] {
        try {
            const PreparedBookImage prepared = BookImageProcessor::prepare(bytes, arguments.value(1));
            std::printf("prepared %dx%d\n", prepared.width, prepared.height);
            return kAccepted;
        } catch (const FormatError &error) {
            std::printf("refused: %s\n", error.what());
            return QString::fromUtf8(error.what()) == QStringLiteral("The selected image is too large.") ? kTooLarge
                                                                                                       : 11;
        }
    });
});

// A camera picture of 24 megapixels, grain included, turned a quarter by
// its EXIF orientation.
QByteArray cameraPicture()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (x * 7 + y * 13) % 256);
    }
    return jpegWithOrientation(image, 6);
}

// Decoding any of the refused pictures takes 100 MB or more.
constexpr double kRefusedGrowthMb = 32;
constexpr double kPreparedGrowthMb = 600;

TEST(PictureBombs, areRefusedBeforeDecodingOrPreparedWithinMemory)
{
    const struct {
        const char *label;
        QByteArray bytes;
        const char *name;
        int expected;
        const char *size;
    } cases[] = {
        {"RGBA 10000 x 10000", pngBomb(10000, 10000), "bomb.png", kTooLarge, nullptr},
        {"RGBA 10000 x 10000 as JPEG", pngBomb(10000, 10000), "bomb.jpg", kTooLarge, nullptr},
        {"16-bit RGBA 10000 x 10000", pngBomb(10000, 10000, 6, 16), "bomb.png", kTooLarge, nullptr},
        {"16-bit RGBA 6000 x 6000", pngBomb(6000, 6000, 6, 16), "bomb.png", kTooLarge, nullptr},
        {"grey 10000 x 10000", pngBomb(10000, 10000, 0), "bomb.png", kTooLarge, nullptr},
        {"deflated grey TIFF 10000 x 10000", tiffBomb(10000, 10000), "bomb.png", kTooLarge, nullptr},
        {"grey 8000 x 8000", pngBomb(8000, 8000, 0), "grey.jpg", kAccepted, "8000x8000"},
        {"RGBA 6000 x 6000", pngBomb(6000, 6000), "wide.jpg", kAccepted, "6000x6000"},
        {"16-bit RGBA 2500 x 2500", pngBomb(2500, 2500, 6, 16), "deep.png", kAccepted, "2500x2500"},
        {"turned camera picture", cameraPicture(), "camera.jpg", kAccepted, "4000x6000"},
    };
    for (const auto &c : cases) {
        const auto measured = runMeasuredChildOn(c.bytes, kPrepareRole, {QString::fromLatin1(c.name)}, kHangBoundMs);
        ASSERT_TRUE(measured.measured) << c.label << ": " << measured.output.toStdString();
        EXPECT_EQ(measured.exitCode, c.expected) << c.label << ": " << measured.output.toStdString();
        if (c.size) {
            EXPECT_TRUE(measured.output.contains(QLatin1String(c.size))) << c.label;
        }
        EXPECT_LT(measured.peakGrowthMb, c.expected == kTooLarge ? kRefusedGrowthMb : kPreparedGrowthMb) << c.label;
        std::printf("%s: %.2f s (%.2f s of processor time), %.0f MB\n", c.label, measured.seconds,
                    measured.processorSeconds, measured.peakGrowthMb);
    }
}

} // namespace
