// The image picker: choosing a stored image, adding one and getting it back at
// once, and staying open when adding is cancelled.
#include "features/media/image_picker_dialog.h"
#include "features/media/image_picker_tile.h"
#include "l10n/localized_button.h"
#include "media/media_test_project.h"

#include <QStackedWidget>
#include <QTest>

using namespace zembra;
using namespace zembra::test;

namespace {

// Opens the image picker on a test project and checks which image it returns. Tests first store
// images and queue answers for the file panel and the details prompt, then call open(), click a
// tile or a button, and read result(), chosen() and the project itself. The dialog lives in the
// fixture and each open() replaces it, so tiles(), page() and press() can be used only after
// open().
class ImagePicker : public MediaTestProject
{
protected:
    ImagePickerDialog &open()
    {
        dialog = std::make_unique<ImagePickerDialog>(*db, panels, prompts, messageSink());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }
    QList<ImagePickerTile *> tiles() const { return dialog->findChildren<ImagePickerTile *>(); }
    // The page is told by its object name: imagePickerScroll when there are images to show,
    // imagePickerEmpty when there are none.
    QString page() const { return dialog->findChild<QStackedWidget *>()->currentWidget()->objectName(); }
    // ASSERT_NE leaves only this helper when the button is missing; the test that called it
    // carries on.
    void press(const char *name) const
    {
        auto *button = dialog->findChild<LocalizedButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<ImagePickerDialog> dialog;
};

TEST_F(ImagePicker, clickingATileChoosesThatImageWithTheCoverFirst)
{
    // The cover is added between the other two on purpose. Neither the order of adding (sketch,
    // cover, map) nor its reverse (map, cover, sketch) equals the expected cover, map, sketch.
    const qint64 sketch = addImage(QStringLiteral("Sketch"));
    const qint64 cover = addImage(QStringLiteral("Front"), 2000, 3000, QStringLiteral("Mine"), true);
    const qint64 map = addImage(QStringLiteral("Map"));
    open();
    EXPECT_EQ(page(), QStringLiteral("imagePickerScroll"));
    const QList<ImagePickerTile *> shown = tiles();
    ASSERT_EQ(shown.size(), 3);
    // The store's order: the cover, then the newest.
    EXPECT_EQ(shown[0]->imageId(), cover);
    EXPECT_EQ(shown[1]->imageId(), map);
    EXPECT_EQ(shown[2]->imageId(), sketch);
    for (const ImagePickerTile *tile : shown) {
        // The height is exact, but the width is only capped, as it depends on the room the grid
        // has.
        EXPECT_EQ(tile->height(), ImagePickerTile::fixedHeight);
        EXPECT_LE(tile->width(), ImagePickerTile::maxWidth);
    }

    QTest::mouseClick(shown[1], Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(dialog->chosen());
    EXPECT_EQ(dialog->chosen()->id, map);
    EXPECT_EQ(dialog->chosen()->name, QStringLiteral("Map"));
}

TEST_F(ImagePicker, anEmptyBookCanAddAnImageWhichIsReturnedAtOnce)
{
    open();
    EXPECT_EQ(page(), QStringLiteral("imagePickerEmpty"));
    // Both answers must be queued before the click, because the whole course of adding, from file
    // panel to stored image, has run by the time press() returns.
    panels.openAnswers.push_back(writeFile(QStringLiteral("chart.png"), encodeImage(twoColours(400, 300), "png")));
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Chart"), QStringLiteral("Sales by month"),
                                                       QStringLiteral("Figure 1"), QString(), false});
    press("imagePickerAdd");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->chosen());
    const auto stored = db->listImages();
    ASSERT_EQ(stored.size(), 1u);
    // The same id proves that the picker returned the stored image and not just the draft that was
    // typed in.
    EXPECT_EQ(dialog->chosen()->id, stored.front().id);
    EXPECT_EQ(dialog->chosen()->caption, QStringLiteral("Figure 1"));
    EXPECT_EQ(dialog->chosen()->altText, QStringLiteral("Sales by month"));
}

TEST_F(ImagePicker, cancelledOrFailedAddingLeavesThePickerOpenAndUnchanged)
{
    addImage(QStringLiteral("Existing"));
    open();
    // The open panel is cancelled, then the details dialog, then the file is no picture.
    press("imagePickerAdd");
    // The press before this had no answer queued, which stands for a cancelled panel. Now a file
    // is chosen but no details are given, so the second prompt is the one cancelled.
    panels.openAnswers.push_back(writeFile(QStringLiteral("photo.png"), encodeImage(twoColours(20, 20), "png")));
    press("imagePickerAdd");
    // The name ends in .png but the content is plain text, so it is the content that gets the file
    // refused.
    panels.openAnswers.push_back(writeFile(QStringLiteral("notes.png"), "words"));
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Notes"), {}, {}, {}, false});
    press("imagePickerAdd");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->chosen());
    EXPECT_EQ(tiles().size(), 1);
    EXPECT_EQ(db->listImages().size(), 1u);
    // Exactly one message: the two cancelled attempts stay silent and only the unreadable file is
    // reported.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not add image: The selected file is not a valid image.")});

    press("imagePickerCancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->chosen());
}

TEST_F(ImagePicker, longNamesTakeTwoLinesAndEndInAnEllipsis)
{
    BookImageAsset image;
    image.name = QStringLiteral("A rather long name for a picture of the harbour at dawn, seen from the lighthouse");
    // The tile is built directly from an image that was never stored; no picker is opened in this
    // test.
    const ImagePickerTile tile(image);
    const QStringList lines = tile.nameLinesFor(200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    image.name = QStringLiteral("Map");
    // A name that fits gives a single line, with no empty second one to fill the space.
    EXPECT_EQ(ImagePickerTile(image).nameLinesFor(200), QStringList{QStringLiteral("Map")});
}

} // namespace
