// The manuscript board on a real project file: its filters, the drops a
// column takes, the cards' tags and levels, the edit dialog's answer and a
// failed write, read back from the file.
#include "feature_fixture.h"
#include "features/board/board_filter_picker_dialog.h"
#include "ui_kit/collection_check_list.h"
#include "features/board/scene_board_card.h"
#include "features/board/scene_board_column.h"
#include "features/board/scene_board_edit_dialog.h"
#include "features/board/scene_board_prompts.h"
#include "features/board/scene_board_workspace.h"
#include "session/workspace_save_registry.h"
#include "ui_kit/growing_text_edit.h"
#include "data/util/errors.h"
#include "l10n/app_localizations.h"
#include "support/event_wait.h"
#include "support/tooltip_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <deque>

using namespace zembra;
using namespace zembra::test;

namespace {

// The board tests drive a real board widget over a real project database, then check both the
// cards on screen and the nodes in the store. A test creates its nodes and planning items first,
// and open() then builds and shows the board on that same database. Scripted prompts answer in
// place of the dialogs, and a database subclass counts node writes and can refuse them. The board
// reports back through callbacks that feed a refresh counter, a list of opened ids and a list of
// English messages. The closing tests build the edit dialog, the real prompts and the filter
// picker directly, without opening the board.
class FakeBoardPrompts : public SceneBoardPrompts
{
public:
    // Records the node id before it looks for an answer, so cancelled edits are logged too. With
    // no draft queued it returns nullopt, which the board takes as a cancelled dialog.
    std::optional<SceneBoardDraft> editCard(QWidget *, const BookNode &node) override
    {
        edited.push_back(node.id);
        if (drafts.empty())
            return std::nullopt;
        // The draft is copied out before pop_front(), which destroys the element that front()
        // refers to.
        auto answer = drafts.front();
        drafts.pop_front();
        return answer;
    }
    // Ignores the offered items and the current selection, and returns the answer stored for the
    // type. The answer is not used up, so repeated picks get the same one until a test changes it.
    std::optional<std::vector<qint64>> pickFilter(QWidget *, PlanningItemType type, const std::vector<PlanningItem> &,
                                                  const std::vector<qint64> &) override
    {
        return type == PlanningItemType::character ? characters : plotThreads;
    }

    // Answers for editCard() in call order. A queued nullopt cancels one edit in the middle of a
    // sequence, just as an empty queue does.
    std::deque<std::optional<SceneBoardDraft>> drafts;
    std::vector<qint64> edited;
    // Here nullopt means the picker was cancelled, while an empty vector means it was confirmed
    // with nothing ticked. The filter cases rely on that difference.
    std::optional<std::vector<qint64>> characters;
    std::optional<std::vector<qint64>> plotThreads;
};

// The project, whose node writes fail when asked.
class FlakyProject : public ProjectDatabase
{
public:
    using ProjectDatabase::ProjectDatabase;
    // Counts the call first, then either throws or passes it on. The throw comes before the base
    // call, so a refused write leaves the stored node as it was.
    void updateNode(qint64 nodeId, const NodeChanges &changes) override
    {
        // Refused writes are counted as well, so this is the number of attempts and not of
        // successes.
        ++writes;
        if (failWrites)
            throw StateError(QStringLiteral("The disk is full."));
        ProjectDatabase::updateNode(nodeId, changes);
    }
    // Off at the start, so a test can set up and write normally before it turns failures on. Only
    // updateNode() looks at it; creating nodes and linking items still work.
    bool failWrites = false;
    int writes = 0;
};

// Holds one project per test, together with everything the board reports. The board is not built
// here, because tests need their data in the project before it opens.
class SceneBoardTest : public ::testing::Test
{
protected:
    // The fake clock is installed before initializeProject(), so the project is set up with it
    // already in place.
    SceneBoardTest()
    {
        db = std::make_shared<FlakyProject>(files.pathOf(QStringLiteral("Board")));
        db->setClock(clock.function());
        db->initializeProject(QStringLiteral("Board"), QStringLiteral("en"));
    }

