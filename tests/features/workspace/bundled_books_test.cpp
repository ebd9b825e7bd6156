// The built-in books as the build wrote them into the App's resources: each
// installs and opens like any project, is sound, passes the manuscript check
// without an error and shows the kinds of material a new user should see.
#include "features/workspace/bundled_assets.h"

#include "data/checks/manuscript_validator.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/workspace/first_run_guide_service.h"
#include "session/project_lifecycle_service.h"
#include "session/reading_order.h"
#include "workspace/lifecycle_fixture.h"

#include <gmock/gmock.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// Books go through the fixture's install(), which loads the asset's bytes and has the lifecycle
// service turn them into a project file in the test's folders; the tests then query the returned
// database. The two lists below drive the checks, and positions in kAssets carry meaning: the
// first two entries are the demo books, index 2 is the English guide and index 3 the Russian one.
// A reordering, or a new book put before the guides, would point tests at the wrong book. The
// picker test works on its own, comparing the demo list for each language with the first-run guide
// and the resources.
const QStringList kAssets = {
    QStringLiteral("assets/samples/gift_of_the_magi.zembra"),
    QStringLiteral("assets/samples/queen_of_spades.zembra"),
    QStringLiteral("assets/samples/zembra_user_guide_en.zembra"),
    QStringLiteral("assets/samples/zembra_user_guide_ru.zembra"),
};

// The workspaces of the navigation rail, by the names the rail shows.
const QStringList kWorkspaces = {
    QStringLiteral("Editor"),         QStringLiteral("Collections"), QStringLiteral("Manuscript board"),
    QStringLiteral("Idea map"),       QStringLiteral("Characters"),  QStringLiteral("Plot"),
    QStringLiteral("Locations"),      QStringLiteral("Notes"),       QStringLiteral("Cover and images"),
    QStringLiteral("Book analysis"),  QStringLiteral("Publishing package"),
};

class BundledBooksTest : public ::testing::Test
{
protected:
    // The project takes the asset's own file name, so books installed within one test stay apart
    // as long as their file names differ.
    std::shared_ptr<ProjectDatabase> install(const QString &asset)
    {
        const QString path = folders.pathOf(QFileInfo(asset).fileName());
        return lifecycle.installBundledProject(loadBundledAsset(asset), path);
    }

    static int countOfType(const std::vector<BookNode> &nodes, BookNodeType type)
    {
        return int(std::count_if(nodes.begin(), nodes.end(), [type](const BookNode &n) { return n.nodeType == type; }));
    }

    // The order of these members matters: lifecycle is constructed from library, so library has to
    // be declared before it. GoogleTest builds a new fixture for each test, so no installed book
    // carries over into the next one.
    LifecycleFolders folders;
    LibraryDatabase library;
    ProjectLifecycleService lifecycle{library};
};

TEST_F(BundledBooksTest, EveryBuiltInBookOpensIsSoundAndPassesTheManuscriptCheck)
{
    for (const QString &asset : kAssets) {
        SCOPED_TRACE(asset.toStdString());
        auto db = install(asset);
        EXPECT_TRUE(db->checkIntegrity());
        // SQLite's foreign_key_check returns a row for each reference without a target, so empty
        // output means none is broken.
        EXPECT_EQ(sqliteCli(db->path(), QStringLiteral("PRAGMA foreign_key_check;")), QString());
        const auto metadata = db->getMetadata();
        // A fatal check, because the next line dereferences the metadata. It also ends the whole
        // test, leaving later assets in the list unchecked.
        ASSERT_TRUE(metadata);
        EXPECT_FALSE(metadata->title.isEmpty());

        const auto nodes = db->listNodes();
        EXPECT_GE(countOfType(nodes, BookNodeType::chapter), 3);
        for (const BookNode &node : nodes) {
            // Folders may lack a current version; a node of another type must have one.
            if (node.nodeType != BookNodeType::folder) {
                EXPECT_TRUE(db->getCurrentVersion(node.id)) << node.title.toStdString();
            }
        }

        const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
        // Issues below error severity are let through. ADD_FAILURE does not stop the loop, so one
        // run lists the errors together with the chapter and the matched text.
        for (const ManuscriptIssue &issue : report.issues) {
            if (issue.severity == ManuscriptIssueSeverity::error)
                ADD_FAILURE() << issue.nodeTitle.value_or(QString()).toStdString() << ": "
                              << issue.message.toStdString() << " \"" << issue.matchedText.value_or(QString()).toStdString()
                              << "\"";
        }
        // The bound is strict: 500 words fail, 501 pass.
        EXPECT_GT(report.wordCount, 500);
    }
}

