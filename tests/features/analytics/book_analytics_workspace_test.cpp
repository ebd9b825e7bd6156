// The analytics workspace on a real project file: the tabs show the engine's
// figures, the settings dialog recalculates, a failing analysis offers "Try
// again", and an analysis of a book no longer shown is dropped.
#include "data/analytics/book_analytics_service.h"
#include "feature_fixture.h"
#include "features/analytics/ai_audience_workspace.h"
#include "features/analytics/analytics_report_pages.h"
#include "features/analytics/analytics_row_list.h"
#include "features/analytics/analytics_settings_dialog.h"
#include "features/analytics/book_analytics_workspace.h"
#include "features/workspace/workspace_geometry.h"
#include "jobs/background_job_gate.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "support/event_wait.h"
#include "ui_kit/number_format.h"

#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QImage>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

using namespace zembra;
using namespace zembra::test;

namespace {

// Checks the analytics workspace, the page builders behind its tabs, its settings dialog and its
// number formats. The fixture's tests run the workspace over a project file: the analysis is a
// background job, so `open` starts it and a test waits for `settled` before reading figures
// through `metric` and `list`. A BackgroundJobGate holds the job back where the loading state has
// to be seen. The AnalyticsPagesTest cases pass hand-made reports straight to the builders. Theme
// and language belong to the whole process, so a test that changes one restores it.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word");
    return list.join(u' ') + u'.';
}

class BookAnalyticsWorkspaceTest : public ::testing::Test
{
protected:
    // A chapter of two words with two open comments, a scene of 221 words
    // linked to one of two characters.
    void SetUp() override
    {
        db = files.create(QStringLiteral("book"));
        chapterId = addNode(*db, QStringLiteral("Opening"), BookNodeType::chapter, std::nullopt,
                            QStringLiteral("One. Two."));
        // 221 words here and 2 in the chapter make 223, just over the 220 words read in a minute,
        // so the reading time has to round up.
        sceneId = addNode(*db, QStringLiteral("Meeting"), BookNodeType::scene, chapterId, words(221));
        // Comments are attached to a version of the text and not to the node, hence the id of the
        // chapter's current version.
        const qint64 version = db->getCurrentVersion(chapterId)->id;
        db->createVersionComment(version, QStringLiteral("First"));
        db->createVersionComment(version, QStringLiteral("Second"));
        const qint64 anna = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Anna"), std::nullopt);
        db->createPlanningItem(PlanningItemType::character, QStringLiteral("Boris"), std::nullopt);
        // Anna is linked and Boris is not, which is what makes the story tab read "1 / 2".
        db->setPlanningItemLinked(sceneId, anna, true);
    }

    // Replaces any earlier workspace and returns once the window is exposed, without waiting for
    // the analysis to end. Sections the user opens are recorded in `opened`. The window is really
    // shown because the tests click rows and measure laid-out widgets.
    BookAnalyticsWorkspace &open(std::shared_ptr<ProjectFileRepository> project)
    {
        workspace = std::make_unique<BookAnalyticsWorkspace>(BookAnalyticsWorkspaceInputs{
            std::move(project), [this](qint64 id) { opened.push_back(id); }, std::nullopt, [] {}});
        workspace->resize(1100, 800);
        workspace->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        return *workspace;
    }
    // Waits until the workspace stops loading. A failed analysis settles as well, so this says
    // nothing about success; tests look at `error()` or `report()` next.
    bool settled() const
    {
        return waitUntil([this] { return !workspace->loading(); });
    }
    // Looks a card up by its label and reads the figure from a property of the card, not from the
    // text drawn on it. A missing card gives "<no card>", which fails the caller's comparison with
    // a readable message instead of dereferencing null. Going through `page()` also finishes a
    // page that is still being built.
    QString metric(int tab, const QString &label, const char *property = "value") const
    {
        const QWidget *card = workspace->page(tab)->findChild<QWidget *>(analytics_pages::metricCardName(label));
        return card ? card->property(property).toString() : QStringLiteral("<no card>");
    }
    // The list view of a tab.
    AnalyticsListView *list(int tab, const char *listName) const
    {
        return workspace->page(tab)->findChild<AnalyticsListView *>(QString::fromLatin1(listName));
    }

    ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db;
    qint64 chapterId = 0;
    qint64 sceneId = 0;
    std::unique_ptr<BookAnalyticsWorkspace> workspace;
    std::vector<qint64> opened;
};