    // Creates a node straight in the store and returns its id. The defaults give a planned chapter
    // at the top level with no summary, so a test spells out only what matters to it.
    qint64 node(const QString &title, BookNodeType type = BookNodeType::chapter, std::optional<qint64> parent = {},
                BookNodeStatus status = BookNodeStatus::planned, std::optional<QString> summary = {})
    {
        CreateNodeOptions options;
        options.parentId = parent;
        options.status = status;
        options.summary = summary;
        return db->createNode(title, type, options);
    }
    qint64 item(PlanningItemType type, const QString &name)
    {
        return db->createPlanningItem(type, name, std::nullopt);
    }

    // Call this after the test's data is stored. Tests go on changing prompts after this call and
    // expect the board to follow, so the board has to work with the fixture's own object and not a
    // copy.
    SceneBoardWorkspace &open()
    {
        SceneBoardWorkspaceInputs inputs{db, db, [this]() { ++refreshes; }, [this](qint64 id) { opened.push_back(id); },
                                         [this](const UiText &text) { messages << text.english(); }};
        board = std::make_unique<SceneBoardWorkspace>(std::move(inputs), prompts);
        // A fixed size keeps the geometry steady for the tests that depend on overflow, on drop
        // points or on free space below a card.
        board->resize(1400, 800);
        board->show();
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(board.get()));
        return *board;
    }

    // Joins the columns in the order of columnStatuses, so an expected list must be sorted by
    // column first and by place in the column second. Cards in planned, drafting, ready and hidden
    // come out in that order, whenever they were created.
    std::vector<qint64> allCards() const
    {
        std::vector<qint64> ids;
        for (const BookNodeStatus status : scene_board::columnStatuses) {
            const auto column = board->cardIds(status);
            ids.insert(ids.end(), column.begin(), column.end());
        }
        return ids;
    }

    ProjectFiles files;
    FakeClock clock;
    std::shared_ptr<FlakyProject> db;
    FakeBoardPrompts prompts;
    // Declared after db and prompts, so it is destroyed before them and they outlive the widget
    // that uses them.
    std::unique_ptr<SceneBoardWorkspace> board;
    int refreshes = 0;
    std::vector<qint64> opened;
    QStringList messages;
};

