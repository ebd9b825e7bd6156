#include "feature_fixture.h"

#include "features/editor/full_book_preview_screen.h"
#include "support/event_wait.h"
#include "support/sanitizer_time.h"

#include <QLabel>
#include <QPdfDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

// A bound against hanging, not a measure: laying out a long book takes long
// under the sanitizers on a busy machine.
constexpr int layoutBoundMs = int(20000 * kSanitizerTimeFactor);

TEST(PreviewStatisticsToolbar, FormatsIntegersAndReadingTimes)
{
    const std::pair<qint64, const char *> integers[] = {{0, "0"}, {999, "999"}, {12345, "12 345"},
                                                        {1234567, "1 234 567"}};
    for (const auto &[value, expected] : integers)
        EXPECT_EQ(PreviewStatisticsToolbar::formatInteger(value), QString::fromLatin1(expected));
    const std::pair<qint64, const char *> times[] = {{59, "59 min"}, {60, "1 h"}, {65, "1 h 5 min"}, {120, "2 h"}};
    for (const auto &[minutes, expected] : times)
        EXPECT_EQ(PreviewStatisticsToolbar::formatReadingTime(minutes), QString::fromLatin1(expected));
}

class FullBookPreviewTest : public ::testing::Test
{
protected:
    FullBookPreviewTest()
    {
        db = files.create(QStringLiteral("Preview"), clock);
        for (int i = 1; i <= 6; ++i) {
            QString text;
            for (int p = 0; p < 30; ++p)
                text += QStringLiteral("Paragraph %1 of chapter %2 with enough words to fill a page.\n\n").arg(p).arg(i);
            chapters.push_back(addNode(*db, QStringLiteral("Chapter %1").arg(i), BookNodeType::chapter, std::nullopt, text));
        }
    }

    bool settled(FullBookPreviewScreen &screen)
    {
        return waitUntil([&] { return !screen.loading() && !screen.completing() && (screen.error() || screen.viewerReady()); },
                         layoutBoundMs);
    }

    ProjectFiles files;
    FakeClock clock;
    std::shared_ptr<ProjectDatabase> db;
    std::vector<qint64> chapters;
};

TEST_F(FullBookPreviewTest, BuildsPagesNavigatesAndRebuildsOnlyForAChange)
{
    FullBookPreviewScreen screen(db->path(), std::nullopt);
    EXPECT_TRUE(screen.loading());
    EXPECT_EQ(screen.positionText(), QStringLiteral("Page -"));
    ASSERT_TRUE(settled(screen));
    EXPECT_FALSE(screen.error());
    const int a4Pages = screen.pageCount();
    ASSERT_GT(a4Pages, 1);
    EXPECT_EQ(screen.page(), 1);
    EXPECT_EQ(screen.positionText(), QStringLiteral("1 / ") + QString::number(a4Pages));
    EXPECT_TRUE(screen.documentName().endsWith(QStringLiteral("-full-1.pdf"))) << screen.documentName().toStdString();
    ASSERT_TRUE(screen.statistics());
    EXPECT_GT(screen.statistics()->words, 1000);
    EXPECT_TRUE(screen.pdfBytes().startsWith("%PDF"));

    screen.goToPage(0);
    EXPECT_EQ(screen.page(), 1);
    screen.goToPage(a4Pages);
    EXPECT_EQ(screen.page(), a4Pages);
    screen.goToPage(a4Pages + 1);
    EXPECT_EQ(screen.page(), a4Pages);

    // The template in use changes nothing; A5 rebuilds from page 1 with more pages.
    const int generation = screen.buildGeneration();
    screen.changeTemplate(ManuscriptTemplate::manuscript);
    EXPECT_EQ(screen.buildGeneration(), generation);
    screen.changePageSize(ManuscriptPageSize::a5);
    EXPECT_TRUE(screen.loading());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen.page(), 1);
    EXPECT_GT(screen.pageCount(), a4Pages);
    EXPECT_EQ(screen.documentVersion(), 2);
}

TEST_F(FullBookPreviewTest, OnlyTheNewestOfTwoQuickChangesIsShown)
{
    FullBookPreviewScreen screen(db->path(), chapters.front());
    ASSERT_TRUE(settled(screen));
    EXPECT_TRUE(screen.documentName().contains(QStringLiteral("-") + QString::number(chapters.front()) + QStringLiteral("-")));
    screen.changeTemplate(ManuscriptTemplate::compact);
    screen.changePageSize(ManuscriptPageSize::a5);
    ASSERT_TRUE(settled(screen));
    settle();
    // The first of the two builds was dropped: one more document, not two.
    EXPECT_EQ(screen.documentVersion(), 2);
    EXPECT_EQ(screen.manuscriptTemplate(), ManuscriptTemplate::compact);
    EXPECT_EQ(screen.pageSize(), ManuscriptPageSize::a5);
}

TEST_F(FullBookPreviewTest, AFailedBuildShowsItsErrorAndRetryRebuilds)
{
    bool fontsMissing = true;
    FullBookPreviewScreen screen(db->path(), std::nullopt, [&](const QString &path) {
        if (fontsMissing)
            throw StateError(QStringLiteral("The font is missing."));
        return ManuscriptExportService::loadResourceAsset(path);
    });
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen.error(), QStringLiteral("The font is missing."));
    EXPECT_EQ(screen.findChild<QLabel *>(QStringLiteral("previewError"))->text(),
              QStringLiteral("Preview could not be built: The font is missing."));
    fontsMissing = false;
    screen.buildPreview();
    ASSERT_TRUE(settled(screen));
    EXPECT_FALSE(screen.error());
    EXPECT_GT(screen.pageCount(), 0);
}

TEST_F(FullBookPreviewTest, ALongBookShowsAFirstBatchThenTheWholeBookOnTheSamePage)
{
    QString text;
    while (text.size() < FullBookPreviewScreen::firstBatchCharacters * 2)
        text += QStringLiteral("A long paragraph of the closing chapter, written again and again to fill pages.\n\n");
    addNode(*db, QStringLiteral("Long"), BookNodeType::chapter, std::nullopt, text);

    FullBookPreviewScreen screen(db->path(), std::nullopt);
    std::vector<std::pair<bool, int>> settlements; // (completing, page count) at each applied build
    QObject::connect(&screen, &FullBookPreviewScreen::buildSettled,
                     [&] { settlements.emplace_back(screen.completing(), screen.pageCount()); });
    ASSERT_TRUE(waitUntil([&] { return screen.viewerReady(); }, layoutBoundMs));
    ASSERT_TRUE(screen.completing());
    const int batchPages = screen.pageCount();
    screen.goToPage(2);
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(settlements.size(), 2u);
    EXPECT_TRUE(settlements.front().first);
    EXPECT_GT(screen.pageCount(), batchPages);
    // The whole book keeps the page the reader had turned to.
    EXPECT_EQ(screen.page(), 2);
    EXPECT_EQ(screen.documentVersion(), 2);
}
