// The canvas driven by the pointer and the keys, asserted on what the
// project file holds afterwards.
#include "features/idea_map/idea_map_minimap.h"
#include "features/idea_map/idea_map_reference.h"
#include "features/idea_map/idea_map_thumbnail_loader.h"
#include "idea_map_canvas_harness.h"
#include "jobs/background_job_gate.h"
#include "support/event_wait.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/Database.h>

#include <chrono>

using namespace zembra;
using namespace zembra::testing;

TEST_F(IdeaMapCanvasTest, ADragMovesTheCardByThePointerOverTheScale)
{
    const qint64 card = note(QStringLiteral("Harbour"), 100, 100);
    show(0.5);
    // Shown at (50, 50) to (166, 116); grab it in the middle.
    drag(QPointF(100, 90), QPointF(110, 90));
    EXPECT_EQ(stored(card).x, 120);
    EXPECT_EQ(stored(card).y, 100);

    // A scale far below the zoom range divides by 0.01, not by itself.
    board->changeView([](IdeaMapViewState &view) { view.setTransform({}, 0.005); });
    board->gestures().startCardDrag(card);
    board->gestures().dragCard(QPointF(1, 1));
    board->gestures().endCardDrag();
    EXPECT_EQ(stored(card).x, 220);
    EXPECT_EQ(stored(card).y, 200);
}

TEST_F(IdeaMapCanvasTest, DraggingOneOfSeveralSelectedCardsMovesThemAllEachClampedByItself)
{
    const qint64 a = note(QStringLiteral("A"), 10, 300);
    const qint64 b = note(QStringLiteral("B"), 400, 300);
    const qint64 c = note(QStringLiteral("C"), 800, 20);
    const qint64 untouched = note(QStringLiteral("D"), 800, 500);
    show();
    click(at(100, 350));
    click(at(500, 350), Qt::ShiftModifier);
    click(at(900, 60), Qt::ControlModifier);
    drag(at(500, 350), at(500, 350) + QPointF(-40, -40));
    EXPECT_EQ(stored(a).x, 0);
    EXPECT_EQ(stored(a).y, 260);
    EXPECT_EQ(stored(b).x, 360);
    EXPECT_EQ(stored(c).y, 0);
    EXPECT_EQ(stored(untouched).x, 800);
    // An unselected card dragged on its own moves alone.
    drag(at(900, 560), at(900, 560) + QPointF(20, 0));
    EXPECT_EQ(stored(untouched).x, 820);
    EXPECT_EQ(stored(b).x, 360);
    EXPECT_EQ(board->selection().selectedCardIds, std::vector<qint64>{untouched});
}

TEST_F(IdeaMapCanvasTest, AGroupDragCarriesTheCardsWhoseCentresLieInIt)
{
    const qint64 group = db->createIdeaMapGroup(boardId, QStringLiteral("Act one"), 100, 100);
    const qint64 inside = note(QStringLiteral("Inside"), 200, 200);
    // Its centre is one pixel right of the frame (100 + 620).
    const qint64 outside = note(QStringLiteral("Outside"), 721 - 116, 300);
    show();
    drag(at(400, 120), at(400, 120) + QPointF(50, 30));
    EXPECT_EQ(storedGroup(group).x, 150);
    EXPECT_EQ(storedGroup(group).y, 130);
    EXPECT_EQ(stored(inside).x, 250);
    EXPECT_EQ(stored(inside).y, 230);
    EXPECT_EQ(stored(outside).x, 605);
    // What the canvas shows is what is stored.
    EXPECT_EQ(QPointF(board->document().card(inside)->x, board->document().card(inside)->y),
              QPointF(stored(inside).x, stored(inside).y));
    EXPECT_EQ(QPointF(board->document().group(group)->x, board->document().group(group)->y),
              QPointF(storedGroup(group).x, storedGroup(group).y));
}