// Each case sets the search and both pickers, then checks the cards, the count and the button that
// clears the filters. Choices within one picker widen the result, while the search and the two
// pickers narrow each other.
TEST_F(SceneBoardTest, FiltersCombineSearchCharactersAndPlotThreads)
{
    const qint64 anna = item(PlanningItemType::character, QStringLiteral("Anna"));
    const qint64 boris = item(PlanningItemType::character, QStringLiteral("Boris"));
    const qint64 heist = item(PlanningItemType::plotThread, QStringLiteral("Heist"));
    const qint64 love = item(PlanningItemType::plotThread, QStringLiteral("Love"));
    const qint64 one = node(QStringLiteral("The Station"), BookNodeType::chapter, {}, BookNodeStatus::planned,
                            QStringLiteral("Anna waits for the train"));
    const qint64 two = node(QStringLiteral("Vault"), BookNodeType::chapter, {}, BookNodeStatus::drafting);
    const qint64 three = node(QStringLiteral("Evening"), BookNodeType::scene, {}, BookNodeStatus::ready);
    const qint64 four = node(QStringLiteral("Coda"), BookNodeType::appendix, {}, BookNodeStatus::hidden);
    // This note is planned like the first chapter, yet no case lists it. It also stays out of the
    // total, which is why each count reads "of 4" although five nodes exist.
    node(QStringLiteral("Research"), BookNodeType::note);
    db->setPlanningItemLinked(one, anna, true);
    db->setPlanningItemLinked(one, heist, true);
    db->setPlanningItemLinked(two, boris, true);
    db->setPlanningItemLinked(two, heist, true);
    db->setPlanningItemLinked(three, anna, true);
    db->setPlanningItemLinked(three, love, true);
    open();

    const struct {
        const char *search;
        std::optional<std::vector<qint64>> characters;
        std::optional<std::vector<qint64>> plotThreads;
        std::vector<qint64> shown;
    } cases[] = {
        {"", {}, {}, {one, two, three, four}},
        {"   ", {}, {}, {one, two, three, four}},  // blank search filters nothing
        {"VAULT", {}, {}, {two}},                   // titles, without regard to case
        {" train ", {}, {}, {one}},                 // summaries too, trimmed
        {"", std::vector<qint64>{anna}, {}, {one, three}},
        {"", std::vector<qint64>{anna, boris}, {}, {one, two, three}},                       // either character
        {"", std::vector<qint64>{anna, boris}, std::vector<qint64>{heist}, {one, two}},      // and a plot thread
        {"e", std::vector<qint64>{anna}, std::vector<qint64>{love}, {three}},                 // all three at once
        {"", std::vector<qint64>{424242}, {}, {}},                                            // a gone item matches nothing
        {"", std::vector<qint64>{}, std::vector<qint64>{}, {one, two, three, four}},          // empty picks switch off
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        // A nullopt answer leaves the previous selection alone, so the filters must be reset for
        // each case. Without this, the "Love" pick would carry over into the 424242 case, which
        // cancels the plot thread picker.
        board->clearFilters();
        board->setSearchText(QString::fromUtf8(c.search));
        prompts.characters = c.characters;
        prompts.plotThreads = c.plotThreads;
        board->pickFilter(PlanningItemType::character);
        board->pickFilter(PlanningItemType::plotThread);
        // With Anna and Boris picked, the first three cards match; adding "Heist", which is linked
        // to the first two, leaves {one, two}. In the "e" case Anna gives one and three, "Love"
        // keeps three, and "Evening" contains the letter.
        EXPECT_EQ(allCards(), c.shown);
        EXPECT_EQ(board->countText(), QStringLiteral("%1 of 4").arg(c.shown.size()));
        // The text is not trimmed here. A search of three spaces therefore counts as narrowed and
        // shows the clear button, although all four cards are still listed.
        const bool narrowed = !QString::fromUtf8(c.search).isEmpty() || (c.characters && !c.characters->empty())
                              || (c.plotThreads && !c.plotThreads->empty());
        // isVisibleTo() asks whether the button is hidden relative to the board, so the answer
        // does not depend on the state of the window itself.
        EXPECT_EQ(board->findChild<QWidget *>(QStringLiteral("sceneBoardClearFilters"))->isVisibleTo(board.get()), narrowed);
    }
    // A cancelled picker keeps the selection; the chip counts it.
    prompts.characters = std::vector<qint64>{anna, boris};
    board->pickFilter(PlanningItemType::character);
    prompts.characters.reset();
    // With the answer reset to nullopt this pick is a cancel, so the two characters chosen just
    // before must survive it.
    board->pickFilter(PlanningItemType::character);
    EXPECT_EQ(board->filter().characterIds, (std::vector<qint64>{anna, boris}));
    EXPECT_EQ(board->findChild<QPushButton *>(QStringLiteral("sceneBoardCharacters"))->text(),
              QStringLiteral("Characters (2)"));
}

