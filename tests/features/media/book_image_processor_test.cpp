// Preparing picked pictures for the project: format by content, upright
// pixels, JPEG or PNG by the name, thumbnails, and the bounds that keep a
// hostile file from exhausting memory.
#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "features/media/book_image_processor.h"
#include "features/media/book_image_service.h"
#include "media/media_test_images.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// Builds pictures in memory, runs them through BookImageProcessor::prepare or
// BookImageService::importImage, and decodes the results so that the checks see real pixels and
// sizes. The processor tests share no state; the service tests each open a new database in a
// temporary directory. Refusals by the processor go through one helper, which passes when prepare
// throws a FormatError with exactly the given text and records a failure when prepare returns.
void expectFormatError(const QByteArray &bytes, const QString &name, const char *message)
{
    try {
        BookImageProcessor::prepare(bytes, name);
        ADD_FAILURE() << "no error for " << name.toStdString();
    } catch (const FormatError &error) {
        EXPECT_STREQ(error.what(), message) << name.toStdString();
    }
}

TEST(BookImageProcessor, encodingFollowsTheNameAndDecodingTheContent)
{
    const QByteArray png = encodeImage(twoColours(40, 30), "png");
    // The last suffix decides, in upper or lower case: photo.JPG and archive.tar.jpg become JPEG,
    // while webp, png and a name without a dot become PNG.
    const struct { const char *name; const char *mime; const char *format; } cases[] = {
        {"photo.JPG", "image/jpeg", "jpeg"},
        {"photo.jpeg", "image/jpeg", "jpeg"},
        {"scan.webp", "image/png", "png"},
        {"diagram.png", "image/png", "png"},
        {"no-dot", "image/png", "png"},
        {"archive.tar.jpg", "image/jpeg", "jpeg"},
    };
    for (const auto &c : cases) {
        // The bytes are a PNG whatever the name says.
        const PreparedBookImage prepared = BookImageProcessor::prepare(png, QString::fromLatin1(c.name));
        EXPECT_EQ(prepared.mimeType.toStdString(), c.mime) << c.name;
        EXPECT_EQ(formatOf(prepared.bytes), QByteArray(c.format)) << c.name;
        EXPECT_EQ(prepared.width, 40);
        EXPECT_EQ(prepared.height, 30);
        EXPECT_EQ(decode(prepared.thumbnailBytes).size(), QSize(40, 30)) << c.name;
    }
}

TEST(BookImageProcessor, thumbnailsFitThreeHundredTwentyOnTheLongerSide)
{
    // The longer side shrinks to 320 and the other in proportion: 4000x3000 gives 3000 * 320 /
    // 4000 = 240. For 5000x1 the short side works out at 0.064 and has to be held at 1, since an
    // image of height 0 is null. Sizes already within the limit stay as they are.
    const struct { int w, h, tw, th; } cases[] = {
        {4000, 3000, 320, 240}, {1000, 2000, 160, 320}, {320, 100, 320, 100},
        {300, 200, 300, 200},   {500, 500, 320, 320},   {5000, 1, 320, 1},
    };
    for (const auto &c : cases) {
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.fill(qRgb(10, 120, 200));
        const PreparedBookImage prepared = BookImageProcessor::prepare(encodeImage(image, "png"), QStringLiteral("a.png"));
        const QImage thumbnail = decode(prepared.thumbnailBytes);
        EXPECT_EQ(thumbnail.size(), QSize(c.tw, c.th)) << c.w << "x" << c.h;
        // FF D8 opens a JPEG file; the source is named a.png, so the thumbnail format doesn't
        // follow the name.
        EXPECT_TRUE(prepared.thumbnailBytes.startsWith("\xFF\xD8")) << "thumbnails are JPEG";
    }
}

TEST(BookImageProcessor, exifOrientationIsAppliedInEveryContainer)
{
    const QImage wide = twoColours(40, 30);
    for (const auto &[label, bytes] : {std::pair{"jpeg", jpegWithOrientation(wide, 6)},
                                       std::pair{"png", pngWithOrientation(wide, 6)}}) {
        const PreparedBookImage prepared = BookImageProcessor::prepare(bytes, QStringLiteral("camera.png"));
        EXPECT_EQ(prepared.width, 30) << label;
        EXPECT_EQ(prepared.height, 40) << label;
        // A quarter turn clockwise puts the left (red) half on top.
        const QImage stored = decode(prepared.bytes);
        // The seam between the colours now lies at y = 20 of 40; rows 5 and 35 are well clear of
        // it, and the limit of 200 leaves room for JPEG loss.
        EXPECT_GT(qRed(stored.pixel(15, 5)), 200) << label;
        EXPECT_GT(qBlue(stored.pixel(15, 35)), 200) << label;
    }
    // 8 shows that the value is read from the file, as the pictures above use 6; a file without
    // the tag counts as 1, upright.
    EXPECT_EQ(BookImageProcessor::containerExifOrientation(pngWithOrientation(wide, 8)), 8);
    EXPECT_EQ(BookImageProcessor::containerExifOrientation(encodeImage(wide, "png")), 1);
}