TEST_F(IdeaMapCanvasTest, ResizesStopAtTheirLimits)
{
    const qint64 card = note(QStringLiteral("Card"), 100, 100);
    const qint64 group = db->createIdeaMapGroup(boardId, QStringLiteral("Frame"), 1000, 100);
    show();
    struct Case
    {
        QPointF pull;
        double cardWidth, cardHeight, groupWidth, groupHeight;
    };
    for (const Case &step : {Case{{2000, 2000}, 560, 420, 1400, 1000}, Case{{-3000, -3000}, 148, 88, 280, 160}}) {
        click(at(150, 150)); // the handle shows on a selected card
        const IdeaMapCard shown = *board->document().card(card);
        const QPointF handle = at(shown.x + shown.width - 8, shown.y + shown.height - 8);
        drag(handle, handle + step.pull);
        EXPECT_EQ(stored(card).width, step.cardWidth);
        EXPECT_EQ(stored(card).height, step.cardHeight);
        EXPECT_EQ(stored(card).x, 100);

        const IdeaMapGroup frame = *board->document().group(group);
        const QPointF corner = at(frame.x + frame.width - 8, frame.y + frame.height - 8);
        drag(corner, corner + step.pull);
        EXPECT_EQ(storedGroup(group).width, step.groupWidth);
        EXPECT_EQ(storedGroup(group).height, step.groupHeight);
    }
}

TEST_F(IdeaMapCanvasTest, TheRubberBandSelectsAndShiftAddsToTheSelection)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    const qint64 b = note(QStringLiteral("B"), 100, 400);
    const qint64 c = note(QStringLiteral("C"), 500, 400);
    const qint64 d = note(QStringLiteral("D"), 900, 100);
    show();
    board->setSelectMode(true);
    click(at(200, 150));
    drag(at(80, 380), at(800, 600), Qt::ShiftModifier);
    EXPECT_EQ(board->selection().selectedCardIds, (std::vector<qint64>{a, b, c}));
    // Without the modifier the band replaces the selection; a band that
    // only touches a card's edge leaves it out.
    drag(at(80, 380), at(500, 600));
    EXPECT_EQ(board->selection().selectedCardIds, std::vector<qint64>{b});
    drag(at(80, 380), at(800, 600), Qt::ShiftModifier);
    key(Qt::Key_Delete);
    std::vector<qint64> left;
    for (const IdeaMapCard &card : db->listIdeaMapCards(boardId))
        left.push_back(card.id);
    EXPECT_EQ(left, (std::vector<qint64>{a, d}));
}

TEST_F(IdeaMapCanvasTest, DeletingABandThatTookHiddenCardsAsksFirst)
{
    db->createIdeaMapGroup(boardId, QStringLiteral("Folded"), 100, 100, 620, 420);
    const qint64 hidden = note(QStringLiteral("Hidden"), 200, 200);
    const qint64 shown = note(QStringLiteral("Shown"), 900, 200);
    db->updateIdeaMapGroup(db->listIdeaMapGroups(boardId).front().id, {.collapsed = true});
    show();
    board->setSelectMode(true);
    drag(at(150, 160), at(1200, 300));
    EXPECT_EQ(board->selection().selectedCardIds, (std::vector<qint64>{hidden, shown}));
    prompts.confirmations = {false, true};
    key(Qt::Key_Delete);
    EXPECT_EQ(db->listIdeaMapCards(boardId).size(), 2u);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(db->listIdeaMapCards(boardId).empty());
    EXPECT_TRUE(prompts.confirmations.empty());
}

TEST_F(IdeaMapCanvasTest, ConnectModeJoinsTwoCardsByTwoClicksOrADrag)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    const qint64 b = note(QStringLiteral("B"), 500, 100);
    const qint64 c = note(QStringLiteral("C"), 100, 400);
    show();
    board->setConnectMode(true);
    // Clicking the same card twice forgets it again.
    click(at(200, 150));
    click(at(200, 150));
    EXPECT_FALSE(board->selection().connectSourceCardId);
    prompts.connections = {IdeaConnectionDraft{QStringLiteral("leads to"), true, false}};
    click(at(200, 150));
    EXPECT_EQ(board->selection().connectSourceCardId, a);
    click(at(600, 150));
    auto links = db->listIdeaMapConnections(boardId);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].fromCardId, a);
    EXPECT_EQ(links[0].toCardId, b);
    EXPECT_EQ(links[0].label, QStringLiteral("leads to"));
    EXPECT_FALSE(board->selection().connectSourceCardId);

    // A drag released over another card connects to it; one released over
    // empty canvas or over its own card connects nothing.
    prompts.connections = {IdeaConnectionDraft{QString(), false, false}};
    drag(at(200, 450), at(650, 160));
    drag(at(200, 450), at(300, 700));
    EXPECT_FALSE(board->selection().connectSourceCardId);
    drag(at(200, 450), at(210, 460));
    links = db->listIdeaMapConnections(boardId);
    ASSERT_EQ(links.size(), 2u);
    // Undirected connections keep the smaller id first.
    EXPECT_EQ(links[1].fromCardId, std::min(b, c));
    EXPECT_FALSE(links[1].directed);
}

