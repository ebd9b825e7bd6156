#include "feature_fixture.h"

#include "features/editor/full_book_preview_screen.h"
#include "features/editor/preview_page_view.h"
#include "support/event_wait.h"
#include "jobs/background_job_gate.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QScopeGuard>
#include <QPdfDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

// A bound against hanging, not a measure: the book of these tests is laid
// out in about a second under the sanitizers.
constexpr int layoutBoundMs = 120'000;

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

// The reading time, like every other statistic, reads in the interface
// language.
TEST(PreviewStatisticsToolbar, TheReadingTimeHasTheUnitsOfTheInterfaceLanguage)
{
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    const std::pair<qint64, const char *> times[] = {{8, "8 мин"}, {120, "2 ч"}, {561, "9 ч 21 мин"}};
    for (const auto &[minutes, expected] : times) {
        ManuscriptStatistics statistics;
        statistics.readingMinutes = minutes;
        PreviewStatisticsToolbar bar(statistics);
        const QList<QLabel *> texts = bar.findChildren<QLabel *>(QStringLiteral("statisticText"));
        ASSERT_EQ(texts.size(), 7);
        EXPECT_TRUE(texts.last()->text().startsWith(QString::fromUtf8(expected) + QStringLiteral(" · ")))
            << texts.last()->text().toStdString();
    }
}

// Each statistic stays on one line; where the width runs out whole items go
// to the next line, centred.
TEST(PreviewStatisticsToolbar, WholeItemsWrapInsteadOfTheirLabels)
{
    ManuscriptStatistics statistics;
    statistics.words = 123456;
    statistics.characters = 765432;
    statistics.authorSheets = 19.14;
    statistics.standardPages = 425.2;
    statistics.a4Pages = 256;
    statistics.a5Pages = 426;
    statistics.readingMinutes = 561;
    for (const int width : {1400, 900, 500}) {
        SCOPED_TRACE(width);
        QWidget holder;
        auto *column = new QVBoxLayout(&holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new PreviewStatisticsToolbar(statistics);
        column->addWidget(bar);
        column->addStretch(1);
        holder.resize(width, 400);
        holder.show();
        QApplication::processEvents();
        const QList<QLabel *> texts = bar->findChildren<QLabel *>(QStringLiteral("statisticText"));
        ASSERT_EQ(texts.size(), 7);
        int left = width;
        int right = 0;
        for (QLabel *text : texts) {
            SCOPED_TRACE(text->text().toStdString());
            EXPECT_LT(text->height(), 2 * text->fontMetrics().lineSpacing());
            EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
            const QRect cell(text->parentWidget()->mapTo(bar, QPoint(0, 0)), text->parentWidget()->size());
            EXPECT_TRUE(bar->rect().contains(cell));
            left = std::min(left, cell.left());
            right = std::max(right, cell.right());
        }
        // The widest line stands in the middle.
        EXPECT_NEAR(left, width - 1 - right, 2);
    }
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
    // The build waits at the gate until its loading state was seen.
    auto gate = std::make_unique<BackgroundJobGate>();
    FullBookPreviewScreen screen(db->path(), std::nullopt);
    EXPECT_TRUE(screen.loading());
    EXPECT_EQ(screen.positionText(), QStringLiteral("Page -"));
    gate.reset();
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
    gate = std::make_unique<BackgroundJobGate>();
    screen.changePageSize(ManuscriptPageSize::a5);
    EXPECT_TRUE(screen.loading());
    gate.reset();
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
    // The layout of the whole book, started as the first batch is shown,
    // waits at the gate until the viewer has measured the batch and the test
    // has turned its page: the two jobs would otherwise race.
    std::unique_ptr<BackgroundJobGate> gate;
    QObject::connect(&screen, &FullBookPreviewScreen::buildSettled, [&] {
        settlements.emplace_back(screen.completing(), screen.pageCount());
        if (settlements.size() == 1)
            gate = std::make_unique<BackgroundJobGate>();
    });
    ASSERT_TRUE(waitUntil([&] { return screen.viewerReady(); }, layoutBoundMs));
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() >= 1; }));
    ASSERT_TRUE(screen.completing());
    const int batchPages = screen.pageCount();
    screen.goToPage(2);
    EXPECT_EQ(screen.page(), 2);
    gate.reset();
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(settlements.size(), 2u);
    EXPECT_TRUE(settlements.front().first);
    EXPECT_GT(screen.pageCount(), batchPages);
    // The whole book keeps the page the reader had turned to.
    EXPECT_EQ(screen.page(), 2);
    EXPECT_EQ(screen.documentVersion(), 2);
}

