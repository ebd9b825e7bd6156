// The image listing without bytes: the same images, in the same order and
// with the same descriptions as the full listing, and the size of the bytes
// in place of the bytes.
#include "data/store/project_database.h"
#include "data/store/sql_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

BookImageSummary summaryOf(const BookImageAsset &image)
{
    BookImageSummary summary;
    summary.id = image.id;
    summary.name = image.name;
    summary.width = image.width;
    summary.height = image.height;
    summary.altText = image.altText;
    summary.caption = image.caption;
    summary.rights = image.rights;
    summary.isCover = image.isCover;
    summary.sizeBytes = image.data.size();
    return summary;
}

TEST(ImageSummariesTest, MatchTheFullListingWithoutTheBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectDatabase project(dir.filePath(QStringLiteral("book.zembra")));
    qint64 clock = 1'000;
    project.setClock([&clock] { return clock; });
    EXPECT_TRUE(project.listImageSummaries().empty());

    const QByteArray big(300'000, 'x'); // spans overflow pages of the file
    const qint64 map = project.createImage(QStringLiteral(" Map "), QStringLiteral("image/png"), big,
                                           QByteArray("thumb"), 3000, 2000, QStringLiteral("A map"),
                                           QStringLiteral("  "), QStringLiteral("CC BY"));
    clock += 10;
    const qint64 cover = project.createImage(QStringLiteral("Cover"), QStringLiteral("image/jpeg"),
                                             QByteArray("\x00\x01\x02", 3), QByteArray(), 1200, 1800,
                                             std::nullopt, QStringLiteral("Front"), std::nullopt, true);
    clock += 10;
    const qint64 empty = project.createImage(QStringLiteral("Empty"), QStringLiteral("image/png"), QByteArray(),
                                             QByteArray(), 0, 0, std::nullopt, std::nullopt, std::nullopt);
    clock += 10;
    project.updateImageMetadata(map, QStringLiteral("Map"), QStringLiteral("A map"), QStringLiteral("Route"),
                                std::nullopt); // now the most recently updated

    std::vector<BookImageSummary> expected;
    for (const BookImageAsset &image : project.listImages())
        expected.push_back(summaryOf(image));
    const std::vector<BookImageSummary> summaries = project.listImageSummaries();
    EXPECT_EQ(summaries, expected);

    // The cover first, then the most recently updated.
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0].id, cover);
    EXPECT_EQ(summaries[1].id, map);
    EXPECT_EQ(summaries[2].id, empty);
    EXPECT_EQ(summaries[1].sizeBytes, 300'000);
    EXPECT_EQ(summaries[1].caption, QStringLiteral("Route"));
    EXPECT_EQ(summaries[1].rights, std::nullopt);
    EXPECT_EQ(summaries[0].sizeBytes, 3);
    EXPECT_EQ(summaries[2].sizeBytes, 0);
}

// The listing is kept between calls; every way the image table can change
// must show in the next listing.
TEST(ImageSummariesTest, FollowEveryChangeOfTheImages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("book.zembra"));
    ProjectDatabase project(path);
    const qint64 id = project.createImage(QStringLiteral("Map"), QStringLiteral("image/png"), QByteArray("abc"),
                                          QByteArray(), 10, 10, std::nullopt, std::nullopt, std::nullopt);
    const auto altText = [&project] { return project.listImageSummaries().front().altText; };
    EXPECT_EQ(altText(), std::nullopt);

    // Through the store's own operations.
    project.updateImageMetadata(id, QStringLiteral("Map"), QStringLiteral("Own"), std::nullopt, std::nullopt);
    EXPECT_EQ(altText(), QStringLiteral("Own"));

    // Through any statement on the same connection.
    sql::execute(project.database(), "UPDATE project_images SET alt_text = 'Statement'");
    EXPECT_EQ(altText(), QStringLiteral("Statement"));

    // A change seen inside a transaction that is then rolled back.
    project.database().exec("BEGIN");
    sql::execute(project.database(), "UPDATE project_images SET alt_text = 'Undone'");
    EXPECT_EQ(altText(), QStringLiteral("Undone"));
    project.database().exec("ROLLBACK");
    EXPECT_EQ(altText(), QStringLiteral("Statement"));

    // Through another connection to the same file.
    ProjectDatabase other(path);
    other.updateImageMetadata(id, QStringLiteral("Map"), QStringLiteral("Other"), std::nullopt, std::nullopt);
    EXPECT_EQ(altText(), QStringLiteral("Other"));
    const qint64 second = other.createImage(QStringLiteral("Plan"), QStringLiteral("image/png"), QByteArray("d"),
                                            QByteArray(), 1, 1, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(project.listImageSummaries().size(), 2u);
    other.deleteImage(second);
    EXPECT_EQ(project.listImageSummaries().size(), 1u);

    // And after the file was closed and opened again.
    project.close();
    other.updateImageMetadata(id, QStringLiteral("Map"), QStringLiteral("Reopened"), std::nullopt, std::nullopt);
    EXPECT_EQ(altText(), QStringLiteral("Reopened"));
}

} // namespace