TEST_F(IdeaMapCanvasTest, CommandZUndoesAndRedoesTheWholeGesture)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    const qint64 b = note(QStringLiteral("B"), 400, 100);
    show();
    click(at(150, 150));
    click(at(450, 150), Qt::ShiftModifier);
    drag(at(150, 150), at(150, 150) + QPointF(30, 60));
    ASSERT_EQ(stored(b).x, 430);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored(a).x, 100);
    EXPECT_EQ(stored(b).y, 100);
    EXPECT_EQ(board->document().card(b)->y, 100);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored(b).x, 430);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(stored(a).y, 160);
    EXPECT_FALSE(board->document().canRedo());
}

TEST_F(IdeaMapCanvasTest, ARefusedWriteShowsTheStoredBoardAndSaysSo)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    const qint64 b = note(QStringLiteral("B"), 400, 100);
    show();
    click(at(150, 150));
    click(at(450, 150), Qt::ShiftModifier);
    db->failCardUpdate = 2; // the second card's write fails
    drag(at(150, 150), at(150, 150) + QPointF(50, 0));
    // One transaction: the first card's write did not stay either.
    EXPECT_EQ(stored(a).x, 100);
    EXPECT_EQ(stored(b).x, 400);
    EXPECT_EQ(board->document().card(a)->x, 100);
    EXPECT_EQ(board->document().card(b)->x, 400);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Idea map could not be saved: disk full"));
}

// Another program reading the book (a backup tool's read transaction) keeps
// the board's writes from the file: the changes are held back, shown as made,
// written first by every later write and tried again until the reader lets
// go; the wait is told only once it lasts, and nothing is dropped.
TEST_F(IdeaMapCanvasTest, ChangesMetByAReaderAreHeldBackShownAndWrittenOnceTheReaderLetsGo)
{
    // The window's wait for a reader: a frame, not seconds.
    db->setWriteBusyWait(std::chrono::milliseconds(1));
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    show();
    IdeaMapBoardDocument &document = board->document();
    QStringList notices;
    QObject::connect(&document, &IdeaMapBoardDocument::heldBackNoticeChanged,
                     [&notices](bool shown) { notices << (shown ? QStringLiteral("told") : QStringLiteral("gone")); });
    auto reader = std::make_unique<SQLite::Database>(dir.filePath(QStringLiteral("book.zembra")).toStdString(),
                                                     SQLite::OPEN_READONLY);
    reader->exec("BEGIN");
    reader->execAndGet("SELECT count(*) FROM sqlite_master");

    // A drag: held back quietly, the card where it was dropped.
    drag(at(150, 150), at(250, 150));
    EXPECT_TRUE(document.hasHeldBackChange());
    EXPECT_EQ(stored(a).x, 100);
    EXPECT_EQ(document.card(a)->x, 200);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_TRUE(notices.isEmpty());

    // A note made meanwhile joins it, and so does an undone step.
    prompts.notes = {IdeaNoteDraft{QStringLiteral("Storm"), QString()}};
    doubleClick(at(600, 400));
    ASSERT_EQ(document.cards().size(), 2u);
    const qint64 storm = document.cards().back().id;
    EXPECT_EQ(board->selection().selectedCardIds, std::vector<qint64>{storm});
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.cards().size(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(document.cards().size(), 2u);
    EXPECT_EQ(db->listIdeaMapCards(boardId).size(), 1u);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

    // The end cannot write it yet, and says so.
    EXPECT_ANY_THROW(document.flushHeldBack());
    EXPECT_TRUE(document.hasHeldBackChange());

    // Tried again and again: once that lasts, the wait is told, once.
    for (int i = 0; i < IdeaMapBoardDocument::kHeldBackNoticeTries + 2; ++i)
        document.retryHeldBack();
    EXPECT_EQ(notices, QStringList{QStringLiteral("told")});

    // The reader lets go: the next try writes everything, and the notice goes.
    reader->exec("COMMIT");
    reader.reset();
    document.retryHeldBack();
    EXPECT_FALSE(document.hasHeldBackChange());
    EXPECT_EQ(stored(a).x, 200);
    EXPECT_EQ(stored(storm).title, QStringLiteral("Storm"));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("told"), QStringLiteral("gone")}));
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    document.reload();
    EXPECT_EQ(document.cards().size(), 2u);
}