TEST_F(BookAnalyticsWorkspaceTest, eachTabShowsTheEngineFigures)
{
    // The analysis waits at the gate until the loading state was seen.
    BackgroundJobGate gate;
    open(db);
    // The closed gate makes this certain; without it a fast analysis could be over before the
    // check.
    EXPECT_TRUE(workspace->loading());
    gate.open();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(workspace->error()) << workspace->error()->toStdString();
    // The same project analysed directly gives the expected figures. Numbers that follow from the
    // fixture are written out, and the others are taken from this report.
    const BookAnalyticsReport expected = BookAnalyticsService::analyze(*db);
    ASSERT_TRUE(workspace->report());
    EXPECT_EQ(workspace->report()->words, 223);
    EXPECT_EQ(workspace->report()->findings, expected.findings);

    // Overview.
    using T = BookAnalyticsWorkspace;
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Words")), QStringLiteral("223"));
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Characters with spaces")),
              formatGroupedInteger(expected.characters));
    // 223 words at 220 a minute is a little over one minute, shown as 2.
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Reading time")), QStringLiteral("2 min"));
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Reading time"), "caption"), QStringLiteral("220 words per minute"));
    // The scene has 221 × 4 letters, 220 spaces and a full stop, 1105 characters, and the chapter
    // has 9. That is well below the 3000 characters of an A4 page, so the card says "1 page" in
    // the singular.
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Estimated A4")), QStringLiteral("1 page"));
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Author sheets")),
              QString::number(expected.authorSheets, 'f', 2));
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Open comments")), QStringLiteral("2"));
    // The severity and status boxes keep their number in a "count" property, like the value of a
    // card. The box is dereferenced unchecked, so the name passed must exist on the overview.
    const auto countOf = [this](const char *name) {
        return workspace->page(T::overviewTab)->findChild<QWidget *>(QString::fromLatin1(name))->property("count");
    };
    EXPECT_EQ(countOf("analyticsSeverity_warning").toLongLong(), expected.count(ManuscriptIssueSeverity::warning));
    EXPECT_EQ(countOf("analyticsSeverity_info").toLongLong(), expected.count(ManuscriptIssueSeverity::info));
    EXPECT_EQ(countOf("analyticsStatus_drafting").toLongLong(), expected.statusCounts.at(BookNodeStatus::drafting));

    // Text.
    EXPECT_EQ(metric(T::textTab, QStringLiteral("Readability")),
              QString::number(expected.text.readability, 'f', 0));
    EXPECT_EQ(metric(T::textTab, QStringLiteral("Readability"), "caption"),
              QStringLiteral("Approximate Flesch-style score: ") + readabilityLabel(expected.text.readability));
    EXPECT_EQ(workspace->page(T::textTab)->findChild<QWidget *>(QStringLiteral("analyticsFrequentWords"))
                  ->property("entries")
                  .toInt(),
              int(expected.text.frequentWords.size()));

    // Structure: the chapter's badge holds its two comments; the scene has none.
    AnalyticsListView *sections = list(T::structureTab, "analyticsSectionList");
    ASSERT_TRUE(sections);
    // Asserted so that the two index reads below are in range. The chapter comes first and its
    // scene second.
    ASSERT_EQ(sections->model()->rowCount(), 2);
    EXPECT_EQ(sections->model()->index(0, 0).data(AnalyticsListModel::commentsRole).toInt(), 2);
    EXPECT_EQ(sections->model()->index(1, 0).data(AnalyticsListModel::commentsRole).toInt(), 0);

    // Story: one of two characters is linked.
    EXPECT_EQ(metric(T::storyTab, QStringLiteral("Linked characters")), QStringLiteral("1 / 2"));

    // Checks: every finding, in order; a finding about the whole book cannot
    // be opened, a click on one about a section (on the row or its chevron)
    // opens it.
    workspace->selectTab(T::checksTab);
    AnalyticsListView *findings = list(T::checksTab, "analyticsFindingList");
    ASSERT_TRUE(findings);
    ASSERT_EQ(findings->model()->rowCount(), int(expected.findings.size()));
    // These two flags prove that both branches of the loop ran. If the fixture's findings were all
    // of one kind, half of the click checks would be skipped without a sign.
    bool openedOne = false;
    bool refusedOne = false;
    for (int i = 0; i < findings->model()->rowCount(); ++i) {
        const BookAnalyticsFinding &finding = expected.findings[std::size_t(i)];
        SCOPED_TRACE(finding.message.toStdString());
        const QModelIndex index = findings->model()->index(i, 0);
        EXPECT_EQ(index.data().toString(), finding.message);
        // A finding about the whole book has no node, and the model answers with an invalid value
        // instead of an id such as 0.
        EXPECT_EQ(index.data(AnalyticsListModel::nodeIdRole).isValid(), finding.nodeId.has_value());
        // visualRect is given in viewport coordinates, so a row further down would lie outside the
        // viewport and the click would miss it.
        findings->scrollTo(index);
        const QRect row = findings->visualRect(index);
        for (const QPoint at : {row.center(), AnalyticsRowDelegate::openButtonRect(row).center()}) {
            // Cleared before each click, so the comparison below also fails when one click opens
            // the section twice.
            opened.clear();
            QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, at);
            if (finding.nodeId) {
                EXPECT_EQ(opened, std::vector<qint64>{*finding.nodeId});
                openedOne = true;
            } else {
                EXPECT_TRUE(opened.empty());
                refusedOne = true;
            }
        }
    }
    EXPECT_TRUE(openedOne);
    EXPECT_TRUE(refusedOne);
}

// Every card shows its whole label in Russian, whose labels are the longest
// ("Средняя длина предложения"), within the card.
TEST_F(BookAnalyticsWorkspaceTest, cardsShowTheirWholeLabelsInRussian)
{
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // The guard also runs when an ASSERT leaves the test early, so the tests after this one are
    // back in English.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    open(db);
    ASSERT_TRUE(settled());
    int checked = 0;
    // These are the tabs with metric cards; the structure and checks tabs show lists.
    for (const int tab : {BookAnalyticsWorkspace::overviewTab, BookAnalyticsWorkspace::textTab,
                          BookAnalyticsWorkspace::storyTab}) {
        workspace->selectTab(tab);
        QWidget *page = workspace->page(tab);
        // Pages are built a part at a time, so looking for labels too early would find just some
        // of the cards.
        ASSERT_TRUE(waitUntil([&] { return workspace->pagesBuilt() && page->isVisible(); }));
        for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("metricLabel"))) {
            const QWidget *card = label->parentWidget();
            // A label has no width until the layout has run, and measuring wrapped text against
            // zero width would mean nothing.
            ASSERT_TRUE(waitUntil([&] { return label->width() > 0; }));
            SCOPED_TRACE(label->text().toStdString());
            // U+2026 is the ellipsis that stands in for text cut to fit.
            EXPECT_FALSE(label->text().contains(QChar(0x2026)));
            EXPECT_TRUE(card->rect().contains(label->geometry()));
            // Measures the text wrapped at the label's own width; the height of 1000 is merely a
            // generous bound. If the result is taller than the label, its last line is cut off.
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap,
                                                                   label->text());
            EXPECT_LE(needed.height(), label->height());
            ++checked;
        }
    }
    // Eight cards on the overview, six on the text tab and three on the story tab. Without the
    // total, the test would pass if no label were found.
    EXPECT_EQ(checked, 8 + 6 + 3);
}

TEST_F(BookAnalyticsWorkspaceTest, aNewThemeRedrawsTheShownReportInItsColours)
{
    // Kept to be put back at the end, since the theme scope outlives the test.
    const AppTheme before = ThemeScope::instance().theme();
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::classic, Brightness::light));
    open(db);
    ASSERT_TRUE(settled());
    // Samples one pixel in the middle of the card, 4 pixels above its lower edge, where the fill
    // is seen and not the text. The card is looked up on each call because a new theme rebuilds
    // the page, and a pointer kept from before could dangle. With no card it returns an invalid
    // colour, so the wait below simply tries again.
    const auto cardFill = [this] {
        QWidget *card = workspace->page(0)->findChild<QWidget *>(analytics_pages::metricCardName(QStringLiteral("Words")));
        return card ? card->grab().toImage().pixelColor(card->width() / 2, card->height() - 4) : QColor();
    };
    EXPECT_EQ(cardFill(), ThemeScope::instance().theme().color(ColorRole::surfaceContainerLowest));

    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::classic, Brightness::dark));
    // The new colours need not be there when setTheme returns, as the page is rebuilt over later
    // turns of the event loop.
    ASSERT_TRUE(waitUntil([&] { return cardFill() == ThemeScope::instance().theme().color(ColorRole::surfaceContainerLowest); }))
        << cardFill().name().toStdString();
    EXPECT_EQ(metric(0, QStringLiteral("Words")), QStringLiteral("223"));
    ThemeScope::instance().setTheme(before);
}

