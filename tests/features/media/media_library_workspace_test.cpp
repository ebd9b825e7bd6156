// The media library: its cards, adding, editing, the cover and deleting,
// driven through the widgets and checked in the project file.
#include "features/media/media_asset_card.h"
#include "features/media/media_card_values.h"
#include "features/media/media_library_workspace.h"
#include "features/media/thumbnail_grid_layout.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "media/media_test_project.h"
#include "support/event_wait.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace zembra;
using namespace zembra::test;

namespace {

// Runs the media library workspace against a real project and checks both its cards and what was
// stored. Tests add images and record their uses first, call open(), click buttons on cards found
// by image id, and then compare widget texts, the collected messages and the database. Questions
// and file choices are answered from queues in prompts and panels, which must be filled before the
// click that needs them. Changes rebuild the grid, so cards are looked up afresh after each
// action.
class MediaLibrary : public MediaTestProject
{
protected:
    // Uses the project's own database unless a test hands in another store, such as one that fails
    // on demand.
    MediaLibraryWorkspace &open(ProjectImagesRepository *store = nullptr)
    {
        workspace = std::make_unique<MediaLibraryWorkspace>(store ? *store : *db, panels, prompts, messageSink());
        // The width matters: the column test counts on 1000 px leaving 960 px inside the margins.
        workspace->resize(1000, 800);
        workspace->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        return *workspace;
    }

