// The import flow: open panel, details dialog, preparation and storage, and
// what the author sees when something goes wrong.
#include "features/media/book_image_import.h"
#include "features/media/book_image_processor.h"
#include "media/media_test_project.h"

#include <QWidget>

using namespace zembra;
using namespace zembra::test;

namespace {

// Runs importBookImage from the open panel to the stored row, with scripted answers in place of
// real dialogs. A test queues paths in panels.openAnswers and drafts in prompts.detailsAnswers,
// imports, then checks the returned asset, what db holds and the texts collected in messages. An
// empty queue counts as a cancelled dialog. Calls, messages and stored images add up within a
// test, so a test that imports more than once has to clear messages or allow for earlier counts.
class BookImageImport : public MediaTestProject
{
protected:
    // Takes the store as a parameter so that a test can put FlakyImageStore between the import and
    // db; the overload below goes straight to db.
    std::optional<BookImageAsset> import(ProjectImagesRepository &store)
    {
        return importBookImage(&screen, panels, prompts, store, messageSink());
    }
    std::optional<BookImageAsset> import() { return import(*db); }

    ImageDetailsDraft draft(const QString &name, bool isCover = false)
    {
        return ImageDetailsDraft{name, QString(), QString(), QString(), isCover};
    }

    // A member, so it must outlive the import; tests that destroy the caller bring their own
    // widget from the heap.
    QWidget screen;
};

TEST_F(BookImageImport, picturesAreStoredUprightInTheFormatTheirNameAsksFor)
{
    // Unequal sides make a turn visible: orientation 6 turns 40x30 into 30x40, while a square
    // would keep the same size either way.
    const QImage wide = twoColours(40, 30);
    const QByteArray png = encodeImage(wide, "png");
    const struct {
        const char *file;
        QByteArray bytes;
        const char *mime;
        int width, height;
    } cases[] = {
        {"camera.jpg", jpegWithOrientation(wide, 6), "image/jpeg", 30, 40},
        {"screenshot.jpg", png, "image/jpeg", 40, 30},  // a PNG named .jpg
        {"diagram", png, "image/png", 40, 30},          // no dot at all
        {"scan.webp", png, "image/png", 40, 30},
    };
    for (const auto &c : cases) {
        const QString file = QString::fromLatin1(c.file);
        panels.openAnswers.push_back(writeFile(file, c.bytes));
        prompts.detailsAnswers.push_back(draft(QStringLiteral("Typed ") + file));
        const std::optional<BookImageAsset> stored = import();
        ASSERT_TRUE(stored) << c.file << ": " << messages.join(u'|').toStdString();
        // The dialog starts from the picked file's name; the typed name is kept.
        EXPECT_EQ(prompts.detailsCalls.back().initialName, file);
        EXPECT_FALSE(prompts.detailsCalls.back().image.has_value());
        // Read again from db, so the checks cover the row as saved and not just the returned
        // value.
        const std::optional<BookImageAsset> reread = db->getImage(stored->id);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->name, QStringLiteral("Typed ") + file);
        EXPECT_EQ(reread->mimeType.toStdString(), c.mime) << c.file;
        EXPECT_EQ(reread->width, c.width) << c.file;
        EXPECT_EQ(reread->height, c.height) << c.file;
        // The recorded width and height could be right while the pixels still lie on their side,
        // so the stored bytes are decoded too.
        EXPECT_EQ(decode(reread->data).size(), QSize(c.width, c.height)) << c.file;
    }
    EXPECT_TRUE(messages.isEmpty());
    // One type group for every panel.
    ASSERT_EQ(panels.offeredTypes.size(), 4);
    ASSERT_EQ(panels.offeredTypes.first().size(), 1);
    EXPECT_EQ(panels.offeredTypes.first().first().label, QStringLiteral("Images"));
    EXPECT_EQ(panels.offeredTypes.first().first().extensions,
              (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}));
}

TEST_F(BookImageImport, aFileThatIsNoUsablePictureIsReportedAndStoresNothing)
{
    // The import puts "Could not add image: " in front of the text that the processor throws.
    const QString notImage = QStringLiteral("Could not add image: The selected file is not a valid image.");
    const QString tooLarge = QStringLiteral("Could not add image: The selected image is too large.");
    // Half of these bytes still begin like a JPEG, so the cut case must fail on missing pixel data
    // and not on an unknown format.
    const QByteArray jpeg = encodeImage(twoColours(200, 200), "jpeg", 90);
    const struct {
        const char *file;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"notes.png", "Only words in here, no picture.", notImage},
        {"empty.jpg", QByteArray(), notImage},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), notImage},
        {"bomb.png", pngClaiming(20000, 20000), tooLarge},
    };
    for (const auto &c : cases) {
        panels.openAnswers.push_back(writeFile(QString::fromLatin1(c.file), c.bytes));
        // With a draft ready for each case, a failed import can't be mistaken for a cancelled
        // dialog.
        prompts.detailsAnswers.push_back(draft(QStringLiteral("Picture")));
        messages.clear();
        EXPECT_FALSE(import()) << c.file;
        EXPECT_EQ(messages, QStringList{c.message}) << c.file;
    }
    EXPECT_TRUE(db->listImages().empty());
}