TEST(AnalyticsPagesTest, aReportWithoutFindingsSaysSoOnEveryPage)
{
    // A default report has neither findings nor sections, so each builder has to take its empty
    // path.
    const BookAnalyticsReport report;
    const analytics_pages::OpenNode none = [](qint64) {};
    // The builders return a widget without a parent, so the caller owns it. For findings and
    // structure the returned page is itself the empty notice; the text and story pages hold the
    // notice as a child.
    const std::unique_ptr<QWidget> checks(analytics_pages::findings(report.findings, none));
    EXPECT_EQ(checks->objectName(), QStringLiteral("analyticsNoFindings"));
    const std::unique_ptr<QWidget> structure(analytics_pages::structure(report, none));
    EXPECT_EQ(structure->objectName(), QStringLiteral("analyticsNoSections"));
    const std::unique_ptr<QWidget> text(analytics_pages::text(report, none));
    EXPECT_TRUE(text->findChild<QWidget *>(QStringLiteral("analyticsNoTextIssues")));
    const std::unique_ptr<QWidget> story(analytics_pages::story(report, none));
    EXPECT_TRUE(story->findChild<QWidget *>(QStringLiteral("analyticsNoStoryIssues")));
    const std::unique_ptr<QWidget> overview(analytics_pages::overview(report));
    // A severity without findings still has its box, showing 0.
    for (const char *severity : {"analyticsSeverity_error", "analyticsSeverity_warning", "analyticsSeverity_info"})
        EXPECT_EQ(overview->findChild<QWidget *>(QString::fromLatin1(severity))->property("count").toInt(), 0);
}

TEST(AnalyticsPagesTest, theCountsReadOnTheirBoxesInEveryPaletteAndBrightness)
{
    const AppTheme before = ThemeScope::instance().theme();
    // An empty report is enough here, because the boxes are drawn with a count of 0 as well.
    BookAnalyticsReport report;
    for (const AppThemePalette palette : {AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest,
                                          AppThemePalette::burgundy, AppThemePalette::graphite}) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            ThemeScope::instance().setTheme(AppTheme::build(palette, brightness));
            // The page lies on the window's surface, as in the workspace.
            QWidget page;
            page.setAutoFillBackground(true);
            QPalette surface = page.palette();
            surface.setColor(QPalette::Window, ThemeScope::instance().theme().color(ColorRole::surface));
            page.setPalette(surface);
            auto *layout = new QVBoxLayout(&page);
            QWidget *overview = analytics_pages::overview(report);
            layout->addWidget(overview);
            page.resize(1200, 900);
            page.ensurePolished();
            // The page is rendered without being shown on screen. Colours are read from the
            // picture, since what counts is the fill as painted and not the one asked for.
            const QImage shown = page.grab().toImage();
            int boxes = 0;
            for (QFrame *box : overview->findChildren<QFrame *>()) {
                if (!box->objectName().startsWith(QStringLiteral("analyticsSeverity_"))
                    && !box->objectName().startsWith(QStringLiteral("analyticsStatus_")))
                    continue;
                ++boxes;
                auto *count = box->findChild<QLabel *>(QStringLiteral("analyticsCount"));
                ASSERT_TRUE(count) << box->objectName().toStdString();
                // Polishing settles the label's font and palette; before that, the colour read
                // below might not be the one it is drawn with.
                count->ensurePolished();
                // The box's own fill, just inside its top edge, is what the
                // count is read against.
                const QColor fill = shown.pixelColor(box->mapTo(&page, QPoint(box->width() / 2, 3)));
                // The foreground role says which palette entry the label draws its text with, so
                // the colour is right even if that is not the usual text role.
                const QColor text = count->palette().color(count->foregroundRole());
                // A contrast of 4.5 to 1 is the WCAG level AA minimum for text of normal size.
                EXPECT_GE(contrastRatio(text, fill), 4.5)
                    << box->objectName().toStdString() << " palette " << int(palette)
                    << (brightness == Brightness::dark ? " dark " : " light ") << text.name().toStdString() << " on "
                    << fill.name().toStdString();
            }
            // The loop picks boxes by name prefix, so after a renaming it would check nothing; the
            // number guards against that.
            EXPECT_EQ(boxes, 8);
        }
    }
    ThemeScope::instance().setTheme(before);
}

TEST(AnalyticsPagesTest, everyCountBoxShowsItsWholeLabelInRussianAtAnyWidth)
{
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    BookAnalyticsReport report;
    // A five-digit count takes room from the label beside it, which makes this the tightest box.
    report.statusCounts[BookNodeStatus::planned] = 12345;
    for (const int width : {1200, 700, 420, 260}) {
        SCOPED_TRACE(width);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        QWidget *overview = analytics_pages::overview(report);
        layout->addWidget(overview);
        page.resize(width, 900);
        page.show();
        // Lets the pending layout run, so the widths measured below are the final ones.
        QCoreApplication::processEvents();
        int boxes = 0;
        for (QFrame *box : overview->findChildren<QFrame *>()) {
            if (!box->objectName().startsWith(QStringLiteral("analyticsSeverity_"))
                && !box->objectName().startsWith(QStringLiteral("analyticsStatus_")))
                continue;
            ++boxes;
            auto *label = box->findChild<LocalizedText *>();
            ASSERT_TRUE(label);
            // The label keeps its English text as the key, so the full translation can be looked
            // up anew and compared with what is shown. A shortened label would differ from it.
            const QString full = uiText(label->englishText());
            EXPECT_EQ(label->text(), full);
            // The width is that of the text on a single line, so a label that fits only by
            // wrapping fails here.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(full), label->contentsRect().width())
                << full.toStdString();
            // A box may not fit its label by growing past the right edge of the page.
            EXPECT_LE(box->geometry().right(), overview->width()) << full.toStdString();
        }
        EXPECT_EQ(boxes, 8);
    }
}