    // The cards shown now, in grid order. Replaced grids wait for deletion
    // outside the workspace, so only its own cards are found.
    QList<MediaAssetCard *> cards() const { return workspace->findChildren<MediaAssetCard *>(); }
    std::vector<qint64> cardIds() const
    {
        std::vector<qint64> ids;
        for (const MediaAssetCard *card : cards())
            ids.push_back(card->imageId());
        return ids;
    }
    // Searches the current grid on every call. Don't keep the pointer across an action that
    // reloads the images, because the card it points to is then no longer part of the grid.
    MediaAssetCard *card(qint64 id) const
    {
        // The loop variable hides the method of the same name inside the loop, so card here means
        // the widget.
        for (MediaAssetCard *card : cards())
            if (card->imageId() == id)
                return card;
        ADD_FAILURE() << "no card for image " << id;
        return nullptr;
    }
    // A missing label reads as an empty string, so a comparison with an expected text fails in the
    // ordinary way.
    static QString text(const MediaAssetCard *card, const char *name)
    {
        const auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // Asks whether the widget exists, not whether it is visible. Warnings and the cover chip must
    // therefore not be created at all on cards they don't apply to; hiding them would not satisfy
    // the tests.
    static bool has(const MediaAssetCard *card, const char *name)
    {
        return card->findChild<QWidget *>(QString::fromLatin1(name)) != nullptr;
    }
    static IconButton *button(const MediaAssetCard *card, const char *name)
    {
        return card->findChild<IconButton *>(QString::fromLatin1(name));
    }
    // Takes the null that button() gives for an unknown name and turns it into a failure. The
    // assertion leaves only this helper, not the test.
    static void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Reads the cover from the database and not from the cards, so it shows what was really saved.
    std::optional<qint64> coverId() const
    {
        for (const BookImageAsset &image : db->listImages())
            if (image.isCover)
                return image.id;
        return std::nullopt;
    }

    std::unique_ptr<MediaLibraryWorkspace> workspace;
};

TEST_F(MediaLibrary, cardsShowSizesUsesAndWarnings)
{
    // Print sizes are pixels / 300 * 2.54, rounded to one decimal: 2480 px gives 20.997, shown as
    // 21.0 cm, and 1000 px gives 8.467, shown as 8.5 cm.
    const struct {
        const char *name;
        qint64 width, height;
        // No rights text and one made only of spaces must both raise the rights warning.
        std::optional<QString> rights;
        int uses;
        const char *pixels;
        const char *print;
        const char *usesText;
        // The small warning turns on the shorter side: 1200 x 1200 is just enough, while 1199 x
        // 4000 and 4000 x 1199 both warn although their printed short side also rounds to 10.2 cm.
        bool small, noRights;
    } cases[] = {
        {"A4 page", 2480, 3508, QStringLiteral("Mine"), 0, "2480 x 3508 px", "21.0 x 29.7 cm at 300 dpi", "0 uses", false, false},
        {"Square", 1000, 1000, QStringLiteral("Mine"), 1, "1000 x 1000 px", "8.5 x 8.5 cm at 300 dpi", "1 use", true, false},
        {"Just enough", 1200, 1200, std::nullopt, 3, "1200 x 1200 px", "10.2 x 10.2 cm at 300 dpi", "3 uses", false, true},
        {"Narrow", 1199, 4000, QStringLiteral("   "), 0, "1199 x 4000 px", "10.2 x 33.9 cm at 300 dpi", "0 uses", true, true},
        {"Flat", 4000, 1199, QStringLiteral("CC0"), 0, "4000 x 1199 px", "33.9 x 10.2 cm at 300 dpi", "0 uses", true, false},
    };
    // Ids are kept in step with the cases, because the grid has its own order and a card can't be
    // found by its row in the table.
    std::vector<qint64> ids;
    for (const auto &c : cases) {
        ids.push_back(addImage(QString::fromLatin1(c.name), c.width, c.height, c.rights));
        useImage(ids.back(), c.uses);
    }
    // Opened only after the uses are recorded, since the cards show the counts as they were when
    // the images were loaded.
    open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const MediaAssetCard *shown = card(ids[i]);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(text(shown, "mediaCardName"), QString::fromLatin1(c.name));
        EXPECT_EQ(text(shown, "mediaCardPixelSize"), QString::fromLatin1(c.pixels)) << c.name;
        EXPECT_EQ(text(shown, "mediaCardPrintSize"), QString::fromLatin1(c.print)) << c.name;
        EXPECT_EQ(text(shown, "mediaCardUses"), QString::fromLatin1(c.usesText)) << c.name;
        EXPECT_EQ(has(shown, "mediaCardSmallWarning"), c.small) << c.name;
        EXPECT_EQ(has(shown, "mediaCardRightsWarning"), c.noRights) << c.name;
        EXPECT_EQ(button(shown, "mediaCardDelete")->englishTooltip(),
                  c.uses > 0 ? QStringLiteral("Used in manuscript versions") : QStringLiteral("Delete image"))
            << c.name;
        EXPECT_TRUE(button(shown, "mediaCardDelete")->isEnabled()) << "a used image still explains itself";
    }
}

TEST_F(MediaLibrary, cardsFillTheWidthAtMostThreeHundredWideAndExactlyThreeThirtyHigh)
{
    // Seven cards in four columns make a full row and a second one of three, so shown[4] is the
    // first card of the second row.
    for (int i = 0; i < 7; ++i)
        addImage(QStringLiteral("Picture %1").arg(i));
    open();
    // 960 px inside the margins: four columns of (960 - 3 * 14) / 4 = 229 px.
    settle();
    const QList<MediaAssetCard *> shown = cards();
    ASSERT_EQ(shown.size(), 7);
    // Cards that share the first card's y form the first row; their x positions give the columns.
    std::vector<int> columnsX;
    for (const MediaAssetCard *card : shown) {
        EXPECT_EQ(card->height(), MediaAssetCard::fixedHeight);
        EXPECT_LE(card->width(), MediaAssetCard::maxWidth);
        if (card->y() == shown.first()->y())
            columnsX.push_back(card->x());
    }
    // Must stop the test on a mismatch, as the next line reads columnsX[1].
    ASSERT_EQ(columnsX.size(), 4u);
    EXPECT_EQ(columnsX[1] - columnsX[0], shown.first()->width() + MediaLibraryWorkspace::cardSpacing);
    EXPECT_EQ(shown[4]->y() - shown[0]->y(), MediaAssetCard::fixedHeight + MediaLibraryWorkspace::cardSpacing);

    // The expected counts follow width / (300 + 14) rounded up, and at least 1: 314 still gives
    // one column, 315 gives two, 629 gives three. For the 960 px above, 960 / 314 is 3.06, hence
    // four.
    const ThumbnailGridLayout grid(300, 330, 14);
    const struct { int width, columns; } widths[] = {{0, 1}, {300, 1}, {314, 1}, {315, 2}, {628, 2}, {629, 3}};
    for (const auto &w : widths)
        EXPECT_EQ(grid.columnsFor(w.width), w.columns) << w.width;
}

TEST_F(MediaLibrary, aUsedImageIsNeverDeletedAndAnUnusedOneOnlyAfterConfirmation)
{
    const qint64 once = addImage(QStringLiteral("Once"));
    const qint64 thrice = addImage(QStringLiteral("Thrice"));
    const qint64 unused = addImage(QStringLiteral("Spare sketch"));
    // Recorded before open(), so the cards already know these counts and the workspace can refuse
    // without asking the store to delete.
    useImage(once, 1);
    useImage(thrice, 3);
    open();

    click(button(card(once), "mediaCardDelete"));
    click(button(card(thrice), "mediaCardDelete"));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("This image is used 1 time across manuscript versions"),
                                     QStringLiteral("This image is used 3 times across manuscript versions")}));
    EXPECT_TRUE(prompts.confirmations.empty()) << "a used image is refused before asking";

    // Assigning replaces the whole queue, so exactly one answer, a refusal, waits for the next
    // question.
    prompts.confirmAnswers = {false};
    click(button(card(unused), "mediaCardDelete"));
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].englishTitle, QStringLiteral("Delete image?"));
    EXPECT_EQ(prompts.confirmations[0].message, QStringLiteral("Spare sketch will be removed from this book."));
    EXPECT_EQ(prompts.confirmations[0].englishConfirm, QStringLiteral("Delete"));
    // Answering no must leave the image in the project.
    EXPECT_TRUE(db->getImage(unused));

    prompts.confirmAnswers = {true};
    click(button(card(unused), "mediaCardDelete"));
    EXPECT_FALSE(db->getImage(unused));
    EXPECT_EQ(db->listImages().size(), 2u);
    EXPECT_EQ(cards().size(), 2);
}