TEST_F(IdeaMapCanvasTest, DoubleClicksMakeAndEditNotes)
{
    show(1, QPointF(24, 24));
    prompts.notes = {IdeaNoteDraft{QStringLiteral("Storm"), QStringLiteral("at sea")}};
    doubleClick(at(400, 300));
    auto cards = db->listIdeaMapCards(boardId);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(QPointF(cards[0].x, cards[0].y), QPointF(400, 300));
    EXPECT_EQ(QSizeF(cards[0].width, cards[0].height), QSizeF(232, 132));
    EXPECT_EQ(cards[0].colorValue, 0xFFFFF2B8);
    EXPECT_EQ(board->selection().selectedCardIds, std::vector<qint64>{cards[0].id});

    // An empty title changes nothing; a double click on the note edits it.
    prompts.notes = {IdeaNoteDraft{QString(), QStringLiteral("ignored")},
                     IdeaNoteDraft{QStringLiteral("Calm"), QString()}};
    doubleClick(at(500, 100));
    doubleClick(at(450, 350));
    cards = db->listIdeaMapCards(boardId);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, QStringLiteral("Calm"));
    EXPECT_EQ(cards[0].body, QString());
}

TEST_F(IdeaMapCanvasTest, HeldKeysActOnceAndTheCommandKeysReachTheOwner)
{
    note(QStringLiteral("A"), 100, 100);
    note(QStringLiteral("B"), 400, 100);
    show();
    int copies = 0, pastes = 0, duplicates = 0;
    QObject::connect(board.get(), &IdeaMapBoardController::copyRequested, [&] { ++copies; });
    QObject::connect(board.get(), &IdeaMapBoardController::pasteRequested, [&] { ++pastes; });
    QObject::connect(board.get(), &IdeaMapBoardController::duplicateRequested, [&] { ++duplicates; });
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_V, Qt::MetaModifier);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(std::tuple(copies, pastes, duplicates), std::tuple(1, 1, 1));

    click(at(150, 150));
    key(Qt::Key_Delete, {}, true);
    EXPECT_EQ(db->listIdeaMapCards(boardId).size(), 2u);
    key(Qt::Key_Delete);
    EXPECT_EQ(db->listIdeaMapCards(boardId).size(), 1u);
}