TEST_F(BundledBooksTest, TheDemoBooksShowEveryKindOfPlanningMaterial)
{
    for (const QString &asset : kAssets.mid(0, 2)) {
        SCOPED_TRACE(asset.toStdString());
        auto db = install(asset);
        for (const PlanningItemType type :
             {PlanningItemType::character, PlanningItemType::location, PlanningItemType::plotThread,
              PlanningItemType::note}) {
            EXPECT_FALSE(db->listPlanningItems(type).empty()) << enumName(type).toStdString();
        }
        const auto characters = db->listPlanningItems(PlanningItemType::character);
        // One character with a relationship is enough; the others may have none.
        bool related = false;
        for (const PlanningItem &character : characters)
            related = related || !db->listCharacterRelationships(character.id).empty();
        EXPECT_TRUE(related);
        EXPECT_FALSE(db->listCharacterArcPoints().empty());
        EXPECT_FALSE(db->listPlotGridCells().empty());

        // Chapters with several versions, comments and linked planning items.
        int withSeveralVersions = 0;
        int comments = 0;
        int linked = 0;
        for (const BookNode &node : db->listNodes()) {
            const auto versions = db->listVersions(node.id);
            // The three totals count differently. A node with three versions adds 1 here, not 3;
            // comments are summed over the node's listed versions, not just the current one; and
            // linked counts node and item pairs, so an item linked to two chapters adds 2.
            withSeveralVersions += versions.size() > 1 ? 1 : 0;
            for (const NodeVersion &version : versions)
                comments += int(db->listVersionComments(version.id).size());
            linked += int(db->listPlanningItemsForNode(node.id).size());
        }
        EXPECT_GE(withSeveralVersions, 2);
        EXPECT_GE(comments, 2);
        EXPECT_GE(linked, 4);

        const auto boards = db->listIdeaMapBoards();
        // Must be fatal, since front() on an empty vector is undefined. The card, connection and
        // group checks look at the first board only.
        ASSERT_FALSE(boards.empty());
        EXPECT_GE(db->listIdeaMapCards(boards.front().id).size(), 5u);
        EXPECT_FALSE(db->listIdeaMapConnections(boards.front().id).empty());
        EXPECT_FALSE(db->listIdeaMapGroups(boards.front().id).empty());
        EXPECT_FALSE(db->listCollections().empty());
        EXPECT_FALSE(db->listImages().empty());
    }
}

TEST_F(BundledBooksTest, TheGuidesHaveAChapterForEveryWorkspaceInBothLanguages)
{
    auto english = install(kAssets.at(2));
    auto russian = install(kAssets.at(3));
    EXPECT_EQ(english->getMetadata()->languageCode, QStringLiteral("en"));
    EXPECT_EQ(russian->getMetadata()->languageCode, QStringLiteral("ru"));

    const auto englishNodes = flattenBookNodes(english->listNodes());
    QStringList titles;
    for (const BookNode &node : englishNodes)
        titles.append(node.title);
    // Only presence is tested: the guide may hold further chapters, and their order is free.
    for (const QString &workspace : kWorkspaces)
        EXPECT_TRUE(titles.contains(workspace)) << workspace.toStdString();

    // The Russian guide has the same tree, chapter for chapter.
    const auto russianNodes = flattenBookNodes(russian->listNodes());
    // The loop below indexes both lists with one counter, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(russianNodes.size(), englishNodes.size());
    // Counts the steps up through parentId. A top-level node gives 0; a chapter in a top-level
    // folder takes one step, finds the folder without a parent and gives 1. A parent id absent
    // from the list still adds its step, then ends the walk.
    const auto depth = [](const std::vector<BookNode> &nodes, const BookNode &node) {
        int d = 0;
        for (auto parent = node.parentId; parent;) {
            ++d;
            const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const BookNode &n) { return n.id == *parent; });
            parent = it == nodes.end() ? std::nullopt : it->parentId;
        }
        return d;
    };
    // Nodes are paired by position, as each guide is a separate database. Type and depth must
    // agree at each position, while titles must differ, so a chapter title left in English in the
    // Russian guide fails.
    for (size_t i = 0; i < englishNodes.size(); ++i) {
        EXPECT_EQ(russianNodes[i].nodeType, englishNodes[i].nodeType) << i;
        EXPECT_EQ(depth(russianNodes, russianNodes[i]), depth(englishNodes, englishNodes[i])) << i;
        EXPECT_NE(russianNodes[i].title, englishNodes[i].title) << englishNodes[i].title.toStdString();
    }
}

TEST_F(BundledBooksTest, TheDemoPickerNamesAssetsThatExist)
{
    for (const bool russian : {false, true}) {
        const auto demos = bundledDemos(russian);
        ASSERT_EQ(demos.size(), 3u);
        // The picker's first entry and the first-run guide for the same language must name one
        // asset, so changing either alone fails here.
        EXPECT_EQ(demos.front().assetPath,
                  FirstRunGuideService::definitionFor(QLocale(russian ? QLocale::Russian : QLocale::English)).assetPath);
        EXPECT_EQ(demos.front().suggestedName, russian ? QStringLiteral("zembra_user_guide_ru")
                                                       : QStringLiteral("zembra_user_guide_en"));
        // A missing asset throws, as the last check shows, and the exception fails the test; the
        // isEmpty check adds the case of an asset that loads without any bytes.
        for (const BundledDemoEntry &demo : demos)
            EXPECT_FALSE(loadBundledAsset(demo.assetPath).isEmpty()) << demo.assetPath.toStdString();
    }
    EXPECT_THROW(loadBundledAsset(QStringLiteral("assets/samples/none.zembra")), StateError);
}

} // namespace