TEST_F(BookImageImport, aHugeFileIsRefusedBeforeItIsReadOrDescribed)
{
    const QString path = dir.filePath(QStringLiteral("huge.jpg"));
    {
        // Sparse: 150 MiB that take no room on the disk.
        QFile file(path);
        // The enclosing braces close the file before the import opens it, so the buffered bytes
        // are on disk by then.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A real JPEG at the front leaves the size as the reason for refusal.
        file.write(encodeImage(twoColours(20, 20), "jpeg", 90));
        ASSERT_TRUE(file.resize(150LL * 1024 * 1024));
    }
    panels.openAnswers.push_back(path);
    EXPECT_FALSE(import());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not add image: The selected image is too large.")});
    EXPECT_TRUE(prompts.detailsCalls.empty()) << "nobody is asked to describe a file that cannot be used";
    EXPECT_TRUE(db->listImages().empty());
}

TEST_F(BookImageImport, cancellingOrLosingTheScreenEndsQuietly)
{
    const QString path = writeFile(QStringLiteral("photo.png"), encodeImage(twoColours(20, 20), "png"));
    // The open panel is cancelled: no dialog.
    EXPECT_FALSE(import());
    EXPECT_TRUE(prompts.detailsCalls.empty());
    // The details dialog is cancelled.
    panels.openAnswers.push_back(path);
    // The panel has an answer but detailsAnswers is empty, so the flow gets as far as the dialog
    // and stops there.
    EXPECT_FALSE(import());
    EXPECT_EQ(prompts.detailsCalls.size(), 1u);
    // The calling screen goes away while the panel is open.
    {
        // On the heap because the hook deletes it in the middle of the call; the import has to
        // notice that its parent is gone.
        auto *doomed = new QWidget;
        panels.openAnswers.push_back(path);
        prompts.detailsAnswers.push_back(draft(QStringLiteral("Photo")));
        panels.duringOpen = [doomed] { delete doomed; };
        EXPECT_FALSE(importBookImage(doomed, panels, prompts, *db, messageSink()));
        // The lambda still holds the deleted pointer, and running it at the next panel would
        // delete the widget twice.
        panels.duringOpen = nullptr;
        EXPECT_EQ(prompts.detailsCalls.size(), 1u) << "no dialog over a screen that is gone";
        // The draft was not used, as no dialog opened; left in the queue it would be the answer to
        // the next one.
        prompts.detailsAnswers.clear();
    }
    // ... or while the details dialog is open.
    {
        auto *doomed = new QWidget;
        panels.openAnswers.push_back(path);
        prompts.detailsAnswers.push_back(draft(QStringLiteral("Photo")));
        prompts.duringDetails = [doomed] { delete doomed; };
        EXPECT_FALSE(importBookImage(doomed, panels, prompts, *db, messageSink()));
        prompts.duringDetails = nullptr;
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(db->listImages().empty());
}

TEST_F(BookImageImport, storeFailuresAreShownWithTheStoresMessage)
{
    FlakyImageStore store(*db);
    const QString path = writeFile(QStringLiteral("photo.png"), encodeImage(twoColours(20, 20), "png"));

    store.failWrites = true;
    panels.openAnswers.push_back(path);
    prompts.detailsAnswers.push_back(draft(QStringLiteral("Photo")));
    EXPECT_FALSE(import(store));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not add image: The disk is full.")});
    EXPECT_TRUE(db->listImages().empty());

    // Written but not read back: reported, and the image stays stored.
    store.failWrites = false;
    // The write reaches db but reading back through the store finds nothing, so the import returns
    // no asset although one row exists.
    store.loseImages = true;
    messages.clear();
    panels.openAnswers.push_back(path);
    prompts.detailsAnswers.push_back(draft(QStringLiteral("Photo")));
    EXPECT_FALSE(import(store));
    const auto images = db->listImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not add image: Imported image %1 could not be loaded.")
                                        .arg(images.front().id)});
}

TEST_F(BookImageImport, describingAPictureAsTheCoverMakesItTheOnlyCover)
{
    const qint64 former = addImage(QStringLiteral("Old cover"), 2000, 3000, QStringLiteral("Mine"), true);
    panels.openAnswers.push_back(writeFile(QStringLiteral("front.png"), encodeImage(twoColours(60, 90), "png")));
    // Four different texts, so a mix-up between fields would show.
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Front"), QStringLiteral("A door"),
                                                       QStringLiteral("The way in"), QStringLiteral("Photo: me"), true});
    const std::optional<BookImageAsset> stored = import();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(db->getImage(stored->id)->isCover);
    EXPECT_FALSE(db->getImage(former)->isCover);
    EXPECT_EQ(db->getImage(stored->id)->altText, QStringLiteral("A door"));
    EXPECT_EQ(db->getImage(stored->id)->caption, QStringLiteral("The way in"));
    EXPECT_EQ(db->getImage(stored->id)->rights, QStringLiteral("Photo: me"));
}

} // namespace