// Every card's value and label read whole, in English and Russian, at the
// window's smallest size: "3 страницы" under "Примерно страниц A4" was cut
// to "3 страни…" beside its icon.
TEST(AnalyticsPagesTest, everyCardShowsItsWholeValueAndLabelAtTheSmallestWindow)
{
    // The smallest window (800 × 600) less the rail and its divider.
    constexpr int pageWidth = 800 - workspace_geometry::railWidth - workspace_geometry::dividerWidth;
    constexpr int pageHeight = 600;
    // The figures are set by hand and need not agree with each other, because the pages print what
    // the report holds. Three A4 pages give the Russian form named above the test.
    BookAnalyticsReport small;
    small.words = 1234;
    small.characters = 7321;
    small.authorSheets = 0.18;
    small.standardPages = 4.1;
    small.a4Pages = 3;
    small.a5Pages = 4;
    small.readingMinutes = 6;
    small.characterCount = 2;
    small.linkedCharacterCount = 1;
    small.text.averageSentenceWords = 12.4;
    small.text.averageParagraphWords = 48.2;
    small.text.dialogueShare = 0.25;
    small.text.readability = 79.6;
    // Starts as a copy, so a field not raised below, such as the readability, keeps its small
    // value.
    BookAnalyticsReport large = small;
    large.words = 1234567;
    large.characters = 7654321;
    large.authorSheets = 191.36;
    large.standardPages = 4252.4;
    large.a4Pages = 2345;
    large.a5Pages = 4321;
    // 6185 minutes is 103 × 60 + 5, a long figure once written out in hours and minutes.
    large.readingMinutes = 6185;
    large.openComments = 1234;
    large.characterCount = 456;
    large.linkedCharacterCount = 123;
    large.plotThreadCount = 78;
    large.linkedPlotThreadCount = 45;
    large.includedNodes = 9876;
    large.text.longSentences = 12345;
    large.text.longParagraphs = 6789;
    large.text.dialogueShare = 1.234;

    // Under the application's theme, as the program shows them.
    const AppTheme before = ThemeScope::instance().theme();
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    // One guard restores both language and theme however the test ends; the old theme is captured
    // by value.
    const auto restore = qScopeGuard([before] {
        LocalizationScope::instance().setLocalizations(AppLocalizations());
        ThemeScope::instance().setTheme(before);
    });
    const analytics_pages::OpenNode none = [](qint64) {};
    for (const char *language : {"en", "ru"}) {
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(language)));
        for (const BookAnalyticsReport *report : {&small, &large}) {
            SCOPED_TRACE(std::string(language) + (report == &small ? " small" : " large"));
            int cards = 0;
            // The three pages are built together, after the language and the report have been
            // chosen. Each is handed to a unique_ptr when its turn comes, so it is gone before the
            // next one is shown.
            for (QWidget *built : {analytics_pages::overview(*report), analytics_pages::text(*report, none),
                                   analytics_pages::story(*report, none)}) {
                const std::unique_ptr<QWidget> page(built);
                page->resize(pageWidth, pageHeight);
                page->show();
                QCoreApplication::processEvents();
                // A page can be a scroll area or a plain widget. For a scroll area the room for
                // cards is its viewport, which is narrower than the page when a vertical scroll
                // bar takes its share.
                const auto *area = qobject_cast<QScrollArea *>(page.get());
                const QWidget *viewport = area ? area->viewport() : page.get();
                for (QLabel *value : page->findChildren<QLabel *>(QStringLiteral("metricValue"))) {
                    const QWidget *card = value->parentWidget();
                    // The property holds the complete value while the label holds what is drawn,
                    // so comparing the two shows whether anything was cut.
                    const QString full = card->property("value").toString();
                    SCOPED_TRACE(full.toStdString());
                    EXPECT_EQ(value->text(), full);
                    EXPECT_LE(QFontMetricsF(value->font()).horizontalAdvance(full), value->contentsRect().width());
                    EXPECT_TRUE(card->rect().contains(value->geometry()));
                    // Maps the card's right edge into the viewport; a larger x would mean that the
                    // card runs out of sight.
                    EXPECT_LE(card->mapTo(viewport, QPoint(card->width(), 0)).x(), viewport->width());
                    ++cards;
                }
                for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("metricLabel"))) {
                    SCOPED_TRACE(label->text().toStdString());
                    EXPECT_FALSE(label->text().contains(QChar(0x2026)));
                    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000),
                                                                           Qt::TextWordWrap, label->text());
                    EXPECT_LE(needed.height(), label->height());
                    // The height alone is not enough: a single long word cannot wrap, so it would
                    // keep to one line and still stick out at the side.
                    EXPECT_LE(needed.width(), label->width());
                }
            }
            EXPECT_EQ(cards, 8 + 6 + 3);
        }
    }
}

TEST_F(BookAnalyticsWorkspaceTest, theAiTabListsTheBooksSavedReports)
{
    open(db);
    ASSERT_TRUE(settled());
    auto *audience = qobject_cast<AiAudienceWorkspace *>(workspace->page(BookAnalyticsWorkspace::aiTab));
    ASSERT_TRUE(audience);
    // The AI tab loads its saved reports by itself, so the end of the analysis does not mean that
    // this list is ready.
    ASSERT_TRUE(waitUntil([audience] { return !audience->loading(); }));
    EXPECT_FALSE(audience->loadError());
    // The tab is not the one on screen, so isVisible would be false in any case. isVisibleTo asks
    // whether the notice would show if the tab did.
    EXPECT_TRUE(audience->findChild<QWidget *>(QStringLiteral("aiReportsEmpty"))->isVisibleTo(audience));
}