// Narrowing the board changes which cards show, not where the columns stand,
// and the lists are laid out by the time the change returns.
TEST_F(SceneBoardTest, AFilterChangeKeepsTheColumnsInPlaceAndLaysTheirCardsOutAtOnce)
{
    // Thirty cards with long summaries overflow the planned column, so it has a scroll range that
    // the filters can take away and give back.
    for (int i = 0; i < 30; ++i)
        node(QStringLiteral("Scene %1").arg(i), BookNodeType::chapter, {}, BookNodeStatus::planned,
             QStringLiteral("A summary long enough to take a few lines of the card, so that the column scrolls."));
    open();
    // Lets the first layout finish, so the rectangle taken next is the settled one.
    QApplication::processEvents();
    auto *columns = board->findChild<QWidget *>(QStringLiteral("sceneBoardColumns"));
    // Position and size are both kept, in the board's coordinates, so a shift of the columns is
    // caught as well as a resize.
    const QRect placed(columns->mapTo(board.get(), QPoint()), columns->size());
    QScrollBar *scroll = board->column(BookNodeStatus::planned)->list()->verticalScrollBar();
    // If the column did not scroll from the start, the cases that expect no scrolling would prove
    // nothing.
    ASSERT_GT(scroll->maximum(), 0);

    const struct {
        const char *search;
        bool scrolls;
    } cases[] = {{"scene 7", false}, {"", true}, {"scene 1", true}, {"nothing like it", false}, {"", true}};
    // "scene 7" matches one card, since "Scene 17" and "Scene 27" do not contain that text. "scene
    // 1" matches Scene 1 and Scene 10 to 19, which is eleven cards and still too many for the
    // column.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        board->setSearchText(QString::fromUtf8(c.search));
        // Read before any events are processed, so it passes only if the list was laid out inside
        // setSearchText(). Moving processEvents() above this line would hide a late layout.
        EXPECT_EQ(scroll->maximum() > 0, c.scrolls);
        // Now posted layout work may run, and the columns must still be where they were.
        QApplication::processEvents();
        EXPECT_EQ(QRect(columns->mapTo(board.get(), QPoint()), columns->size()), placed);
    }
    // No item has this id, so the pick empties the board through the other kind of filter. The
    // columns must hold their place then too.
    prompts.characters = std::vector<qint64>{424242};
    board->pickFilter(PlanningItemType::character);
    QApplication::processEvents();
    EXPECT_EQ(QRect(columns->mapTo(board.get(), QPoint()), columns->size()), placed);
}

// The cards' texts are laid out in the interface language: a switch lays
// them out again without moving a scrolled column back to its top.
TEST_F(SceneBoardTest, ALanguageSwitchLaysTheCardsOutAgainAndKeepsTheColumnScrolled)
{
    for (int i = 0; i < 30; ++i)
        node(QStringLiteral("Scene %1").arg(i), BookNodeType::chapter, {}, BookNodeStatus::planned,
             QStringLiteral("A summary long enough to take a few lines of the card, so that the column scrolls."));
    open();
    QApplication::processEvents();
    SceneBoardCardList *list = board->column(BookNodeStatus::planned)->list();
    QScrollBar *scroll = list->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // Halfway down, a jump to the top and a jump to the end would both change the value.
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();

    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // The localizations are shared through one instance, and other tests compare English texts.
    // The guard puts the default back even if this test returns early.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    QApplication::processEvents();
    // The text comes from the card's stored geometry, so Russian here means the layout was
    // computed again and not just repainted.
    EXPECT_EQ(list->cardModel()->geometry(1).meta, QStringLiteral("Глава · Уровень 1"));
    EXPECT_EQ(scroll->value(), scrolled);
    // The row's height in the list must agree with the height the model laid out. If the list kept
    // its old row sizes after the switch, the two could differ.
    EXPECT_EQ(list->cardRect(1).height(), list->cardModel()->geometry(1).height);
}