TEST_F(MediaLibrary, anImageThatBecameUsedAfterLoadingIsKeptAndTheRefusalShown)
{
    const qint64 id = addImage(QStringLiteral("Late"));
    open();
    useImage(id, 1); // another screen refers to it meanwhile
    // The card still counts 0 uses, so the workspace does ask. The yes lets the deletion reach the
    // store, which is what has to refuse it here.
    prompts.confirmAnswers = {true};
    click(button(card(id), "mediaCardDelete"));
    EXPECT_TRUE(db->getImage(id));
    // The reason after the colon differs from the wording of the workspace's own refusal for
    // images it knows to be used.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not delete image: The image is used 1 time.")});
}

TEST_F(MediaLibrary, anImageShownOnlyOnIdeaMapCardsCanBeDeletedAndTheCardsLoseIt)
{
    const qint64 id = addImage(QStringLiteral("Mood"));
    const IdeaMapBoard board = db->getOrCreateIdeaMapBoard();
    // The last argument ties the card to the image. Such a link does not count as a use, which is
    // why the media card below still says 0 uses.
    db->createIdeaMapCard(board.id, IdeaMapCardKind::note, QStringLiteral("Mood"), QString(), 10, 10, 200, 160,
                          std::nullopt, id);
    open();
    EXPECT_EQ(text(card(id), "mediaCardUses"), QStringLiteral("0 uses"));
    prompts.confirmAnswers = {true};
    click(button(card(id), "mediaCardDelete"));
    EXPECT_FALSE(db->getImage(id));
    // The idea map card itself survives the deletion; only its link to the image is cleared.
    EXPECT_FALSE(db->listIdeaMapCards(board.id).front().imageId.has_value());
}

TEST_F(MediaLibrary, theCoverMovesFirstAndCanBeRemoved)
{
    const qint64 a = addImage(QStringLiteral("A"), 2000, 3000, QStringLiteral("Mine"), true);
    const qint64 b = addImage(QStringLiteral("B"));
    open();
    EXPECT_TRUE(has(card(a), "mediaCardCoverChip"));
    EXPECT_FALSE(has(card(b), "mediaCardCoverChip"));
    EXPECT_EQ(button(card(b), "mediaCardCover")->englishTooltip(), QStringLiteral("Set as cover"));

    // The same button sets and removes the cover, and its tooltip tells which of the two the next
    // click will do.
    click(button(card(b), "mediaCardCover"));
    EXPECT_EQ(coverId(), b);
    EXPECT_EQ(cardIds().front(), b) << "the cover leads the grid";
    EXPECT_EQ(button(card(b), "mediaCardCover")->englishTooltip(), QStringLiteral("Remove cover"));

    click(button(card(b), "mediaCardCover"));
    // Removing the cover leaves the book without one; it does not go back to A, which was the
    // cover before.
    EXPECT_FALSE(coverId().has_value());
    EXPECT_FALSE(has(card(b), "mediaCardCoverChip"));
}

