/*
 * Checks what ManuscriptExchange::fromProject gathers from a project database into a
 * ManuscriptDocument: title, language, sections with their levels, images and cover. Each test
 * starts from a freshly initialized project in a temporary directory, fills it through the
 * fixture's helpers and then builds the document. Without a root node the whole book is built;
 * with one, only that node and its descendants, and the rules for images, cover and the first page
 * break differ. Refused roots are expected to raise a StateError with an exact message.
 */
#include "data/exchange/manuscript_exchange.h"
#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "export_test_support.h"
#include "support/expect_error.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>

namespace zembra::testing {
namespace {

class ManuscriptDocumentTest : public ::testing::Test
{
protected:
    // The dot inside the name matters: the fallback title must lose only the last suffix, so
    // My.Novel.zembra has to give My.Novel.
    ManuscriptDocumentTest() : db(dir.filePath(QStringLiteral("My.Novel.zembra")))
    {
        db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
    }

    qint64 node(const QString &title, std::optional<qint64> parent = std::nullopt,
                BookNodeType type = BookNodeType::chapter, CreateNodeOptions options = {})
    {
        // The parent argument replaces whatever parent the options hold, so setting one there has
        // no effect.
        options.parentId = parent;
        return db.createNode(title, type, options);
    }
    qint64 image(const QString &name, bool cover = false)
    {
        return db.createImage(name, QStringLiteral("image/png"), imageBytes("PNG"), QByteArray(), 4, 3, std::nullopt,
                              std::nullopt, std::nullopt, cover);
    }
    ManuscriptDocument build(std::optional<qint64> root = std::nullopt)
    {
        return ManuscriptExchange::fromProject(db, db.path(), root);
    }
    static std::vector<qint64> imageIds(const ManuscriptDocument &document)
    {
        std::vector<qint64> ids;
        // Keeps the document's own order, so a comparison checks sequence as well as membership.
        for (const auto &[id, asset] : document.images)
            ids.push_back(id);
        return ids;
    }