TEST(AnalyticsFormats, integersAndReadingTimesAreTheSameInEnglishAndRussian)
{
    // Digits are grouped in threes from 1000 on. A reading time stays in minutes below 60, and
    // leaves the minutes out when they are zero, as 60 gives "1 h". Otherwise it is split: 135 is
    // 2 × 60 + 15, and 1234567 is 20576 × 60 + 7. There are no days, so the hours keep growing.
    const struct {
        qint64 value;
        const char *integer;
        const char *readingTime;
    } cases[] = {
        {0, "0", "0 min"},           {59, "59", "59 min"},           {60, "60", "1 h"},
        {135, "135", "2 h 15 min"},  {999, "999", "16 h 39 min"},    {1000, "1 000", "16 h 40 min"},
        {1234567, "1 234 567", "20 576 h 7 min"},
    };
    for (const char *language : {"en", "ru"}) {
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(language)));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(c.value));
            EXPECT_EQ(formatGroupedInteger(c.value), QString::fromUtf8(c.integer));
            EXPECT_EQ(formatReadingTime(c.value), QString::fromUtf8(c.readingTime));
        }
    }
    // Back to the default language, which other tests take for granted.
    LocalizationScope::instance().setLocalizations(AppLocalizations());
}

TEST(AnalyticsSettingsDialogTest, positiveIntegersOnlyAreAccepted)
{
    // Spaces around the number, a plus sign and a 0x prefix are accepted, so "0x10" is 16. Zero,
    // negative numbers, fractions, a bare "0x" and empty text are refused. The number with twenty
    // nines is beyond the range of qint64, and it gives no value instead of a wrapped one.
    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"300", 300},         {"  300  ", 300},      {"+7", 7},           {"0x10", 16},
        {"1", 1},             {"0", std::nullopt},   {"-5", std::nullopt}, {"12.5", std::nullopt},
        {"", std::nullopt},   {"abc", std::nullopt}, {"0x", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"-0x10", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AnalyticsSettingsDialog::positiveInt(QString::fromUtf8(c.text)), c.value);
    }
}

TEST_F(BookAnalyticsWorkspaceTest, newSettingsRecalculateAndInvalidOnesKeepTheDialogOpen)
{
    open(db);
    ASSERT_TRUE(settled());
    // Returns with the dialog open instead of blocking until it is closed, so the test can find it
    // as a child of the workspace and work its fields.
    workspace->editSettings();
    auto *dialog = workspace->findChild<AnalyticsSettingsDialog *>();
    ASSERT_TRUE(dialog);
    auto field = [dialog](const char *name) { return dialog->findChild<QLineEdit *>(QString::fromLatin1(name)); };
    // The fields start with the settings in force, here the defaults.
    EXPECT_EQ(field("analyticsReadingSpeed")->text(), QStringLiteral("220"));
    EXPECT_EQ(field("analyticsA4Density")->text(), QStringLiteral("3000"));
    EXPECT_EQ(field("analyticsA5Density")->text(), QStringLiteral("1800"));
    auto *recalculate = dialog->findChild<QPushButton *>(QStringLiteral("analyticsSettingsRecalculate"));
    // One bad field is enough: the other two still hold valid numbers, yet the dialog stays open
    // and offers no settings at all.
    for (const char *invalid : {"0", "-5", "12.5", ""}) {
        SCOPED_TRACE(invalid);
        field("analyticsA5Density")->setText(QString::fromUtf8(invalid));
        recalculate->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->chosenSettings());
    }
    field("analyticsReadingSpeed")->setText(QStringLiteral("250"));
    field("analyticsA4Density")->setText(QStringLiteral("2800"));
    // The spaces are deliberate input: they are trimmed, and the setting read further down is
    // 1500.
    field("analyticsA5Density")->setText(QStringLiteral(" 1500 "));
    // The new analysis waits at the gate until the loading state was seen.
    BackgroundJobGate gate;
    recalculate->click();
    // The dialog closes at the click, while the analysis it asked for is still held at the gate.
    EXPECT_FALSE(dialog->isVisible());
    // Once a job waits at the gate, the recalculation has really begun, and the loading state
    // checked next belongs to it.
    ASSERT_TRUE(waitUntil([&gate] { return gate.waiting() >= 1; }));
    EXPECT_TRUE(workspace->loading());
    // While an analysis runs, the settings button is disabled, so a second change cannot be
    // started from it.
    EXPECT_FALSE(workspace->findChild<IconButton *>(QStringLiteral("analyticsSettings"))->isEnabled());
    gate.open();
    ASSERT_TRUE(settled());
    using T = BookAnalyticsWorkspace;
    EXPECT_EQ(workspace->settings().wordsPerMinute, 250);
    EXPECT_EQ(workspace->settings().a5CharactersPerPage, 1500);
    // This setting was not edited, and it must come through the dialog unchanged.
    EXPECT_EQ(workspace->settings().charactersPerAuthorSheet, 40000);
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Reading time"), "caption"), QStringLiteral("250 words per minute"));
    // Shows that the new density reached the page's caption and not just the stored settings.
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Estimated A4"), "caption"),
              QStringLiteral("2 800 characters per page"));
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Estimated A5"), "caption"),
              QStringLiteral("1 500 characters per page"));
}

TEST_F(BookAnalyticsWorkspaceTest, aFailingAnalysisOffersTryAgain)
{
    ProjectFiles others;
    const QString path = others.pathOf(QStringLiteral("broken"));
    {
        // The inner block closes the file, so its bytes are on disk before the workspace reads it.
        QFile garbage(path);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is not a project");
    }
    // Creating the database object on a file that is no project does not fail here; the error
    // comes up when the analysis reads it, and the workspace has to catch it there.
    open(std::make_shared<ProjectDatabase>(path));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(workspace->error());
    auto *text = workspace->findChild<QLabel *>(QStringLiteral("analyticsError"));
    // The error shown is the one the workspace reports, so both are compared.
    EXPECT_TRUE(text->isVisibleTo(workspace.get()));
    EXPECT_EQ(text->text(), *workspace->error());

    // The file becomes a project; "Try again" shows the tabs.
    ASSERT_TRUE(QFile::remove(path));
    // Made under the same name, so the repository the workspace already holds now finds a real
    // project at its path. Trying again has to read the file anew and not repeat a remembered
    // failure.
    others.create(QStringLiteral("broken"));
    workspace->findChild<QPushButton *>(QStringLiteral("analyticsTryAgain"))->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(workspace->error());
    EXPECT_TRUE(workspace->report());
    EXPECT_TRUE(workspace->findChild<QWidget *>(QStringLiteral("analyticsPages"))->isVisibleTo(workspace.get()));
}

