/*
 * Checks how the store keeps project images: their fields, the single cover, and the ties between
 * images and the texts and cards that show them. The tests write through db and read back through
 * db or with SQL on raw(), so a stored value can be seen apart from the store's own reading. They
 * set now by hand where the order of a listing depends on time. Version texts point to an image as
 * zembra-image:ID, and such references, unlike cards, block its deletion.
 */
#include "data/util/errors.h"
#include "project_fixture.h"

#include <gmock/gmock.h>

namespace zembra::testing {
namespace {

using ::testing::ElementsAre;

class ProjectImagesTest : public ProjectFixture
{
protected:
    qint64 addImage(const QString &name, bool cover = false)
    {
        return db->createImage(name, QStringLiteral("image/png"), QByteArray("data", 4), QByteArray("th", 2),
                               640, 480, std::nullopt, std::nullopt, std::nullopt, cover);
    }

    std::vector<qint64> listedIds()
    {
        std::vector<qint64> ids;
        for (const auto &image : db->listImages())
            ids.push_back(image.id);
        return ids;
    }

    // Gives nullopt when no row is flagged. The query has no ORDER BY, so the answer names the
    // cover reliably only while at most one row carries the flag.
    std::optional<qint64> coverId()
    {
        return sql::queryInt(raw(), "SELECT id FROM project_images WHERE is_cover = 1");
    }
};

TEST_F(ProjectImagesTest, StoresAndReadsEveryFieldWithTrimmedTexts)
{
    // The explicit length keeps the zero byte and the one after it; read as a C string, the data
    // would end after 4 of its 6 bytes.
    const QByteArray bytes("\x89PNG\0\x01", 6);
    const qint64 id = db->createImage(QStringLiteral("  Map  "), QStringLiteral("image/png"), bytes,
                                      QByteArray("thumb"), 800, 600, QStringLiteral("   "),
                                      QStringLiteral(" A caption "), std::nullopt);
    const auto image = db->getImage(id);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name, QStringLiteral("Map"));
    EXPECT_EQ(image->data, bytes);
    EXPECT_EQ(image->thumbnail, QByteArray("thumb"));
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->height, 600);
    EXPECT_EQ(image->altText, std::nullopt); // spaces only are stored as NULL
    EXPECT_EQ(image->caption, QStringLiteral("A caption"));
    EXPECT_EQ(image->rights, std::nullopt);
    EXPECT_FALSE(image->isCover);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT count(*) FROM project_images WHERE alt_text IS NULL"), 1);

    // All four texts are replaced, so the nullopt passed for the caption clears the earlier "A
    // caption" instead of leaving it.
    db->updateImageMetadata(id, QStringLiteral("   "), QStringLiteral(" Alt "), std::nullopt,
                            QStringLiteral("CC BY"));
    const auto updated = db->getImage(id);
    EXPECT_EQ(updated->name, QString()); // a blank name is stored as the empty text
    EXPECT_EQ(updated->altText, QStringLiteral("Alt"));
    EXPECT_EQ(updated->caption, std::nullopt);
    EXPECT_EQ(updated->rights, QStringLiteral("CC BY"));
    EXPECT_EQ(db->getImage(id + 100), std::nullopt);
}

TEST_F(ProjectImagesTest, KeepsOneCoverListedFirst)
{
    now = 100;
    const qint64 first = addImage(QStringLiteral("first"), true);
    now = 200;
    const qint64 second = addImage(QStringLiteral("second"));
    now = 300;
    const qint64 third = addImage(QStringLiteral("third"), true);
    EXPECT_EQ(coverId(), third);
    // Cover first, then by updated_at descending; the old cover was touched at 300.
    EXPECT_THAT(listedIds(), ElementsAre(third, first, second));

    now = 400;
    // third loses the flag and is touched at 400, which puts it ahead of first, still at 300.
    db->setCoverImage(second);
    EXPECT_EQ(coverId(), second);
    EXPECT_THAT(listedIds(), ElementsAre(second, third, first));

    // A missing id fails and the transaction leaves the cover in place.
    try {
        db->setCoverImage(second + 99);
        FAIL() << "expected a state error";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Image %1 does not exist.").arg(second + 99));
    }
    EXPECT_EQ(coverId(), second);

    db->setCoverImage(std::nullopt);
    EXPECT_EQ(coverId(), std::nullopt);
}