// The pages are rendered for the size they are drawn at and the screen's
// pixel ratio: never a smaller picture scaled up. (CTest also runs this at a
// pixel ratio of two.)
TEST_F(FullBookPreviewTest, PageImagesFollowTheViewsSizeAndPixelRatio)
{
    FullBookPreviewScreen screen(db->path(), std::nullopt);
    screen.resize(1000, 800);
    screen.show();
    const PreviewPageView *view = screen.viewer();
    auto *spinner = screen.findChild<QWidget *>(QStringLiteral("previewPageSpinner"));
    ASSERT_TRUE(spinner);
    // Measured, but with no picture yet: the spinner covers the blank pages.
    bool spinnerShownWhenReady = false;
    QObject::connect(view, &PreviewPageView::documentReady,
                     [&] { spinnerShownWhenReady = spinner->isVisible() && view->pageImage(0).isNull(); });
    ASSERT_TRUE(waitUntil([&] { return screen.pageShown(); }, layoutBoundMs));
    EXPECT_TRUE(spinnerShownWhenReady);
    EXPECT_FALSE(spinner->isVisible());

    const qreal ratio = view->viewport()->devicePixelRatioF();
    const auto expectSharp = [&](int page) {
        const QRect rect = view->pageRect(page);
        const QImage image = view->pageImage(page);
        EXPECT_EQ(image.size(), QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)))
            << "pixel ratio " << ratio;
        EXPECT_EQ(image.devicePixelRatio(), ratio);
    };
    // Fit-width: the page spans the view's width but for the margins, in the
    // proportions of an A4 page.
    const QRect first = view->pageRect(0);
    EXPECT_EQ(first.width(), view->viewport()->width() - 2 * FullBookPreviewScreen::pageMargin);
    EXPECT_NEAR(double(first.height()) / first.width(), 841.89 / 595.28, 0.01);
    expectSharp(0);

    // A zoom step renders again, larger.
    screen.zoomIn();
    EXPECT_FALSE(screen.pageShown());
    ASSERT_TRUE(waitUntil([&] { return screen.pageShown(); }, layoutBoundMs));
    EXPECT_NEAR(view->pageRect(0).width(), first.width() * PreviewPageView::zoomStep, 1.0);
    expectSharp(0);

    // Turning to a later page draws that one too.
    screen.goToPage(3);
    ASSERT_TRUE(waitUntil([&] { return screen.pageShown(); }, layoutBoundMs));
    EXPECT_EQ(screen.page(), 3);
    EXPECT_EQ(view->pageRect(2).top(), FullBookPreviewScreen::pageMargin);
    expectSharp(2);
}

TEST_F(FullBookPreviewTest, OpensOverMostOfItsWindowWithTheWholeToolRowInSight)
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    FullBookPreviewScreen screen(db->path(), std::nullopt, &ManuscriptExportService::loadResourceAsset, &window);
    screen.show();
    ASSERT_TRUE(settled(screen));
    settle();
    EXPECT_GE(screen.width(), int(1280 * FullBookPreviewScreen::shareOfWindow));
    EXPECT_GE(screen.height(), int(800 * FullBookPreviewScreen::shareOfWindow));
    for (const char *name : {"previewPrevious", "previewPosition", "previewNext", "previewZoomIn", "previewPageSizeName"}) {
        auto *widget = screen.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(widget) << name;
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << name;
        EXPECT_TRUE(screen.rect().contains(QRect(widget->mapTo(&screen, QPoint()), widget->size()))) << name;
    }
}