TEST_F(BookAnalyticsWorkspaceTest, theAnalysisOfABookNoLongerShownIsDropped)
{
    ProjectFiles others;
    auto small = others.create(QStringLiteral("small"));
    addNode(*small, QStringLiteral("Only"), BookNodeType::chapter, std::nullopt, QStringLiteral("Just three words."));
    open(db);
    // Counts the ends of loading, so that an analysis which should have been dropped gives itself
    // away by a second signal.
    int settledCount = 0;
    QObject::connect(workspace.get(), &BookAnalyticsWorkspace::loadSettled, [&settledCount] { ++settledCount; });
    // Another book replaces the one being analysed.
    workspace->setInputs({small, [](qint64) {}, std::nullopt, [] {}});
    ASSERT_TRUE(settled());
    // Lets further events run after loading has ended, so that a late result of the first book
    // would have arrived by now and been counted.
    settle();
    EXPECT_EQ(settledCount, 1);
    ASSERT_TRUE(workspace->report());
    // Three words are the small book's; the first book has 223.
    EXPECT_EQ(workspace->report()->words, 3);
}

} // namespace

// Tens of thousands of findings are one list view over the report, not a
// widget per finding: the page holds as many widgets with 20,000 findings as
// with two, and the rows are all there at once.
TEST(AnalyticsPagesTest, aLongListOfFindingsIsOneViewWhateverItsLength)
{
    const analytics_pages::OpenNode none = [](qint64) {};
    const auto widgetsOfPages = [&none](std::size_t count) {
        BookAnalyticsReport report;
        // Findings alternate between story and text, so with an even count each of those two pages
        // gets exactly half.
        for (std::size_t i = 0; i < count; ++i)
            report.findings.push_back({i % 2 ? BookAnalyticsCategory::text : BookAnalyticsCategory::story,
                                       ManuscriptIssueSeverity::warning, QStringLiteral("Finding %1").arg(i),
                                       qint64(i + 1), QStringLiteral("Scene")});
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // The layout hands the pages to the window, which then deletes them with itself.
        for (QWidget *page : {analytics_pages::findings(report.findings, none), analytics_pages::text(report, none),
                              analytics_pages::story(report, none)})
            column->addWidget(page);
        window.resize(1000, 800);
        window.show();
        QCoreApplication::processEvents();
        int rows = 0;
        for (const AnalyticsListView *list : window.findChildren<AnalyticsListView *>())
            rows += list->model()->rowCount();
        // The findings page lists all of them, and the text and story pages half each: with 2
        // findings that is 2 + 1 + 1 = 4 rows, with 20,000 it is 40,000.
        EXPECT_EQ(rows, int(2 * count));
        // Counted after the window was shown and its events ran, so widgets created during layout
        // are included.
        return window.findChildren<QWidget *>().size();
    };
    const qsizetype few = widgetsOfPages(2);
    EXPECT_EQ(widgetsOfPages(20'000), few);
}

TEST_F(BookAnalyticsWorkspaceTest, aNewThemeRebuildsOnlyTheShownTabAndTheOthersWhenChosen)
{
    const AppTheme before = ThemeScope::instance().theme();
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::classic, Brightness::light));
    open(db);
    ASSERT_TRUE(settled());
    // Reads the property through the stacked widget on purpose. `workspace->page()` would finish
    // the page it is asked for, and with that destroy the very state being checked.
    const auto pending = [this](int tab) {
        return workspace->findChild<QStackedWidget *>(QStringLiteral("analyticsPages"))
            ->widget(tab)
            ->property("pendingPage")
            .toBool();
    };
    using T = BookAnalyticsWorkspace;
    // The first build has to be over, or a page still waiting after the theme change could be left
    // from that build.
    ASSERT_TRUE(waitUntil([&] { return !pending(T::textTab) && !pending(T::checksTab); }));

    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::classic, Brightness::dark));
    // The shown page is finished over its turns; the others stay waiting.
    EXPECT_TRUE(waitUntil([&] { return !pending(T::overviewTab); }));
    // Parts come one per turn: turns enough for the other pages to start, had
    // they been queued.
    settle();
    for (const int tab : {T::textTab, T::structureTab, T::storyTab, T::checksTab})
        EXPECT_TRUE(pending(tab)) << tab;

    workspace->selectTab(T::checksTab);
    // No turn of the event loop lies between choosing the tab and this check, so selectTab itself
    // has to finish the page.
    EXPECT_FALSE(pending(T::checksTab));
    EXPECT_TRUE(workspace->page(T::checksTab)->findChild<AnalyticsListView *>(QStringLiteral("analyticsFindingList")));
    ThemeScope::instance().setTheme(before);
}

namespace {

// The texts of a layout's widgets in layout order, the frequency rows' counts
// and the section breaks: what the reader sees, top to bottom.
void readLayout(const QLayout *layout, QStringList &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // A layout item is a widget, a nested layout or a spacer, and each kind has its branch. A
        // label gives its text; a label without text, like other widgets, gives its object name if
        // it has one.
        if (const QWidget *widget = item->widget()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
                seen << label->text();
            else if (!widget->objectName().isEmpty())
                seen << widget->objectName();
            // The widget is noted before its contents, so a panel's name stands ahead of its rows
            // and two pages can be compared by position.
            if (widget->layout())
                readLayout(widget->layout(), seen);
        } else if (item->layout()) {
            readLayout(item->layout(), seen);
        } else if (item->spacerItem()) {
            // Any spacer is recorded this way, whether it stretches or has a fixed size.
            seen << QStringLiteral("<stretch>");
        }
    }
}

// What a scroll area shows lies in its inner widget, so that is read in its place. The page's own
// name is not recorded, and a page without a layout gives an empty list.
QStringList readPage(QWidget *page)
{
    QStringList seen;
    if (auto *area = qobject_cast<QScrollArea *>(page))
        page = area->widget();
    if (page->layout())
        readLayout(page->layout(), seen);
    return seen;
}