// A refused drag and a move to the current status must both leave the store alone, while an
// accepted drop must cause exactly one write and one refresh.
TEST_F(SceneBoardTest, ADropOnItsOwnColumnWritesNothingAndAnotherColumnSetsTheStatus)
{
    const qint64 chapter = node(QStringLiteral("One"), BookNodeType::chapter, {}, BookNodeStatus::drafting);
    open();
    // Plays a drag over a column and reports whether it was accepted and whether the column lit
    // up. The drop is sent only after an accepted enter, as in a real drag.
    const auto dragEnter = [&](BookNodeStatus status, qint64 id) {
        QMimeData data;
        // The dragged node travels as its id in decimal text under the board's own MIME type.
        data.setData(QStringLiteral("application/x-zembra-board-node"), QByteArray::number(id));
        SceneBoardColumn *column = board->column(status);
        QDragEnterEvent enter(QPoint(20, 200), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(column, &enter);
        const bool accepted = enter.isAccepted();
        // Read before the drop is sent, because the column is expected to lose its highlight once
        // it takes the card.
        const bool hovered = column->isHovered();
        if (accepted) {
            QDropEvent drop(QPointF(20, 200), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(column, &drop);
        }
        return std::pair{accepted, hovered};
    };
    // Its own column neither reacts nor takes it; an unknown node neither.
    EXPECT_EQ(dragEnter(BookNodeStatus::drafting, chapter), std::pair(false, false));
    EXPECT_EQ(dragEnter(BookNodeStatus::ready, 999), std::pair(false, false));
    // The same move without a drag: the check for an unchanged status has to hold for direct calls
    // too.
    board->moveToStatus(chapter, BookNodeStatus::drafting);
    // A write may arrive after the call that caused it has returned, so the test settles before it
    // trusts a count of zero.
    settle();
    EXPECT_EQ(db->writes, 0);
    EXPECT_EQ(refreshes, 0);

    EXPECT_EQ(dragEnter(BookNodeStatus::ready, chapter), std::pair(true, true));
    // Waits for the write instead of reading the count at once. The checks below depend on it
    // being done.
    EXPECT_TRUE(waitUntil([&] { return db->writes == 1; }));
    EXPECT_EQ(db->getNode(chapter)->status, BookNodeStatus::ready);
    EXPECT_EQ(board->cardIds(BookNodeStatus::ready), std::vector<qint64>{chapter});
    EXPECT_TRUE(board->cardIds(BookNodeStatus::drafting).empty());
    EXPECT_FALSE(board->column(BookNodeStatus::ready)->isHovered());
    EXPECT_EQ(board->column(BookNodeStatus::drafting)->emptyText(), QStringLiteral("No items"));
    EXPECT_EQ(refreshes, 1);
}

// All five nodes are planned, so their cards would share one column. Six linked items are more
// than a card shows, which brings out the counted remainder.
TEST_F(SceneBoardTest, CardsShowFourTagsAndTheRestCountedAndTheirLevel)
{
    const qint64 folder = node(QStringLiteral("Act I"), BookNodeType::folder);
    const qint64 chapter = node(QStringLiteral("Chapter in a folder"), BookNodeType::chapter, folder);
    const qint64 top = node(QStringLiteral("Top chapter"));
    const qint64 sub = node(QStringLiteral("Sub"), BookNodeType::subchapter, top);
    const qint64 scene = node(QStringLiteral("Deep scene"), BookNodeType::scene, sub);
    std::vector<qint64> items;
    for (const char *name : {"Eve", "Ann", "Dan"})
        items.push_back(item(PlanningItemType::character, QString::fromLatin1(name)));
    for (const char *name : {"Zeta", "Alpha", "Mid"})
        items.push_back(item(PlanningItemType::plotThread, QString::fromLatin1(name)));
    for (const qint64 id : items)
        db->setPlanningItemLinked(top, id, true);
    open();

    const SceneBoardCardModel *cards = board->column(BookNodeStatus::planned)->list()->cardModel();
    // Five nodes were created, but the folder gets no card.
    ASSERT_EQ(cards->rowCount(), 4);
    std::map<qint64, int> rowOf;
    // Maps node ids to rows, so the checks below do not depend on the order of the cards in the
    // column.
    for (int row = 0; row < cards->rowCount(); ++row)
        rowOf[cards->card(row).node.id] = row;
    // contains() is used because operator[] would insert the missing folder with row 0.
    EXPECT_FALSE(rowOf.contains(folder));
    // Characters first, then plot threads, each in the store's order.
    const SceneBoardCardData &tagged = cards->card(rowOf[top]);
    QStringList names;
    for (const PlanningItem &tag : tagged.tags)
        names << tag.name;
    // The items were linked as Eve, Ann, Dan, Zeta, Alpha, Mid but come back by name within each
    // type. Three characters leave room for one plot thread, Alpha, so Mid and Zeta are left out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Dan"), QStringLiteral("Eve"), QStringLiteral("Alpha")}));
    const SceneBoardCardGeometry &geometry = cards->geometry(rowOf[top]);
    // Four named tags and one marker. The marker's "+2" stands for the two plot threads that did
    // not fit.
    ASSERT_EQ(geometry.tags.size(), 5u);
    EXPECT_TRUE(geometry.tags.back().more);
    EXPECT_EQ(geometry.tags.back().text, QStringLiteral("+2"));

    // A folder counts as a level even though it has no card, so the chapter inside "Act I" is at
    // level 2. The scene sits under a subchapter under a chapter, which makes it level 3.
    const struct {
        qint64 id;
        const char *meta;
    } levels[] = {{chapter, "Chapter · Level 2"}, {top, "Chapter · Level 1"}, {sub, "Subchapter · Level 2"},
                  {scene, "Scene · Level 3"}};
    for (const auto &level : levels)
        EXPECT_EQ(cards->geometry(rowOf[level.id]).meta, QString::fromUtf8(level.meta));
}

// A pointer resting on a card's buttons names them; resting on a column's
// empty space, below the last card the search leaves or in a column it
// empties, shows no tooltip.
TEST_F(SceneBoardTest, TooltipsNameTheCardsButtonsAndNothingOnAColumnsEmptySpace)
{
    node(QStringLiteral("The Station"));
    node(QStringLiteral("Vault"));
    node(QStringLiteral("Evening"));
    node(QStringLiteral("Coda"), BookNodeType::chapter, {}, BookNodeStatus::drafting);
    open();
    board->setSearchText(QStringLiteral("station"));
    SceneBoardCardList *planned = board->column(BookNodeStatus::planned)->list();
    SceneBoardCardList *drafting = board->column(BookNodeStatus::drafting)->list();
    // The search must leave one planned card and no drafting card, or the points below would not
    // lie on the parts the cases name.
    ASSERT_EQ(planned->cardModel()->rowCount(), 1);
    ASSERT_EQ(drafting->cardModel()->rowCount(), 0);
    const QRect row = planned->visualRect(planned->cardModel()->index(0));
    // The row's rectangle can differ from the card's, so the card is rebuilt from the row's
    // corner, the fixed card width and the laid-out height. The button positions are worked out
    // from it.
    const QRect card(row.topLeft(), QSize(SceneBoardCard::width, planned->cardModel()->geometry(0).height));
    const QPoint belowTheCard(row.center().x(), row.bottom() + 40);
    // The point must lie inside the viewport and on no row. Otherwise the "below the last card"
    // case would not be testing empty space.
    ASSERT_LT(belowTheCard.y(), planned->viewport()->height());
    ASSERT_FALSE(planned->indexAt(belowTheCard).isValid());

    const struct {
        const char *where;
        SceneBoardCardList *list;
        QPoint at;
        const char *tooltip;
    } cases[] = {
        {"open button", planned, SceneBoardCard::partRect(card, SceneBoardCard::Part::open).center(), "Open in editor"},
        {"edit button", planned, SceneBoardCard::partRect(card, SceneBoardCard::Part::edit).center(), "Edit card"},
        {"handle", planned, SceneBoardCard::partRect(card, SceneBoardCard::Part::handle).center(), "Drag to change status"},
        {"the card's text", planned, QPoint(card.center().x(), card.top() + SceneBoardCard::padding + 4), ""},
        {"below the last card", planned, belowTheCard, ""},
        {"an emptied column", drafting, drafting->viewport()->rect().center(), ""},
    };
    // An empty string in a case means that no tooltip may appear at that point.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(tooltipAt(c.list, c.at), QString::fromUtf8(c.tooltip));
    }
}

// Follows one chapter through a cancelled edit, a saved one and two refused writes. Each step
// starts from what the previous one left in the store.
TEST_F(SceneBoardTest, EditWritesAllSixValuesAndAFailedWriteIsShownAndReloaded)
{
    const qint64 chapter = node(QStringLiteral("Old"), BookNodeType::chapter, {}, BookNodeStatus::planned,
                                QStringLiteral("Old summary"));
    open();
    // Cancelled: nothing is written.
    board->editNode(*db->getNode(chapter));
    // No draft is queued yet, so the scripted prompt cancelled the edit.
    EXPECT_EQ(db->writes, 0);

    // The values are title, summary, status, in export, title in export and start on a new page.
    // The first three differ from what the node was created with.
    prompts.drafts.push_back(SceneBoardDraft{QStringLiteral("New"), QString(), BookNodeStatus::needsRevision, false,
                                             false, true});
    board->editNode(*db->getNode(chapter));
    // Read back from the database, so the checks cover what was stored and not what the board
    // holds.
    const BookNode stored = *db->getNode(chapter);
    EXPECT_EQ(stored.title, QStringLiteral("New"));
    EXPECT_EQ(stored.summary, QString());
    EXPECT_EQ(stored.status, BookNodeStatus::needsRevision);
    EXPECT_FALSE(stored.includeInExport);
    EXPECT_FALSE(stored.includeTitleInExport);
    EXPECT_TRUE(stored.startOnNewPage);
    EXPECT_EQ(board->cardIds(BookNodeStatus::needsRevision), std::vector<qint64>{chapter});
    // All six values go out in one edit, which refreshes the project once.
    EXPECT_EQ(refreshes, 1);

    // The store refuses: the message says so and the board shows what is stored.
    db->failWrites = true;
    prompts.drafts.push_back(SceneBoardDraft{QStringLiteral("Lost"), QString(), BookNodeStatus::ready, true, true, false});
    board->editNode(*db->getNode(chapter));
    // A status move meets the same refusal as an edit, so the second message has the same text as
    // the first.
    board->moveToStatus(chapter, BookNodeStatus::hidden);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Section could not be saved: The disk is full."),
                                     QStringLiteral("Section could not be saved: The disk is full.")}));
    // Neither the ready status from the draft nor the hidden status from the move may stay on the
    // board. It goes back to the stored status and title, and the refresh count stays at 1.
    EXPECT_EQ(board->cardIds(BookNodeStatus::needsRevision), std::vector<qint64>{chapter});
    EXPECT_EQ(board->data().nodes.front().title, QStringLiteral("New"));
    EXPECT_EQ(refreshes, 1);
}