TEST_F(IdeaMapCanvasTest, ADroppedProjectItemAsksForACardUnderThePointer)
{
    show(1, QPointF(24, 24));
    std::optional<std::pair<IdeaMapReference, QPointF>> dropped;
    QObject::connect(board.get(), &IdeaMapBoardController::referenceDropped,
                     [&](const IdeaMapReference &reference, const QPointF &topLeft) { dropped = {reference, topLeft}; });
    const IdeaMapReference reference{IdeaMapCardKind::planningItem, 7, QStringLiteral("Anna"), QString(), 0xFFDCEEF4,
                                     QStringLiteral("person")};
    std::unique_ptr<QMimeData> mime(ideaMapReferenceMimeData(reference));
    QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(canvas->dropHover());
    QDropEvent drop(QPointF(500, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas.get(), &drop);
    EXPECT_FALSE(canvas->dropHover());
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->first, reference);
    EXPECT_EQ(dropped->second, QPointF(360, 248));

    // Other drags are refused.
    QMimeData text;
    text.setText(QStringLiteral("Anna"));
    QDragEnterEvent other(QPoint(500, 300), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(canvas.get(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(IdeaMapCanvasTest, TheMinimapCentresTheViewOnTheCanvasPointPressed)
{
    show(2, QPointF(-300, -100));
    IdeaMapMinimap *minimap = canvas->minimap();
    ASSERT_TRUE(minimap->isVisible());
    EXPECT_EQ(minimap->geometry().bottomRight() + QPoint(1, 1),
              QPoint(kViewport.width() - IdeaMapMinimap::kMargin, kViewport.height() - IdeaMapMinimap::kMargin));
    const QPointF middle(IdeaMapMinimap::kPadding + IdeaMapMinimap::kAreaWidth / 2.0,
                         IdeaMapMinimap::kPadding + IdeaMapMinimap::kAreaHeight / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, middle, minimap->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(minimap, &press);
    // The canvas centre (1600, 1100) comes to the viewport centre at scale 2.
    EXPECT_EQ(board->view().toViewport(QPointF(1600, 1100)), QPointF(500, 350));
    EXPECT_EQ(board->view().scale(), 2);
    board->setMinimapVisible(false);
    EXPECT_FALSE(minimap->isVisible());
}

TEST_F(IdeaMapCanvasTest, TheWheelZoomsAboutThePointerAndTwoFingersPanInEveryMode)
{
    show(1, QPointF(24, 24));
    const QPointF pointer(300, 200);
    const QPointF under = board->view().toCanvas(pointer);
    QWheelEvent wheel(pointer, canvas->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &wheel);
    EXPECT_GT(board->view().scale(), 1);
    EXPECT_NEAR(board->view().toViewport(under).x(), pointer.x(), 1e-9);
    EXPECT_NEAR(board->view().toViewport(under).y(), pointer.y(), 1e-9);

    const double scale = board->view().scale();
    for (bool locked : {false, true}) {
        board->setSelectMode(locked);
        const QPointF before = board->view().translation();
        QWheelEvent swipe(pointer, canvas->mapToGlobal(pointer), QPoint(30, -10), QPoint(30, -10), Qt::NoButton, {},
                          Qt::ScrollUpdate, false);
        QApplication::sendEvent(canvas.get(), &swipe);
        EXPECT_EQ(board->view().translation() - before, QPointF(30, -10)) << locked;
        EXPECT_EQ(board->view().scale(), scale);
    }
}

// Once the view is painted, the cards just outside it are drawn while the
// canvas is idle, so that a pan by hand only copies them; cards far away are
// left until they come near.
TEST_F(IdeaMapCanvasTest, CardsJustOutsideTheViewAreDrawnAheadOfAPan)
{
    const qint64 shown = note(QStringLiteral("In view"), 100, 100);
    const qint64 right = note(QStringLiteral("Right of the view"), 1080, 100);
    const qint64 below = note(QStringLiteral("Below the view"), 300, 760);
    const qint64 far = note(QStringLiteral("Far away"), 3000, 1800);
    show();
    canvas->repaint();
    const IdeaMapPainter &painter = canvas->painter();
    EXPECT_TRUE(painter.hasPicture(shown, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return painter.hasPicture(right, 1) && painter.hasPicture(below, 1); },
                                test::kWaitBoundMs));
    EXPECT_FALSE(painter.hasPicture(far, 1));

    // A pan towards the far card draws it ahead once it comes near.
    board->changeView([](IdeaMapViewState &v) { v.translateCanvas(QPointF(-2000, -1000)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return painter.hasPicture(far, 1); }, test::kWaitBoundMs));
}

// A card's picture is decoded and fitted on a thread of the canvas's own:
// the card is painted without it meanwhile (the decoding waits at the gate
// while the interface thread goes on), and drawn again with it once it
// arrives, without anything else asking for a paint.
TEST_F(IdeaMapCanvasTest, ACardsPictureArrivesFromAnotherThreadAndTheCardIsDrawnAgainWithIt)
{
    const QColor red(200, 30, 30);
    const QByteArray png = pngBytes(120, 80, red);
    const qint64 imageId = db->createImage(QStringLiteral("harbour.png"), QStringLiteral("image/png"), png, png, 120,
                                           80, std::nullopt, std::nullopt, std::nullopt);
    const qint64 card = db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Harbour"), QString(),
                                              100, 100, 260, 170, std::nullopt, imageId, 0xFFE0E0E0);
    board->document().setImages(db->listImages());
    // The middle of the picture's room on the card, below its title row.
    const QPoint middle(230, 200);
    const auto shown = [&] { return canvas->grab().toImage().pixelColor(middle); };

    std::optional<BackgroundJobGate> gate(std::in_place);
    QSignalSpy arrived(&canvas->thumbnailLoader(), &IdeaMapThumbnailLoader::arrived);
    show();
    canvas->repaint();
    EXPECT_TRUE(canvas->painter().waitsForThumbnail(card));
    EXPECT_TRUE(QTest::qWaitFor([&] { return gate->waiting() == 1; }, test::kWaitBoundMs));
    EXPECT_NE(shown(), red);
    EXPECT_EQ(arrived.count(), 0);

    gate.reset();
    ASSERT_TRUE(arrived.wait(test::kWaitBoundMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->painter().waitsForThumbnail(card); }, test::kWaitBoundMs));
    EXPECT_EQ(shown(), red);
    EXPECT_EQ(arrived.count(), 1);
}

// The canvas keeps the painted board between paints: after pans, zooms and
// edits it shows what a canvas painting the board afresh shows.
TEST_F(IdeaMapCanvasTest, PansZoomsAndEditsShowWhatAFreshPaintShows)
{
    constexpr int kAntialiasTolerance = 4;
    std::vector<qint64> cards;
    for (int i = 0; i < 12; ++i)
        cards.push_back(note(QStringLiteral("Card %1 of the harbour").arg(i), 60 + (i % 4) * 300, 60 + (i / 4) * 220));
    db->createIdeaMapGroup(boardId, QStringLiteral("Keepers"), 20, 20, 640, 460);
    db->createIdeaMapConnection(boardId, cards[0], cards[1], QStringLiteral("leads to"), true);
    db->createIdeaMapConnection(boardId, cards[1], cards[6], QString(), false);
    show();

    // What a canvas that never painted before shows of the board now.
    const auto fresh = [this] {
        IdeaMapCanvas other(*board);
        other.resize(canvas->size());
        return other.grab().toImage();
    };
    const auto shown = [this] { return canvas->grab().toImage(); };
    // The pixels of the canvas that differ from a fresh paint by more than
    // the antialiasing of a line cut at another edge does.
    const auto stale = [&] {
        const QImage a = shown();
        const QImage b = fresh();
        if (a.size() != b.size())
            return -1;
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                            std::abs(qBlue(p) - qBlue(q))});
                count += apart > kAntialiasTolerance ? 1 : 0;
            }
        }
        return count;
    };
    shown();
    for (int i = 0; i < 3; ++i) {
        board->changeView([](IdeaMapViewState &v) { v.translateCanvas(QPointF(-40, 25)); });
        shown();
    }
    EXPECT_EQ(stale(), 0) << "after pans by whole pixels";

    // An edit of a card in view, and a selection.
    drag(at(100, 100), at(130, 110));
    EXPECT_EQ(stale(), 0) << "after a drag";

    // A zoom shows the cards blurred at first, and sharp once it settled.
    board->changeView([](IdeaMapViewState &v) { v.zoom(0.8); });
    EXPECT_GT(stale(), 0) << "blurred at first";
    EXPECT_TRUE(QTest::qWaitFor([&] { return stale() == 0; }, 30000)) << "after a zoom";
    board->changeView([](IdeaMapViewState &v) { v.zoom(1.25); });
    board->changeView([](IdeaMapViewState &v) { v.translateCanvas(QPointF(13, -7)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return stale() == 0; }, 30000)) << "after a zoom and a pan";
    // Far enough out that the lines are thinner than a pixel and drawn in
    // one call, and back.
    board->changeView([](IdeaMapViewState &v) { v.zoom(0.4); });
    board->changeView([](IdeaMapViewState &v) { v.translateCanvas(QPointF(-31, 17)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return stale() == 0; }, 30000)) << "after a zoom out";
    board->changeView([](IdeaMapViewState &v) { v.zoom(2.5); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return stale() == 0; }, 30000)) << "after a zoom back in";

    // Another board's cards may show as plain shapes at first; they are
    // drawn in full over the next frames.
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Second")).id;
    for (int i = 0; i < 40; ++i)
        db->createIdeaMapCard(other, IdeaMapCardKind::note, QStringLiteral("Lantern %1").arg(i),
                              QStringLiteral("A body of a few words that wraps over two lines or more."),
                              40 + (i % 8) * 250, 40 + (i / 8) * 170, 232, 132);
    board->load(other);
    shown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stale() == 0; }, 30000)) << "after a switch to another board";
    EXPECT_FALSE(canvas->painter().hasUnsharpCards());
}