// A report as long as the benchmarks' book makes it: full frequency lists,
// thousands of sections and tens of thousands of findings in every category;
// the frequency lists are `scale` times as long as the book's.
BookAnalyticsReport longReport(std::size_t findings, qint64 sections = 5000, int scale = 1)
{
    BookAnalyticsReport report;
    // The counts fall by one from entry to entry, so no two words share a number and a test can
    // find a row by it. Scaling raises the starting count too, which keeps the numbers positive:
    // at scale 4 there are 60 words, counted from 400 down to 341.
    for (int i = 0; i < 15 * scale; ++i)
        report.text.frequentWords.push_back({QStringLiteral("word%1").arg(i), 100 * scale - i, 0.01});
    for (int i = 0; i < 12 * scale; ++i)
        report.text.repeatedPhrases.push_back({QStringLiteral("two words %1").arg(i), 50 * scale - i, 0.001});
    for (int i = 0; i < 9 * scale; ++i)
        report.text.fillerWords.push_back({QStringLiteral("just%1").arg(i), 30 * scale - i, 0.002});
    for (qint64 i = 0; i < sections; ++i)
        report.sections.push_back({i + 1, QStringLiteral("Scene %1").arg(i), BookNodeType::scene, 100, 600, 1, i % 3, 2});
    constexpr BookAnalyticsCategory categories[] = {BookAnalyticsCategory::text, BookAnalyticsCategory::story,
                                                    BookAnalyticsCategory::structure};
    // The categories take turns, so 300 findings are 100 of each. Node ids run from 1 to 5000 and
    // start over, matching the default number of sections.
    for (std::size_t i = 0; i < findings; ++i)
        report.findings.push_back({categories[i % 3], ManuscriptIssueSeverity::warning,
                                   QStringLiteral("Finding %1").arg(i), qint64(i % 5000 + 1), QStringLiteral("Scene")});
    return report;
}

using analytics_pages::Page;

// Returns a page without a parent, which the caller must own. The findings case leaves the switch
// for the last return, which takes the list of findings and not the whole report.
QWidget *builtAtOnce(Page page, const BookAnalyticsReport &report)
{
    const analytics_pages::OpenNode none = [](qint64) {};
    switch (page) {
    case Page::overview: return analytics_pages::overview(report);
    case Page::text: return analytics_pages::text(report, none);
    case Page::structure: return analytics_pages::structure(report, none);
    case Page::story: return analytics_pages::story(report, none);
    case Page::findings: break;
    }
    return analytics_pages::findings(report.findings, none);
}

// The tests that build pages in parts go through this list, so a new page has to be added here,
// and in builtAtOnce, to be covered.
constexpr Page allPages[] = {Page::overview, Page::text, Page::structure, Page::story, Page::findings};

} // namespace

// A page built a part per turn, shown while it grows, ends as the page built
// at once: every row, in the same order, above the closing stretch; and the
// long pages do come in several parts.
TEST(AnalyticsPagesTest, aPageBuiltPartByPartEndsAsThePageBuiltAtOnce)
{
    // The report is shared because the parts run after pageParts has returned and still read from
    // it.
    const auto report = std::make_shared<const BookAnalyticsReport>(longReport(300));
    const analytics_pages::OpenNode none = [](qint64) {};
    for (const Page page : allPages) {
        SCOPED_TRACE(int(page));
        QStackedWidget window;
        window.resize(1100, 800);
        window.show();
        analytics_pages::PageParts built = analytics_pages::pageParts(page, report, none);
        // Added to the shown window before its parts run, so the page grows on screen as it does
        // in the workspace.
        window.addWidget(built.page);
        window.setCurrentWidget(built.page);
        // The structure and findings pages are not held to this, as they may come in a single
        // part.
        if (page == Page::overview || page == Page::text || page == Page::story) {
            EXPECT_GT(built.parts.size(), 1u);
        }
        for (const std::function<void()> &part : built.parts) {
            part();
            // One round of events after each part stands for the turn that the workspace would
            // take between two parts.
            QCoreApplication::processEvents();
        }
        const std::unique_ptr<QWidget> atOnce(builtAtOnce(page, *report));
        const QStringList seen = readPage(built.page);
        EXPECT_EQ(seen, readPage(atOnce.get()));
        // Two empty lists would be equal too, so the comparison above needs this check to mean
        // anything.
        ASSERT_FALSE(seen.isEmpty());
        if (qobject_cast<QScrollArea *>(built.page)) {
            EXPECT_EQ(seen.last(), QStringLiteral("<stretch>"));
        }
    }
    // The text page holds every frequency row, in the list's order.
    QStackedWidget window;
    // Here the parts run back to back, without events between them; the finished page must not
    // depend on the pauses.
    analytics_pages::PageParts text = analytics_pages::pageParts(Page::text, report, none);
    window.addWidget(text.page);
    for (const std::function<void()> &part : text.parts)
        part();
    const QStringList seen = readPage(text.page);
    qsizetype last = -1;
    for (const BookTextFrequency &entry : report->text.frequentWords) {
        // The search starts behind the previous row, so a count is found only if the rows keep the
        // list's order. A missing row gives -1, which is not above `last` and fails the assertion.
        const qsizetype at = seen.indexOf(QString::number(entry.count), last + 1);
        ASSERT_GT(at, last) << entry.text.toStdString();
        last = at;
    }
    // 15 words, 12 phrases and 9 fillers make 36 rows.
    EXPECT_EQ(text.page->findChildren<QWidget *>(QStringLiteral("analyticsFrequencyRow")).size(),
              qsizetype(report->text.frequentWords.size() + report->text.repeatedPhrases.size() +
                        report->text.fillerWords.size()));
    int rows = 0;
    for (const AnalyticsListView *list : text.page->findChildren<AnalyticsListView *>())
        rows += list->model()->rowCount();
    // A third of the 300 findings are about the text, and the page must list those and no others.
    EXPECT_EQ(rows, 100);
}

