// The details dialog: what it starts from, what Save gives back, and the
// name it insists on.
#include "features/media/image_details_dialog.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Checks the image details dialog through its own widgets and the draft it hands back.
// DetailsDialogDriver looks each widget up by object name at the moment it is asked for, so the
// object names must match those the dialog sets. A test builds the dialog from a file name and
// perhaps a stored image, changes fields, presses Save or Cancel, and then reads result() and
// draft(). The driver keeps a reference, so the dialog must outlive it.
struct DetailsDialogDriver
{
    explicit DetailsDialogDriver(ImageDetailsDialog &shown) : dialog(shown) {}

    QLineEdit *name() const { return find<QLineEdit>("imageDetailsName"); }
    QLineEdit *alt() const { return find<QLineEdit>("imageDetailsAltText"); }
    QLineEdit *caption() const { return find<QLineEdit>("imageDetailsCaption"); }
    QPlainTextEdit *rights() const { return find<QPlainTextEdit>("imageDetailsRights"); }
    QCheckBox *cover() const { return find<QCheckBox>("imageDetailsCover"); }
    QString title() const { return find<LocalizedText>("imageDetailsTitle")->englishText(); }
    void save() const { QTest::mouseClick(find<LocalizedButton>("imageDetailsSave"), Qt::LeftButton); }
    void cancel() const { QTest::mouseClick(find<LocalizedButton>("imageDetailsCancel"), Qt::LeftButton); }

    // The object name and the type must both match. If they don't, the failure is recorded with
    // the name and null is returned, since EXPECT does not end the test.
    template<typename T>
    T *find(const char *name) const
    {
        T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ImageDetailsDialog &dialog;
};

TEST(ImageDetailsDialog, aNewPictureStartsFromTheFileNameAndSavesTrimmedTexts)
{
    ImageDetailsDialog dialog(QStringLiteral("IMG_0042.jpg"), std::nullopt);
    DetailsDialogDriver ui(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(ui.title(), QStringLiteral("Add image"));
    EXPECT_EQ(ui.name()->text(), QStringLiteral("IMG_0042.jpg"));
    // QWidget::focusWidget tells which child holds the focus inside this window, so the check does
    // not depend on the window being the active one.
    EXPECT_EQ(dialog.focusWidget(), ui.name());
    EXPECT_TRUE(ui.alt()->text().isEmpty());
    EXPECT_FALSE(ui.cover()->isChecked());

    // Trimmed as ECMAScript trims: the ideographic space goes too.
    ui.name()->setText(QStringLiteral("  Harbour at dawn\u3000"));
    // Typing adds to what a field holds, so it gives the exact text only because the field starts
    // empty. The name starts filled and is therefore replaced with setText.
    QTest::keyClicks(ui.alt(), QStringLiteral(" Boats in fog "));
    QTest::keyClicks(ui.caption(), QStringLiteral("The first morning"));
    ui.rights()->setPlainText(QStringLiteral("Photo: A. Author\nCC BY 4.0 "));
    ui.cover()->setChecked(true);
    ui.save();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.draft());
    // Only the ends are trimmed: the line break inside the rights stays, while the space after
    // "4.0" goes.
    EXPECT_EQ(*dialog.draft(), (ImageDetailsDraft{QStringLiteral("Harbour at dawn"), QStringLiteral("Boats in fog"),
                                                  QStringLiteral("The first morning"),
                                                  QStringLiteral("Photo: A. Author\nCC BY 4.0"), true}));
}

TEST(ImageDetailsDialog, aStoredImageStartsFromItsOwnTexts)
{
    BookImageAsset image;
    image.id = 7;
    image.name = QStringLiteral("Map");
    image.altText = QStringLiteral("The valley");
    image.rights = QStringLiteral("Drawn by me");
    image.isCover = true;
    // With a stored image given, the file name must not show up anywhere; "Map" is expected in its
    // place.
    ImageDetailsDialog dialog(QStringLiteral("ignored.png"), image);
    DetailsDialogDriver ui(dialog);
    EXPECT_EQ(ui.title(), QStringLiteral("Image details"));
    EXPECT_EQ(ui.name()->text(), QStringLiteral("Map"));
    EXPECT_EQ(ui.alt()->text(), QStringLiteral("The valley"));
    EXPECT_TRUE(ui.caption()->text().isEmpty());
    EXPECT_EQ(ui.rights()->toPlainText(), QStringLiteral("Drawn by me"));
    EXPECT_TRUE(ui.cover()->isChecked());
    // Unticking the cover is a change Save passes on.
    ui.cover()->setChecked(false);
    ui.save();
    ASSERT_TRUE(dialog.draft());
    EXPECT_FALSE(dialog.draft()->isCover);
    // The caption was never set and its field was left empty. Qt compares a null and an empty
    // QString as equal, so either would pass here.
    EXPECT_EQ(dialog.draft()->caption, QString());
}

TEST(ImageDetailsDialog, aBlankNameCannotBeSavedAndCancelGivesNothing)
{
    ImageDetailsDialog dialog(QStringLiteral("photo.png"), std::nullopt);
    DetailsDialogDriver ui(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Space, tab and no-break space all count as blank, so nothing is left of this name after
    // trimming.
    ui.name()->setText(QStringLiteral(" \t\u00A0 "));
    ui.save();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_FALSE(dialog.draft());
    // Enter in the name field is Save as well, and refused the same way.
    QTest::keyClick(ui.name(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    ui.cancel();
    // Rejected is also the value a QDialog starts with, so it is the closed window that shows
    // Cancel took effect.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.draft());
}

} // namespace