// Pictures of several megapixels are decoded into a buffer of their own; the
// pixels, the orientation and the thumbnail must be those of the small path.
TEST(BookImageProcessor, largePicturesKeepTheirPixelsAndOrientation)
{
    QImage grey(4000, 3000, QImage::Format_Grayscale8);
    grey.fill(90);
    const struct {
        const char *label;
        QByteArray bytes;
        int width, height;
    } cases[] = {
        {"turned jpeg", jpegWithOrientation(twoColours(2400, 1600), 6), 1600, 2400},
        {"plain jpeg", encodeImage(twoColours(2400, 1600), "jpeg", 95), 2400, 1600},
        {"grey jpeg", encodeImage(grey, "jpeg", 95), 4000, 3000},
        {"png", encodeImage(twoColours(2400, 1600), "png"), 2400, 1600},
    };
    for (const auto &c : cases) {
        const PreparedBookImage prepared = BookImageProcessor::prepare(c.bytes, QStringLiteral("photo.jpg"));
        EXPECT_EQ(prepared.width, c.width) << c.label;
        EXPECT_EQ(prepared.height, c.height) << c.label;
        const QImage stored = decode(prepared.bytes);
        // Must hold before the fixed coordinates below are read, or they could lie outside the
        // image.
        ASSERT_EQ(stored.size(), QSize(c.width, c.height)) << c.label;
        if (QByteArray(c.label) == "grey jpeg") {
            // The grey has been through JPEG twice, in the source and in the stored copy, so a
            // small drift is allowed.
            EXPECT_NEAR(qGray(stored.pixel(2000, 1500)), 90, 3);
        } else if (c.width < c.height) {
            // A quarter turn clockwise puts the left (red) half on top.
            EXPECT_GT(qRed(stored.pixel(800, 300)), 200) << c.label;
            EXPECT_GT(qBlue(stored.pixel(800, 2100)), 200) << c.label;
        } else {
            // Unturned, the seam stands at x = 1200 of 2400, so 300 is in the left half and 2100
            // in the right.
            EXPECT_GT(qRed(stored.pixel(300, 800)), 200) << c.label;
            EXPECT_GT(qBlue(stored.pixel(2100, 800)), 200) << c.label;
        }
        const QImage thumbnail = decode(prepared.thumbnailBytes);
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 320) << c.label;
    }
}

TEST(BookImageProcessor, transparentPixelsBecomeWhiteInJpeg)
{
    QImage clear(20, 20, QImage::Format_ARGB32);
    // Qt::transparent is black with alpha 0, so merely dropping the alpha channel would give black
    // instead of white.
    clear.fill(Qt::transparent);
    const PreparedBookImage prepared = BookImageProcessor::prepare(encodeImage(clear, "png"), QStringLiteral("a.jpg"));
    for (const QByteArray &bytes : {prepared.bytes, prepared.thumbnailBytes}) {
        const QImage image = decode(bytes);
        EXPECT_GT(qGray(image.pixel(10, 10)), 245);
    }
}

TEST(BookImageProcessor, refusesWhatIsNoImageOrTooLarge)
{
    const char *notImage = "The selected file is not a valid image.";
    const char *tooLarge = "The selected image is too large.";
    const QByteArray jpeg = encodeImage(twoColours(200, 200), "jpeg", 90);
    expectFormatError(QByteArray(), QStringLiteral("empty.jpg"), notImage);
    expectFormatError("just some text, not a picture", QStringLiteral("notes.png"), notImage);
    expectFormatError(jpeg.left(jpeg.size() / 2), QStringLiteral("cut.jpg"), notImage);
    expectFormatError(pngClaiming(20000, 20000), QStringLiteral("huge.png"), tooLarge);
    // Only 20001 pixels in total, so this one is refused for the length of its side and not for
    // its area.
    expectFormatError(pngClaiming(20001, 1), QStringLiteral("wide.png"), tooLarge);
    QByteArray big(150 * 1024 * 1024, '\0');
    // Swaps equal lengths, so big keeps its 157,286,400 bytes and starts with a complete JPEG; the
    // byte count is what gets it refused.
    big.replace(0, jpeg.size(), jpeg);
    expectFormatError(big, QStringLiteral("big.jpg"), tooLarge);
}

class BookImageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
    }
    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first: the database closes before its directory
    // is deleted.
    std::unique_ptr<ProjectDatabase> db;
};

TEST_F(BookImageServiceTest, storesThePreparedPictureAndMakesTheOnlyCover)
{
    const QByteArray png = encodeImage(twoColours(600, 400), "png");
    const BookImageAsset first = BookImageService::importImage(
        QStringLiteral("first.png"), {.name = QStringLiteral("First"), .isCover = true}, *db, png);
    // The format comes from the file name second.JPG, not from the typed name; the caption is left
    // out to check how an empty text is stored.
    const BookImageAsset second = BookImageService::importImage(
        QStringLiteral("second.JPG"),
        {.name = QStringLiteral("Second"), .altText = QStringLiteral("Two colours"), .rights = QStringLiteral("Mine"), .isCover = true},
        *db, png);
    EXPECT_EQ(second.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(second.width, 600);
    EXPECT_EQ(second.altText, QStringLiteral("Two colours"));
    EXPECT_FALSE(second.caption.has_value()) << "an empty text is stored as none";
    EXPECT_TRUE(second.isCover);
    EXPECT_FALSE(db->getImage(first.id)->isCover);
    // 400 * 320 / 600 = 213.3, which ends up as 213.
    EXPECT_EQ(decode(second.thumbnail).size(), QSize(320, 213));
}

TEST_F(BookImageServiceTest, aFailedPreparationStoresNothing)
{
    // Preparation has to come before the first write, so that the exception leaves no row behind.
    EXPECT_THROW(BookImageService::importImage(QStringLiteral("notes.png"), {.name = QStringLiteral("Notes")}, *db,
                                               "plain text"),
                 FormatError);
    EXPECT_TRUE(db->listImages().empty());
    // The project is live: a real picture goes in afterwards.
    BookImageService::importImage(QStringLiteral("a.png"), {.name = QStringLiteral("A")}, *db,
                                  encodeImage(twoColours(10, 10), "png"));
    EXPECT_EQ(db->listImages().size(), 1u);
}

} // namespace