// No part of a page grows with the report, so no turn of the event loop that
// builds one keeps the interface thread long: whatever the number of
// findings, sections and frequency rows, a part adds at most the widgets of
// the heaviest part of a short report (a row of cards, a panel with its first
// few rows, one list view), and a list view lays out only the rows it shows.
// The time a part takes is the benchmark's figure (analytics_workspace_bench).
TEST(AnalyticsPagesTest, noPartOfALongReportKeepsTheInterfaceThreadLong)
{
    const analytics_pages::OpenNode none = [](qint64) {};
    // The widgets each part of each page adds, with its layout and painting.
    const auto widgetsPerPart = [&none](const std::shared_ptr<const BookAnalyticsReport> &report) {
        std::vector<qsizetype> added;
        QStackedWidget window;
        window.resize(1280, 760);
        window.show();
        QCoreApplication::processEvents();
        for (const Page page : allPages) {
            analytics_pages::PageParts built = analytics_pages::pageParts(page, report, none);
            window.addWidget(built.page);
            window.setCurrentWidget(built.page);
            // Whatever the bare page creates when first shown happens here, before counting, so it
            // is not charged to the first part.
            QCoreApplication::processEvents();
            for (const std::function<void()> &part : built.parts) {
                const qsizetype before = built.page->findChildren<QWidget *>().size();
                part();
                // Widgets that come into being during layout or painting belong to the part that
                // caused them, so events run before the second count.
                QCoreApplication::processEvents();
                added.push_back(built.page->findChildren<QWidget *>().size() - before);
            }
            // With uniform sizes the view takes the height of one row for the rest. Otherwise it
            // would ask for the size of each of tens of thousands of rows when laying out.
            for (const AnalyticsListView *list : built.page->findChildren<AnalyticsListView *>())
                EXPECT_TRUE(list->uniformItemSizes()) << list->objectName().toStdString();
        }
        return added;
    };
    const std::vector<qsizetype> shortParts =
        widgetsPerPart(std::make_shared<const BookAnalyticsReport>(longReport(30, 10, 1)));
    // At scale 4 there are 60 + 48 + 36 = 144 frequency rows against 36 in the short report, so
    // more parts are needed for them.
    const std::vector<qsizetype> longParts =
        widgetsPerPart(std::make_shared<const BookAnalyticsReport>(longReport(80'000, 5000, 4)));
    // The maximum taken below is dereferenced, which needs at least one element.
    ASSERT_FALSE(shortParts.empty());
    // The long report has more parts (its frequency rows), none heavier.
    EXPECT_GT(longParts.size(), shortParts.size());
    // Parts cannot be compared one to one, because the long report has more of them. Each is
    // therefore held against the heaviest part of the short report.
    const qsizetype heaviest = *std::max_element(shortParts.begin(), shortParts.end());
    for (std::size_t part = 0; part < longParts.size(); ++part)
        EXPECT_LE(longParts[part], heaviest) << "part " << part;
}

// The shown page is there as soon as the report is, and grows over later
// turns; asking for a page finishes it at once.
TEST_F(BookAnalyticsWorkspaceTest, theShownPageGrowsOverLaterTurnsAndEveryPageIsFinished)
{
    QStringList repeated;
    for (const char *word : {"harbour", "lantern", "keeper", "shutter", "morning", "ledger", "anchor", "gravel",
                             "orchard", "window", "kettle", "compass"})
        repeated << QString::fromLatin1(word);
    // The same sentence of twelve words three times over gives words and phrases that repeat,
    // enough to fill the frequency lists of the text page.
    addNode(*db, QStringLiteral("Repeats"), BookNodeType::scene, chapterId,
            (repeated.join(u' ') + QStringLiteral(". ")).repeated(3));
    const BookAnalyticsReport expected = BookAnalyticsService::analyze(*db);
    // Checks the premise: with just a few frequent words the page could be complete too soon to be
    // seen growing.
    ASSERT_GT(expected.text.frequentWords.size(), 5u);

    // The analysis waits at the gate until the test listens for its end.
    BackgroundJobGate gate;
    open(db);
    using T = BookAnalyticsWorkspace;
    workspace->selectTab(T::textTab);
    // Taken straight from the stacked widget, because asking the workspace for the page would
    // finish it.
    auto *pages = workspace->findChild<QStackedWidget *>(QStringLiteral("analyticsPages"));
    // What the screen holds as the report arrives, before any later turn of
    // the event loop, and what asking for the shown page then makes of it.
    struct
    {
        // The starting values are ones that the checks below reject, so the test cannot pass if
        // the signal does not arrive.
        int index = -1;
        bool pending = false;
        bool allBuilt = true;
        bool firstPart = false;
        bool finishedAtOnce = false;
        qsizetype frequentWords = 0;
        qsizetype repeatedPhrases = 0;
    } arrival;
    // Connected within one thread, so this runs inside the signal itself, before the event loop
    // can build another part.
    QObject::connect(workspace.get(), &BookAnalyticsWorkspace::loadSettled, workspace.get(), [&] {
        QWidget *shown = pages->currentWidget();
        arrival.index = pages->currentIndex();
        // These three readings have to come before the call to `page()` below, which completes the
        // page and would change their answers.
        arrival.pending = shown->property("pendingPage").toBool();
        arrival.allBuilt = workspace->pagesBuilt();
        arrival.firstPart = shown->findChild<QWidget *>(analytics_pages::metricCardName(QStringLiteral("Average sentence")));
        // Asking for the page has to complete it in place: the widget stays the one on screen and
        // is not replaced by a new one.
        const bool same = workspace->page(T::textTab) == shown;
        arrival.finishedAtOnce = same && !shown->property("pendingPage").toBool();
        // Counts inside one panel, since the panels on this page use the same object name for
        // their rows.
        const auto rowsOf = [shown](const char *panel) {
            return shown->findChild<QWidget *>(QString::fromLatin1(panel))
                ->findChildren<QWidget *>(QStringLiteral("analyticsFrequencyRow"))
                .size();
        };
        arrival.frequentWords = rowsOf("analyticsFrequentWords");
        arrival.repeatedPhrases = rowsOf("analyticsRepeatedPhrases");
    });
    gate.open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(arrival.index, int(T::textTab));
    EXPECT_TRUE(arrival.pending);
    EXPECT_FALSE(arrival.allBuilt);
    EXPECT_TRUE(arrival.firstPart);

    EXPECT_TRUE(arrival.finishedAtOnce);
    EXPECT_EQ(arrival.frequentWords, qsizetype(expected.text.frequentWords.size()));
    EXPECT_EQ(arrival.repeatedPhrases, qsizetype(expected.text.repeatedPhrases.size()));

    // The remaining pages are built on later turns without being asked for.
    ASSERT_TRUE(waitUntil([this] { return workspace->pagesBuilt(); }));
    EXPECT_EQ(metric(T::overviewTab, QStringLiteral("Open comments")), QStringLiteral("2"));
    EXPECT_TRUE(workspace->findChild<QLabel *>(QStringLiteral("analyticsCountsLine")));
    // The chapter, its first scene and the scene added by this test.
    EXPECT_EQ(list(T::structureTab, "analyticsSectionList")->model()->rowCount(), 3);
}