// Drives the dialog without exec(), so the test can look at it between a refused save and an
// accepted one.
TEST_F(SceneBoardTest, TheEditDialogTrimsAndRefusesABlankTitle)
{
    BookNode node;
    node.title = QStringLiteral("Title");
    node.summary = QStringLiteral("Summary");
    node.status = BookNodeStatus::ready;
    // The title flag below is true while the section is out of the export. The final draft must
    // still carry that true, although its checkbox is locked.
    node.includeInExport = false;
    node.includeTitleInExport = true;
    SceneBoardEditDialog dialog(node);
    auto *title = dialog.findChild<QLineEdit *>(QStringLiteral("sceneBoardEditTitle"));
    auto *summary = dialog.findChild<QPlainTextEdit *>(QStringLiteral("sceneBoardEditSummary"));
    auto *save = dialog.findChild<QPushButton *>(QStringLiteral("sceneBoardEditSave"));
    // With the section out of the export the title flag is locked but kept.
    EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("sceneBoardEditIncludeTitle"))->isEnabled());
    auto *error = dialog.findChild<QLabel *>(QStringLiteral("sceneBoardEditTitleError"));
    ASSERT_TRUE(error);
    dialog.show();
    // A widget has keyboard focus only in the active window, so the later hasFocus() check needs
    // the dialog to be active first.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_FALSE(error->isVisible());
    title->setText(QStringLiteral("   "));
    // The refusal says why and hands the title field the keyboard again.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(dialog.draft());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Enter a title"));
    EXPECT_TRUE(title->hasFocus());
    // The first keystroke in the title field takes the message away, without waiting for another
    // save.
    QTest::keyClicks(title, QStringLiteral("x"));
    EXPECT_FALSE(error->isVisible());
    title->setText(QStringLiteral("  Trimmed  "));
    summary->setPlainText(QStringLiteral("   "));
    save->click();
    ASSERT_TRUE(dialog.draft());
    // The title loses its outer spaces, a summary of spaces becomes empty, and the status and both
    // export flags come through as they were given.
    EXPECT_EQ(*dialog.draft(), (SceneBoardDraft{QStringLiteral("Trimmed"), QString(), BookNodeStatus::ready, false, true,
                                                false}));
}