// Focusing a card from elsewhere (a project item already on the map, a jump
// from another screen): it becomes the only selection, every card shows
// again and the view centres it, all in one redraw of the board.
TEST_F(IdeaMapCanvasTest, FocusingACardClearsTheSearchAndFilterInOneRebuildAndCentresIt)
{
    note(QStringLiteral("Harbour"), 100, 100);
    const qint64 lighthouse = note(QStringLiteral("Lighthouse"), 1600, 900);
    show();
    board->document().setSearchQuery(QStringLiteral("harbour"));
    board->document().setFilter(IdeaMapFilter::structure);
    ASSERT_EQ(board->document().scene().visibleCount(), 0);

    QSignalSpy redraws(&board->document(), &IdeaMapBoardDocument::changed);
    QSignalSpy views(board.get(), &IdeaMapBoardController::viewChanged);
    board->focusCard(lighthouse);

    // Each rebuild of the scene is followed by one redraw of the board.
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(views.count(), 1);
    EXPECT_EQ(board->document().scene().visibleCount(), 2);
    EXPECT_EQ(board->document().searchQuery(), QString());
    EXPECT_EQ(board->document().filter(), IdeaMapFilter::all);
    EXPECT_EQ(board->selection().selectedCardIds, std::vector<qint64>{lighthouse});
    // The card's centre (1716, 966) lies in the middle of the view.
    const QPointF centre = board->view().toViewport(QPointF(1716, 966));
    EXPECT_NEAR(centre.x(), kViewport.width() / 2.0, 0.5);
    EXPECT_NEAR(centre.y(), kViewport.height() / 2.0, 0.5);
}