TEST_F(ProjectImagesTest, CountsExactReferencesInEveryVersion)
{
    const qint64 one = addImage(QStringLiteral("one"));
    for (int i = 0; i < 10; ++i)
        addImage(QStringLiteral("filler"));
    // The ten fillers take ids 2 to 11, so this one gets 12. The texts below spell out 1 and 12,
    // hence the asserts; 1 is also a prefix of 12, which a plain substring count would get wrong.
    const qint64 twelve = addImage(QStringLiteral("twelve"));
    ASSERT_EQ(one, 1);
    ASSERT_EQ(twelve, 12);

    const qint64 chapter = addNode({});
    const qint64 trashed = addNode({.title = QStringLiteral("Gone"), .position = 1, .trashedAt = 5});
    addVersion(chapter, QStringLiteral("![a](zembra-image:1)\n\n![b](zembra-image:12)"));
    addVersion(chapter, QStringLiteral("old ![a](zembra-image:1 \"cap\")"), {.current = false});
    // Only the lower-case reference counts, and it does so although the node is in the trash. With
    // the one in the chapter this makes 2 for image 12.
    addVersion(trashed, QStringLiteral("ZEMBRA-IMAGE:12 zembra-image:12"), {.locked = true});

    struct Case
    {
        qint64 id;
        qint64 uses;
    };
    for (const Case &c : {Case{1, 2}, Case{12, 2}, Case{2, 0}, Case{120, 0}})
        EXPECT_EQ(db->countImageUsages(c.id), c.uses) << "image " << c.id;
}

TEST_F(ProjectImagesTest, DeleteRefusesImagesStillInUse)
{
    const qint64 once = addImage(QStringLiteral("once"));
    const qint64 twice = addImage(QStringLiteral("twice"));
    const qint64 unused = addImage(QStringLiteral("unused"), true);
    const qint64 chapter = addNode({});
    // A reference in an old, locked version is enough to block the deletion.
    addVersion(chapter, QStringLiteral("![x](zembra-image:%1)").arg(once), {.current = false, .locked = true});
    addVersion(chapter, QStringLiteral("zembra-image:%1 and zembra-image:%1").arg(twice));

    struct Case
    {
        qint64 id;
        const char *message;
    };
    for (const Case &c : {Case{once, "The image is used 1 time."}, Case{twice, "The image is used 2 times."}}) {
        try {
            db->deleteImage(c.id);
            // Not FAIL(), which would return from the test and skip the second case.
            ADD_FAILURE() << "image " << c.id << " was deleted";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
        EXPECT_TRUE(db->getImage(c.id));
    }

    // An unused cover can be deleted, and no other image takes its place as cover.
    db->deleteImage(unused);
    EXPECT_EQ(db->getImage(unused), std::nullopt);
    EXPECT_EQ(coverId(), std::nullopt);
}

TEST_F(ProjectImagesTest, DeletingAnImageShownOnCardsKeepsTheCards)
{
    const qint64 image = addImage(QStringLiteral("card"));
    const qint64 board = sql::insert(raw(), "INSERT INTO idea_map_boards (title, created_at, updated_at) "
                                            "VALUES ('Board', 1, 1)");
    const qint64 card = sql::insert(raw(),
                                    "INSERT INTO idea_map_cards (board_id, card_kind, x, y, image_id, created_at, "
                                    "updated_at) VALUES (?, 'note', 0, 0, ?, 1, 1)",
                                    board, image);
    db->deleteImage(image);
    // The row is counted separately because queryInt also gives nullopt when no row matches, so
    // the next check alone could not tell a lost card from a cleared image_id.
    EXPECT_EQ(sql::queryInt(raw(), "SELECT count(*) FROM idea_map_cards WHERE id = ?", card), 1);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT image_id FROM idea_map_cards WHERE id = ?", card), std::nullopt);
}

} // namespace
} // namespace zembra::testing
