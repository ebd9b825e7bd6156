/*
 * Tests the welcome slides from three sides: which slides a library still has to show, how the
 * screen answers keys, clicks, sizes and languages, and how the revision artwork is placed. The
 * service tests write raw text under the seen key of a real library database and compare the
 * identifiers that come back. The screen tests build a live screen through one fixture, which
 * counts completions and records chosen actions instead of creating anything. Layout is checked
 * only after events are processed, because Qt delivers resizes and relayouts through the event
 * loop.
 */
#include "../workspace/workspace_window_fixture.h"

#include "data/library/library_database.h"
#include "features/onboarding/welcome_onboarding_artwork.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "support/theme_for_test.h"

#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// Keeps the order of the slides, so a comparison with it also checks the order in which they are
// shown.
QStringList idsOf(const std::vector<WelcomeOnboardingSlide> &slides)
{
    QStringList ids;
    for (const auto &slide : slides)
        ids << slide.id;
    return ids;
}

// In the order of the slides themselves; a pending list is expected to be this one with the seen
// entries taken out and nothing moved.
const QStringList allIds{QStringLiteral("local-files-v3"), QStringLiteral("privacy-v1"),
                         QStringLiteral("just-write-v1"), QStringLiteral("revisions-v1")};

} // namespace

// Text that is no JSON array counts as nothing seen, and entries that are no strings are passed
// over. An identifier matches only as a whole: a stored "local-files-v2" leaves "local-files-v3"
// pending, so giving a slide a new suffix shows it again to those who saw the old one.
TEST(WelcomeOnboardingService, PendingSlidesFollowTheStoredSeenSet)
{
    LibraryFolder folder;
    const struct {
        const char *name;
        std::optional<QString> stored;
        QStringList pending;
    } cases[] = {
        {"fresh library", std::nullopt, allIds},
        {"older identifier", QStringLiteral("[\"local-files-v2\",\"privacy-v1\"]"),
         {QStringLiteral("local-files-v3"), QStringLiteral("just-write-v1"), QStringLiteral("revisions-v1")}},
        {"object", QStringLiteral("{\"a\":1}"), allIds},
        {"number", QStringLiteral("7"), allIds},
        {"empty", QStringLiteral(""), allIds},
        {"not JSON", QStringLiteral("just-write-v1"), allIds},
        {"numbers among strings", QStringLiteral("[1,\"privacy-v1\",2.5]"),
         {QStringLiteral("local-files-v3"), QStringLiteral("just-write-v1"), QStringLiteral("revisions-v1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryDatabase library(folder.libraryPath());
        // Written in every round because all rows open the same library file, where the text of
        // the row before would otherwise still be stored.
        library.setPreference(WelcomeOnboardingService::seenIdsKey, c.stored.value_or(QStringLiteral("")));
        WelcomeOnboardingService service(library);
        EXPECT_EQ(idsOf(service.pendingSlides()), c.pending);
    }
}

// The stored list holds one outdated identifier, the number 3 and one current identifier. Marking
// the three pending slides leaves five strings: the number is dropped, while "local-files-v2" is
// kept although no slide carries it any more.
TEST(WelcomeOnboardingService, MarkSeenStoresTheSortedUnionOfStringsOnly)
{
    LibraryFolder folder;
    LibraryDatabase library(folder.libraryPath());
    library.setPreference(WelcomeOnboardingService::seenIdsKey, QStringLiteral("[\"local-files-v2\",3,\"privacy-v1\"]"));
    WelcomeOnboardingService service(library);
    service.markSeen(idsOf(service.pendingSlides()));
    // Compared as text, so the ascending order and the compact form without spaces are both part
    // of what is expected.
    EXPECT_EQ(library.getPreference(WelcomeOnboardingService::seenIdsKey),
              QStringLiteral("[\"just-write-v1\",\"local-files-v2\",\"local-files-v3\",\"privacy-v1\",\"revisions-v1\"]"));
    EXPECT_TRUE(service.pendingSlides().empty());
}

// The callbacks given to a screen hold this fixture's address, so a screen must not outlive its
// test. The counters are not reset between screens: a test that makes two goes on counting from
// the first.
class WelcomeScreenTest : public ::testing::Test
{
protected:
    // The page is set before the screen is shown, and the screen resized
    // after it, as a screen built in the background and shown later is.
    std::unique_ptr<WelcomeOnboardingScreen> makeScreen(bool withActions, int page = 0, QSize size = {1000, 700})
    {
        WelcomeOnboardingScreenInputs inputs;
        inputs.slides = welcomeOnboardingSlides();
        // Nothing is awaited in here, so the task runs to its end inside the call and the count is
        // already up when the caller goes on.
        inputs.onComplete = [this]() -> QCoro::Task<> {
            ++completions;
            co_return;
        };
        // Left unset otherwise, which is how a screen is told to offer no create buttons on its
        // last page.
        if (withActions) {
            inputs.onAction = [this](WelcomeOnboardingAction action) -> QCoro::Task<> {
                actions.push_back(action);
                co_return;
            };
        }
        inputs.skipLabel = QStringLiteral("Skip");
        inputs.finishLabel = QStringLiteral("Start writing");
        auto screen = std::make_unique<WelcomeOnboardingScreen>(std::move(inputs));
        screen->setCurrentPage(page);
        screen->show();
        // Lets the screen be laid out at its first size, so that the resize below reaches a screen
        // already shown.
        QApplication::processEvents();
        screen->resize(size);
        QApplication::processEvents();
        return screen;
    }

    int completions = 0;
    std::vector<WelcomeOnboardingAction> actions;
};

// Left on the first page stays there. Right and Return each go one page on, 0 to 1 to 2, and Left
// goes back to 1. On the last page Return means "create a book" instead.
TEST_F(WelcomeScreenTest, KeysMoveBetweenPagesAndReturnOnTheLastPageCreatesABookOnce)
{
    auto screen = makeScreen(true);
    QTest::keyClick(screen.get(), Qt::Key_Left);
    EXPECT_EQ(screen->currentPage(), 0);
    QTest::keyClick(screen.get(), Qt::Key_Right);
    QTest::keyClick(screen.get(), Qt::Key_Return);
    EXPECT_EQ(screen->currentPage(), 2);
    QTest::keyClick(screen.get(), Qt::Key_Left);
    EXPECT_EQ(screen->currentPage(), 1);

    screen->setCurrentPage(3);
    QTest::keyClick(screen.get(), Qt::Key_Return);
    auto *create = screen->findChild<LocalizedButton *>(QStringLiteral("WelcomeCreateBook"));
    ASSERT_TRUE(create);
    // The first Return has started the action, and the button stays disabled even though the
    // action's task is already done.
    EXPECT_FALSE(create->isEnabled());
    // Three more attempts after the choice: the key again, another action, and finishing. None may
    // get through, so the list below holds one action and the completions stay at zero.
    QTest::keyClick(screen.get(), Qt::Key_Return);
    screen->selectAction(WelcomeOnboardingAction::createArticleCollection);
    screen->finish();
    QApplication::processEvents();
    EXPECT_EQ(actions, std::vector<WelcomeOnboardingAction>{WelcomeOnboardingAction::createBook});
    EXPECT_EQ(completions, 0);
}

TEST_F(WelcomeScreenTest, WithoutAnActionTheLastPageFinishesAndSkipFinishesFromAnyPage)
{
    auto screen = makeScreen(false);
    screen->setCurrentPage(3);
    // The button is still there without an action, only hidden, so it has to be tested for
    // visibility and not for absence.
    EXPECT_FALSE(screen->findChild<LocalizedButton *>(QStringLiteral("WelcomeCreateBook"))->isVisible());
    auto *next = screen->findChild<LocalizedButton *>(QStringLiteral("WelcomeNext"));
    EXPECT_EQ(next->englishText(), QStringLiteral("Start writing"));
    QTest::keyClick(screen.get(), Qt::Key_Return);
    EXPECT_EQ(completions, 1);

    auto other = makeScreen(true);
    // Two clicks on Skip must complete only once: the first screen brought the count to 1, and
    // this one may add just 1 more, giving 2.
    QTest::mouseClick(other->findChild<LocalizedButton *>(QStringLiteral("WelcomeSkip")), Qt::LeftButton);
    QTest::mouseClick(other->findChild<LocalizedButton *>(QStringLiteral("WelcomeSkip")), Qt::LeftButton);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(actions.empty());
}

TEST_F(WelcomeScreenTest, TheCreateButtonsStackBelowANavigationBarNarrowerThan900)
{
    auto screen = makeScreen(true);
    screen->setCurrentPage(3);
    auto *bar = screen->findChild<QWidget *>(QStringLiteral("WelcomeNavigation"));
    auto *book = screen->findChild<LocalizedButton *>(QStringLiteral("WelcomeCreateBook"));
    auto *collection = screen->findChild<LocalizedButton *>(QStringLiteral("WelcomeCreateArticleCollection"));
    // One pixel on each side of the limit: 899 stacks the buttons, 900 sets them side by side.
    for (int width : {899, 900}) {
        SCOPED_TRACE(width);
        // The bar spans the screen.
        screen->resize(width, 700);
        QApplication::processEvents();
        // The branches below are chosen by this width, so they mean something only if the bar
        // really has it; hence an assertion that ends the test.
        ASSERT_EQ(bar->width(), width);
        if (width < 900) {
            EXPECT_TRUE(screen->createButtonsStacked());
            EXPECT_EQ(book->height(), 48);
            EXPECT_LT(book->y(), collection->y()); // "Create a book" first
            // The height of the upper button, 48, and a gap of 8 put the lower one 56 pixels
            // further down.
            EXPECT_EQ(collection->y() - book->y(), 48 + 8);
            EXPECT_GT(book->width(), width / 2);
        } else {
            EXPECT_FALSE(screen->createButtonsStacked());
            EXPECT_EQ(book->y(), collection->y());
            EXPECT_LT(collection->x(), book->x()); // "Create a book" at the right end
            // The outlined button beside the filled one, in each look.
            ThemeForTest theme;
            // A theme may bring its own borders and paddings, so equal heights in one look do not
            // prove them in the other. Both are compared after the new style has been applied.
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                theme.set(AppThemePalette::forest, brightness);
                QApplication::processEvents();
                EXPECT_EQ(book->height(), collection->height());
                EXPECT_EQ(book->y(), collection->y());
            }
        }
    }
}

// The slides differ in the length of their texts, and the last one has the create buttons, stacked
// at the two narrower sizes. Neither may shift the artwork or title when the reader turns the
// page.
TEST_F(WelcomeScreenTest, TheArtworkAndTitleStandAtTheSamePlaceOnEverySlide)
{
    auto screen = makeScreen(true);
    for (const QSize size : {QSize(1200, 800), QSize(860, 700), QSize(700, 560)}) {
        SCOPED_TRACE(size.width());
        screen->resize(size);
        QApplication::processEvents();
        std::vector<QPoint> titles;
        std::vector<QPoint> artworks;
        for (std::size_t page = 0; page < 4; ++page) {
            screen->setCurrentPage(int(page));
            QApplication::processEvents();
            // The shown slide's own title and artwork, in the screen's coordinates.
            auto *slide = screen->findChild<QWidget *>(QStringLiteral("WelcomeSlide_") + welcomeOnboardingSlides()[page].id);
            ASSERT_NE(slide, nullptr);
            auto *title = slide->findChild<QWidget *>(QStringLiteral("WelcomeSlideTitle"));
            auto *artwork = slide->findChild<QWidget *>(QStringLiteral("WelcomeOnboardingArtwork"));
            // Each slide is a widget of its own, so positions inside it could agree while the
            // slides themselves stood apart.
            titles.push_back(title->mapTo(screen.get(), QPoint(0, 0)));
            artworks.push_back(artwork->mapTo(screen.get(), QPoint(0, 0)));
        }
        // Page 0 is the measure for the other three.
        for (std::size_t page = 1; page < 4; ++page) {
            EXPECT_EQ(titles[page], titles[0]) << "page " << page;
            EXPECT_EQ(artworks[page], artworks[0]) << "page " << page;
        }
    }
}

namespace {

// The shown slide scrolls nowhere, and its title and body are as high as
// their wrapped text and lie wholly inside the slide's visible area.
void expectSlideShowsAllItsText(WelcomeOnboardingScreen &screen, int page)
{
    auto *slide = screen.findChild<QScrollArea *>(QStringLiteral("WelcomeSlide_")
                                                  + welcomeOnboardingSlides()[std::size_t(page)].id);
    // A failed assertion leaves only this helper, not the calling test, which goes on to its next
    // page.
    ASSERT_NE(slide, nullptr);
    EXPECT_FALSE(slide->verticalScrollBar()->isVisible());
    EXPECT_EQ(slide->verticalScrollBar()->value(), 0);
    // A slide left or right of the screen would have another x, so zero shows that this one is in
    // view.
    EXPECT_EQ(slide->mapTo(&screen, QPoint(0, 0)).x(), 0);
    const QRect visible = slide->viewport()->rect();
    const QList<QLabel *> labels = slide->findChildren<QLabel *>();
    // Asserted because the loop checks whatever labels it finds: with none it would pass without
    // checking anything.
    ASSERT_EQ(labels.size(), 2); // the title and the body
    for (const QLabel *label : labels) {
        SCOPED_TRACE(label->objectName().toStdString());
        ASSERT_TRUE(label->isVisible());
        ASSERT_TRUE(label->wordWrap());
        // Measured apart from the label, whose own answer never falls below
        // the height it was given.
        const QRect room = label->contentsRect();
        // The width is the label's own and the height practically unlimited, so the answer is the
        // height the text needs when wrapped. A word too long to break makes the result wider than
        // the room, which the width check catches.
        const QRect wrapped = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                int(Qt::TextWordWrap | label->alignment()),
                                                                label->text());
        EXPECT_LE(wrapped.height(), room.height());
        EXPECT_LE(wrapped.width(), room.width());
        // Taken relative to the viewport, the part of the scroll area that can be seen, so a label
        // cut off at its edge fails.
        const QRect placed(label->mapTo(slide->viewport(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(visible.contains(placed))
            << placed.top() << ".." << placed.bottom() << " in " << visible.top() << ".." << visible.bottom();
    }
}

} // namespace

TEST_F(WelcomeScreenTest, EverySlideShowsAllItsTextInBothLanguagesWithoutScrolling)
{
    // The Russian texts run about a third longer than the English ones.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    for (const char *language : {"en", "ru"}) {
        // This setting is shared by the whole process, so it is made before the screen is built;
        // the guard above brings English back however the test ends.
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(language)));
        for (const QSize size : {QSize(860, 700), QSize(1200, 800)}) {
            // Opened on each page, and paged through once shown.
            for (int page = 0; page < 4; ++page) {
                SCOPED_TRACE(testing::Message() << language << " " << size.width() << "x" << size.height()
                                                << " opened on page " << page);
                // A new screen for each page, since the page must be set before the first showing
                // to test that path.
                auto screen = makeScreen(true, page, size);
                expectSlideShowsAllItsText(*screen, page);
            }
            auto screen = makeScreen(true);
            screen->resize(size);
            for (int page = 0; page < 4; ++page) {
                SCOPED_TRACE(testing::Message() << language << " " << size.width() << "x" << size.height()
                                                << " paged to page " << page);
                // The first round also carries the resize above, whose layout is settled by the
                // events processed next.
                screen->setCurrentPage(page);
                QApplication::processEvents();
                expectSlideShowsAllItsText(*screen, page);
            }
        }
    }

    // A screen shown in English measures its slides again for Russian.
    LocalizationScope::instance().setLocalizations(AppLocalizations());
    auto screen = makeScreen(true, 0, QSize(860, 700));
    // The screen is kept, not rebuilt, so it must notice the change itself; its slides were laid
    // out for the shorter texts.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    QApplication::processEvents();
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(testing::Message() << "switched to Russian, page " << page);
        screen->setCurrentPage(page);
        QApplication::processEvents();
        expectSlideShowsAllItsText(*screen, page);
    }
}

// Only the geometry is checked. As the newer page lies further right and lower, the pair reaches
// from the older page's left edge to the newer one's right edge, and the mean of those two is
// compared with the middle of the canvas, within one unit.
TEST(WelcomeOnboardingArtwork, TheRevisionPagesOverlapTheNewerInFrontAtTheRight)
{
    const auto [older, newer] = WelcomeOnboardingArtwork::revisionPages();
    EXPECT_TRUE(older.intersects(newer));
    EXPECT_GT(newer.left(), older.left());
    EXPECT_GT(newer.top(), older.top());
    EXPECT_LE(newer.right(), WelcomeOnboardingArtwork::canvasWidth);
    // Together they stand in the middle of the canvas.
    EXPECT_NEAR((older.left() + newer.right()) / 2, WelcomeOnboardingArtwork::canvasWidth / 2.0, 1.0);
}