namespace {

// How far apart a picture is from another to the eye: the pixels that
// differ other than by a shade of antialiasing, where a line's edge was cut
// at another place by the edge of a repaint. Such a pixel lies on an edge
// (its neighbours in the reference picture are not all of its colour) and
// differs by at most kShade in each channel (such cuts shift a shade by one
// or two levels); a line missing or shifted by a pixel changes the pixels of
// its middle by about the whole of its contrast.
constexpr int kShade = 8;

QString unlikeToTheEye(const QImage &shown, const QImage &reference)
{
    if (shown.size() != reference.size())
        return QStringLiteral("another size");
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    const auto onEdge = [&b](int x, int y) {
        const QRgb here = b.pixel(x, y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && b.pixel(nx, ny) != here)
                    return true;
            }
        }
        return false;
    };
    int differing = 0;
    int largest = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (apart <= kShade && onEdge(x, y))
                continue;
            ++differing;
            largest = std::max(largest, apart);
            where |= QRect(x, y, 1, 1);
        }
    }
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ by up to %2 within %3,%4 %5x%6")
        .arg(differing)
        .arg(largest)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

} // namespace

// A connection repainted in part (a card it points at drawn again, the
// bare border of a move) looks as it did painted whole, wherever the edges
// of the part cut its line and its head: only the antialiasing of the
// pixels along a cut may take another shade. The same comparison tells a
// line moved by a pixel, or gone, from the line painted whole.
TEST_F(IdeaMapCanvasTest, AConnectionRepaintedInPartShowsWhatItShowedPaintedWhole)
{
    const qint64 from = note(QStringLiteral("Arrival"), 60, 60);
    const qint64 to = note(QStringLiteral("Lighthouse"), 420, 170);
    const qint64 connection = db->createIdeaMapConnection(boardId, from, to, QString(), true);
    const QRectF canvasArea(QPointF(0, 0), board->document().canvasSize());
    // At scale one and at a scale that puts the line between pixels; both
    // draw lines wider than a pixel.
    for (const double scale : {1.0, 0.95}) {
        SCOPED_TRACE(scale);
        show(scale, QPointF(10, 10));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                canvas->grab();
                return !canvas->painter().hasUnsharpCards();
            },
            30000));
        canvas->updateCanvasRect(canvasArea);
        const QImage whole = canvas->grab().toImage();
        for (const QRectF &part : {QRectF(350, 100, 200, 200), QRectF(300, 170, 80, 20), QRectF(405, 180, 30, 40),
                                   QRectF(333.5, 150.25, 61.5, 70.5)}) {
            canvas->updateCanvasRect(part);
            const QString unlike = unlikeToTheEye(canvas->grab().toImage(), whole);
            EXPECT_TRUE(unlike.isEmpty()) << unlike.toStdString() << " after a repaint of " << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
        }
    }

    // The middle of the line, clear of the cards: one pixel lower (both
    // cards moved down), then gone.
    const QRect middle = board->view().transform().mapRect(QRectF(316, 161, 80, 40)).toAlignedRect();
    const QImage line = canvas->grab(middle).toImage();
    db->updateIdeaMapCard(from, {.y = 61});
    db->updateIdeaMapCard(to, {.y = 171});
    board->load(boardId);
    canvas->updateCanvasRect(canvasArea);
    EXPECT_FALSE(unlikeToTheEye(canvas->grab(middle).toImage(), line).isEmpty()) << "a line moved by a pixel";
    db->deleteIdeaMapConnection(connection);
    board->load(boardId);
    canvas->updateCanvasRect(canvasArea);
    EXPECT_FALSE(unlikeToTheEye(canvas->grab(middle).toImage(), line).isEmpty()) << "a line gone";
}