    // Must stay before db: members are built in this order and destroyed in reverse, so the
    // directory exists when the database is created and outlives it.
    QTemporaryDir dir;
    ProjectDatabase db;
};

TEST_F(ManuscriptDocumentTest, WholeBookKeepsEveryFlagImageAndTheCover)
{
    const qint64 cover = image(QStringLiteral("Cover"), true);
    const qint64 unused = image(QStringLiteral("Unused"));
    const qint64 part = node(QStringLiteral("Part"), std::nullopt, BookNodeType::part);
    const qint64 chapter = node(QStringLiteral("Chapter"), part);
    // The chapter text refers to this image, so the cover is the picture here that no text
    // mentions.
    db.createVersion(QStringLiteral("Text with ![](zembra-image:%1)").arg(unused), QStringLiteral("Draft"), chapter);
    const qint64 scene = node(QStringLiteral("Scene"), chapter, BookNodeType::scene);
    // Four nodes exist, but this one is switched off for export, which leaves the three sections
    // expected below.
    node(QStringLiteral("Excluded"), chapter, BookNodeType::scene, {.includeInExport = false});

    const ManuscriptDocument document = build();
    EXPECT_EQ(document.title, "Novel");
    EXPECT_EQ(document.languageCode, "en");
    ASSERT_EQ(document.sections.size(), 3u);
    // The first node keeps its new-page flag in a whole-book build.
    EXPECT_EQ(document.sections[0], (ManuscriptSection{.title = "Part", .level = 1, .text = "", .includeTitle = true,
                                                       .startsOnNewPage = true}));
    EXPECT_EQ(document.sections[1].level, 2);
    EXPECT_TRUE(document.sections[1].text.startsWith(QLatin1String("Text with")));
    // A scene without a version: empty text, no printed title by default.
    EXPECT_EQ(document.sections[2], (ManuscriptSection{.title = "Scene", .level = 3, .text = "", .includeTitle = false,
                                                       .startsOnNewPage = false}));
    Q_UNUSED(scene);
    // Every image, referenced or not, in listing order (cover first), and the cover.
    EXPECT_EQ(imageIds(document), (std::vector<qint64>{cover, unused}));
    ASSERT_TRUE(document.cover.has_value());
    EXPECT_EQ(document.cover->id, cover);
}

TEST_F(ManuscriptDocumentTest, SubtreeTakesReferencedImagesOnly)
{
    image(QStringLiteral("Cover"), true);
    const qint64 seven = image(QStringLiteral("Seven"));
    image(QStringLiteral("Unreferenced"));
    const qint64 twelve = image(QStringLiteral("Twelve"));
    const qint64 root = node(QStringLiteral("Root"));
    const qint64 child = node(QStringLiteral("Child"), root, BookNodeType::section);
    // Three kinds of reference: a real image, an id inside a code block and an id without an
    // image. The first two are expected in the result, so a mention in code counts too, while
    // 99999 is dropped without an error.
    db.createVersion(QStringLiteral("![](zembra-image:%1)\n\n```\nzembra-image:%2\n```\n\nzembra-image:99999")
                         .arg(twelve)
                         .arg(seven),
                     QStringLiteral("Draft"), child);
    const ManuscriptDocument document = build(root);
    EXPECT_EQ(document.title, "Root");
    ASSERT_EQ(document.sections.size(), 2u);
    // The root loses its page break; its descendants keep theirs.
    EXPECT_FALSE(document.sections[0].startsOnNewPage);
    EXPECT_TRUE(document.sections[1].startsOnNewPage);
    EXPECT_EQ(document.sections[1].level, 2);
    // Listing order is most recently created first after the cover.
    EXPECT_EQ(imageIds(document), (std::vector<qint64>{twelve, seven}));
    // The project does have a cover, so its absence here comes from building a subtree.
    EXPECT_FALSE(document.cover.has_value());

    // Without references a subtree carries no images and no cover.
    const ManuscriptDocument bare = build(node(QStringLiteral("Bare")));
    EXPECT_TRUE(bare.images.empty());
    EXPECT_FALSE(bare.cover.has_value());
}

TEST_F(ManuscriptDocumentTest, LevelsStopAtSix)
{
    std::optional<qint64> parent;
    // Each node becomes the parent of the next, giving a chain eight deep. Depths 0 to 5 get
    // levels 1 to 6, and depths 6 and 7 stay at 6.
    for (int depth = 0; depth < 8; ++depth)
        parent = node(QStringLiteral("D%1").arg(depth), parent, depth == 0 ? BookNodeType::chapter : BookNodeType::section);
    std::vector<int> levels;
    // The loop's reference to a member of the returned temporary keeps the whole document alive
    // until the loop ends.
    for (const ManuscriptSection &section : build().sections)
        levels.push_back(section.level);
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}));
}

TEST_F(ManuscriptDocumentTest, FallbacksWithoutMetadataAndEmptyBook)
{
    db.database().exec("DELETE FROM project_metadata");
    const ManuscriptDocument document = build();
    EXPECT_EQ(document.title, "My.Novel");
    // The project was created with "en", so "ru" can only be the fallback.
    EXPECT_EQ(document.languageCode, "ru");
    EXPECT_TRUE(document.sections.empty());
}

TEST_F(ManuscriptDocumentTest, ScopeErrorsReachTheCaller)
{
    const qint64 folder = node(QStringLiteral("Folder"), std::nullopt, BookNodeType::folder);
    const qint64 note = node(QStringLiteral("Note"), std::nullopt, BookNodeType::note);
    // No node has id 999, while the folder and the note do exist and are refused for their type.
    expectError<StateError>([&] { build(999); }, QStringLiteral("The selected structure item no longer exists."));
    expectError<StateError>([&] { build(folder); }, QStringLiteral("Folders cannot be exported."));
    expectError<StateError>([&] { build(note); }, QStringLiteral("Notes cannot be exported."));
}

} // namespace
} // namespace zembra::testing