TEST_F(MediaLibrary, editingWritesTheTextsAndTheCoverChoice)
{
    const qint64 cover = addImage(QStringLiteral("Front"), 2000, 3000, QStringLiteral("Mine"), true);
    const qint64 map = addImage(QStringLiteral("Map"));
    open();

    // Cancelled: nothing changes.
    click(button(card(map), "mediaCardEdit"));
    // No answer was queued, so the prompt counts as cancelled, yet the call is recorded and shows
    // which image it was opened with.
    ASSERT_EQ(prompts.detailsCalls.size(), 1u);
    ASSERT_TRUE(prompts.detailsCalls[0].image);
    EXPECT_EQ(prompts.detailsCalls[0].image->id, map);
    EXPECT_EQ(db->getImage(map)->name, QStringLiteral("Map"));

    // New texts and ticked as the cover.
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Valley map"), QStringLiteral("The valley"),
                                                       QString(), QStringLiteral("Drawn by me"), true});
    click(button(card(map), "mediaCardEdit"));
    const BookImageAsset edited = *db->getImage(map);
    EXPECT_EQ(edited.name, QStringLiteral("Valley map"));
    EXPECT_EQ(edited.altText, QStringLiteral("The valley"));
    // The empty caption from the draft is stored as no value at all, not as an empty string.
    EXPECT_FALSE(edited.caption.has_value());
    EXPECT_EQ(edited.rights, QStringLiteral("Drawn by me"));
    EXPECT_EQ(coverId(), map);
    // Checked apart from coverId(), which stops at the first cover it meets and would not notice a
    // second image still marked as one.
    EXPECT_FALSE(db->getImage(cover)->isCover);
    EXPECT_EQ(text(card(map), "mediaCardName"), QStringLiteral("Valley map"));

    // Unticked on the cover: the book has none.
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Valley map"), QString(), QString(),
                                                       QStringLiteral("Drawn by me"), false});
    // Map is the cover at this point, so saving it with the box unticked clears the cover and does
    // not hand it back to Front.
    click(button(card(map), "mediaCardEdit"));
    EXPECT_FALSE(coverId().has_value());
}

TEST_F(MediaLibrary, addingShowsTheNewImageAndAnEmptyBookInvitesOne)
{
    open();
    auto *pages = workspace->findChild<QStackedWidget *>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("mediaEmptyState"));

    // The draft carries no size, so the 1600 x 1200 expected on the card can only come from the
    // picture file.
    panels.openAnswers.push_back(writeFile(QStringLiteral("harbour.jpg"), encodeImage(twoColours(1600, 1200), "jpeg", 90)));
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Harbour"), {}, {}, {}, false});
    click(workspace->findChild<LocalizedButton *>(QStringLiteral("mediaAddImage")));
    // Stops the test if the card is missing, as the lines below call front() on the list.
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(text(cards().front(), "mediaCardName"), QStringLiteral("Harbour"));
    EXPECT_EQ(text(cards().front(), "mediaCardPixelSize"), QStringLiteral("1600 x 1200 px"));
    EXPECT_NE(pages->currentWidget()->objectName(), QStringLiteral("mediaEmptyState"));

    // A failed import leaves the grid as it was.
    panels.openAnswers.push_back(writeFile(QStringLiteral("notes.png"), "words"));
    // Details are supplied even for the broken file, so a cancelled prompt can't be the reason
    // that no card appears.
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Notes"), {}, {}, {}, false});
    click(workspace->findChild<LocalizedButton *>(QStringLiteral("mediaAddImage")));
    EXPECT_EQ(cards().size(), 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not add image: The selected file is not a valid image.")});
}

TEST_F(MediaLibrary, failuresOfTheStoreAreReportedAndTheGridKept)
{
    const qint64 id = addImage(QStringLiteral("Only"));
    FlakyImageStore store(*db);
    open(&store);
    // Only writes fail, so the images have loaded and the card is there to be clicked.
    store.failWrites = true;
    click(button(card(id), "mediaCardCover"));
    prompts.detailsAnswers.push_back(ImageDetailsDraft{QStringLiteral("Renamed"), {}, {}, {}, false});
    click(button(card(id), "mediaCardEdit"));
    // Each action puts its own words before the store's error text, and the messages arrive in the
    // order of the clicks.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Could not change the cover: The disk is full."),
                                     QStringLiteral("Could not update image: The disk is full.")}));
    EXPECT_EQ(cardIds(), std::vector<qint64>{id});
    // Read from the database directly, past the failing store, to show that the new name was not
    // written.
    EXPECT_EQ(db->getImage(id)->name, QStringLiteral("Only"));
}

TEST_F(MediaLibrary, aProjectThatCannotBeReadShowsNoInvitationToAddImages)
{
    addImage(QStringLiteral("Unreachable"));
    FlakyImageStore store(*db);
    // Set before open(), because the images are loaded while the workspace is being opened.
    store.failReads = true;
    open(&store);
    // No value means the images could not be read, which is kept apart from an empty list, the
    // state in which the invitation is shown.
    EXPECT_FALSE(workspace->images().has_value());
    EXPECT_TRUE(cards().isEmpty());
    // findChild also finds hidden widgets, so the invitation is expected to exist and merely not
    // be visible.
    const QWidget *invitation = workspace->findChild<QWidget *>(QStringLiteral("mediaEmptyState"));
    ASSERT_NE(invitation, nullptr);
    EXPECT_FALSE(invitation->isVisible());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not load images: The project could not be read.")});
}

} // namespace