TEST_F(SceneBoardTest, AnOpenCardDialogKeepsWhatWasTypedWhenTheProgramEnds)
{
    // The window's registry saves what the open dialog holds, as Save would;
    // a blank title is still refused, and the dialog is then cancelled.
    WorkspaceSaveRegistry saves;
    DialogSceneBoardPrompts dialogs(&saves);
    BookNode node;
    node.title = QStringLiteral("Old");
    // Must be called before editCard(), which does not return until its dialog closes. The zero
    // timer fires inside the dialog's own event loop, and the texts are captured by value because
    // the parameters are gone by then.
    const auto typeThenEnd = [&saves](QString title, QString summary) {
        QTimer::singleShot(0, [&saves, title, summary]() {
            auto *dialog = qobject_cast<SceneBoardEditDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->titleField()->setText(title);
            QTest::keyClicks(dialog->summaryField(), summary);
            saves.flushAll();
            // Still visible means the save was refused. The dialog has to be rejected here, or
            // editCard() would never return.
            if (dialog->isVisible())
                dialog->reject();
        });
    };
    typeThenEnd(QStringLiteral("New title"), QStringLiteral("Typed just before the end."));
    const std::optional<SceneBoardDraft> draft = dialogs.editCard(nullptr, node);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->title, QStringLiteral("New title"));
    EXPECT_EQ(draft->summary, QStringLiteral("Typed just before the end."));
    // Once its dialog has closed, nothing may stay registered, or a later flush could reach a
    // dialog that is gone.
    EXPECT_EQ(saves.size(), 0);

    // An empty title is refused by the flush, so the dialog stays open, the timer rejects it, and
    // no draft comes back.
    typeThenEnd(QString(), QStringLiteral("No title"));
    EXPECT_FALSE(dialogs.editCard(nullptr, node));
}