// A whole view is painted in bands on several threads at once: the same
// pixels as one thread painting every band, frame after frame (the threads
// share the painter's caches, which they only read).
TEST_F(IdeaMapCanvasTest, AFullRepaintIsTheSameWhetherOneThreadOrSeveralPaintItsBands)
{
    std::vector<qint64> cards;
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 6; ++column)
            cards.push_back(note(QStringLiteral("Card %1 with a longer title").arg(row * 6 + column), 40 + column * 300,
                                 30 + row * 190 + (column % 2) * 45));
    }
    for (size_t i = 0; i + 1 < cards.size(); ++i)
        db->createIdeaMapConnection(boardId, cards[i], cards[i + 1],
                                    i % 3 == 0 ? QStringLiteral("leads to") : QString(), i % 2 == 0);
    db->createIdeaMapGroup(boardId, QStringLiteral("Harbour"), 20, 160, 900, 500);
    db->createIdeaMapGroup(boardId, QStringLiteral("Lighthouse keepers"), 960, 420, 700, 700);
    // At scale one, where lines are thinner than a pixel, and at a scale
    // that puts the items between pixels.
    for (const double scale : {1.0, 0.4, 0.73}) {
        SCOPED_TRACE(scale);
        show(scale, QPointF(-13, -7));
        const auto painted = [this](IdeaMapCanvas &other) {
            other.updateCanvasRect(QRectF(QPointF(0, 0), board->document().canvasSize()));
            return other.grab().toImage();
        };
        IdeaMapCanvas one(*board);
        one.setBandThreads(1);
        one.resize(canvas->size());
        const QImage alone = painted(one);
        ASSERT_FALSE(alone.isNull());
        IdeaMapCanvas several(*board);
        several.setBandThreads(4);
        several.resize(canvas->size());
        for (int frame = 0; frame < 12; ++frame) {
            const QImage together = painted(several);
            ASSERT_EQ(together.size(), alone.size());
            ASSERT_TRUE(together == alone) << "frame " << frame;
        }
    }
}

// A card shows a few lines of its title and text at most: only as much of a
// text as could fill them is laid out and kept, never half a surrogate pair.
TEST(IdeaMapPainterTextTest, OnlyWhatACardCanShowOfATextIsLaidOut)
{
    const QString emoji = QStringLiteral("\U0001F30A");
    struct Case
    {
        const char *name;
        QString text;
        double width;
        int lines;
        QString shown;
        bool cut;
    };
    const QString words = QStringLiteral("harbour ").repeated(40);
    const Case cases[] = {
        {"short", QStringLiteral("Harbour"), 100, 2, QStringLiteral("Harbour"), false},
        {"exactly the room", QString(20, u'a'), 9, 2, QString(20, u'a'), false},
        {"longer", words, 9, 2, words.left(20), true},
        {"a pair at the edge", QString(19, u'a') + emoji + QStringLiteral("tail"), 9, 2, QString(19, u'a'), true},
        {"no lines", QStringLiteral("Harbour"), 100, 0, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IdeaMapPainter::ShownText shown = IdeaMapPainter::shownPart(c.text, c.width, c.lines);
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.cut, c.cut);
    }
}

// A card whose text runs to megabytes looks as it would with any other text
// that shows the same lines: what lies past them is neither laid out nor
// drawn, and the card is painted like any other.
TEST_F(IdeaMapCanvasTest, ACardWithAHugeTextShowsItsFirstLinesEndingInAnEllipsis)
{
    const QString start = QStringLiteral("The keeper wrote a letter at dawn and the ferry left the harbour. ").repeated(20);
    const qint64 card = db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Everything"),
                                              start + QStringLiteral("storm ").repeated(400'000), 100, 100, 232, 132);
    show();
    const QRect area = board->view().transform().mapRect(QRectF(90, 90, 252, 152)).toAlignedRect();
    const QImage huge = canvas->grab(area).toImage();
    EXPECT_TRUE(canvas->painter().hasPicture(card, 1));

    // Another text past the lines shown: the same picture.
    db->updateIdeaMapCard(card, {.body = start + QStringLiteral("lantern ").repeated(50)});
    board->load(boardId);
    EXPECT_TRUE(canvas->grab(area).toImage() == huge);
    // A text that ends within them: another.
    db->updateIdeaMapCard(card, {.body = QStringLiteral("The keeper wrote.")});
    board->load(boardId);
    EXPECT_FALSE(canvas->grab(area).toImage() == huge);
}