TEST_F(SceneBoardTest, ThePickerKeepsHiddenTicksAndClearEmptiesThem)
{
    std::vector<PlanningItem> items{{1, PlanningItemType::character, QStringLiteral("Anna"), QStringLiteral("A spy"), {}, {}},
                                    {2, PlanningItemType::character, QStringLiteral("Boris"), {}, {}, {}}};
    // Boris starts out ticked, which is why the button reads "Apply (1)" before anything is
    // clicked.
    BoardFilterPickerDialog picker(PlanningItemType::character, items, {2});
    auto *search = picker.findChild<QLineEdit *>(QStringLiteral("boardFilterSearch"));
    auto *apply = picker.findChild<QPushButton *>(QStringLiteral("boardFilterApply"));
    EXPECT_EQ(apply->text(), QStringLiteral("Apply (1)"));
    search->setText(QStringLiteral("spy")); // summaries are not searched
    EXPECT_TRUE(picker.showsNoItems());
    search->setText(QStringLiteral("ann"));
    EXPECT_FALSE(picker.showsNoItems());
    auto *list = picker.findChild<CollectionCheckList *>(QStringLiteral("boardFilterList"));
    // Row 0 is Anna, the one item that matches "ann".
    list->setChecked(0, true);
    // The earlier choice keeps its place and the new one goes to the end, so the order is {2, 1}.
    EXPECT_EQ(picker.selectedIds(), (std::vector<qint64>{2, 1})); // Boris stays while hidden
    EXPECT_EQ(apply->text(), QStringLiteral("Apply (2)"));
    // The search still hides Boris at this point, so clearing must also reach ticks that are out
    // of sight.
    picker.findChild<QPushButton *>(QStringLiteral("boardFilterClear"))->click();
    EXPECT_TRUE(picker.selectedIds().empty());
    EXPECT_EQ(apply->text(), QStringLiteral("Apply (0)"));
}

} // namespace
