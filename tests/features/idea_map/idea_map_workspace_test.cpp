// The idea map workspace on a real project file: loading and its failure,
// boards, the toolbar's rules, the inspector's commands, arrange with undo,
// and revealing an item another screen asked for.
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_details_panel.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_project_items_panel.h"
#include "features/idea_map/idea_map_structure_commands.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "features/idea_map/idea_map_toolbar.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "idea_map_canvas_harness.h"
#include "support/fake_platform.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "support/event_wait.h"
#include "support/theme_for_test.h"

#include <QComboBox>
#include <QDrag>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QToolButton>
#include <qcoro/qcorosignal.h>

using namespace zembra;
using namespace zembra::testing;

namespace {

// A project whose board list can be made to fail, for the failed state.
class FlakyProjectDatabase : public FailingProjectDatabase
{
public:
    using FailingProjectDatabase::FailingProjectDatabase;
    // How many of the coming board list reads fail. Each failure uses up one, so a value of 1
    // breaks the first load and lets the retry through.
    int failBoardLists = 0;

    // Throws before the real read, as an unreadable file would, and goes back to the stored boards
    // once the count is used up.
    std::vector<IdeaMapBoard> listIdeaMapBoards() override
    {
        if (failBoardLists > 0) {
            --failBoardLists;
            throw std::runtime_error("disk unreadable");
        }
        return FailingProjectDatabase::listIdeaMapBoards();
    }
};

// Holds a board's read until the test lets it through.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // Awaited by the board reader of a test; emitting it lets the waiting read go on.
    void opened();
};

// Runs the whole workspace on a real project file. Tests usually write their rows through the
// database, call open(), act through the controller, toolbar or inspector, and then read the store
// again. The accessors reach into the workspace, so they need open() first, while note() works
// before it.
class IdeaMapWorkspaceTest : public ::testing::Test
{
protected:
    // A fixed size keeps the toolbar's layout and the visible centre of the map the same from test
    // to test.
    static constexpr QSize kSize{1400, 800};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_shared<FlakyProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
        qint64 clock = 1700000000000;
        // The clock moves on by a second at each reading, so rows written one after another have
        // different times, and the tests can rely on which board was updated last.
        db->setClock([clock]() mutable { return clock += 1000; });
    }

    // The workspace must go before the fixture's members: its callbacks write to opened, messages
    // and handled, and the last two and opened are declared after it, so they would otherwise be
    // destroyed first.
    void TearDown() override { workspace.reset(); }

    // Builds new inputs at each call, with the nodes read at that moment. A node created after
    // open() is therefore seen once setInputs(inputs()) is called. No focus target is set here,
    // which makes these inputs also the way to end an earlier request.
    IdeaMapWorkspaceInputs inputs()
    {
        IdeaMapWorkspaceInputs in;
        in.database = db;
        in.planning = db;
        in.nodes = db->listNodes();
        in.prompts = &prompts;
        in.openNode = [this](qint64 id) { opened.push_back(id); };
        in.focusHandled = [this] { ++handled; };
        // Messages are kept in English, so the checks do not depend on the language shown.
        in.showMessage = [this](const UiText &text) { messages.push_back(text.english()); };
        return in;
    }

    // Shows the workspace as the window would, laid out at a fixed size.
    void open(std::optional<IdeaMapFocusTarget> focus = std::nullopt)
    {
        IdeaMapWorkspaceInputs in = inputs();
        in.focusTarget = focus;
        workspace = std::make_unique<IdeaMapWorkspace>(std::move(in));
        workspace->resize(kSize);
        workspace->show();
        // Delivers the pending show and layout events, so sizes read afterwards are the laid out
        // ones.
        QApplication::processEvents();
    }

    IdeaMapWorkspaceController &controller() { return *workspace->controller(); }
    IdeaMapBoardController &board() { return controller().board(); }
    IdeaMapToolbar &toolbar() { return *workspace->toolbar(); }
    // Needs a loaded board: the optional is read without a check.
    qint64 boardId() { return *board().document().boardId(); }

    qint64 note(const QString &title, double x, double y, double width = 232, double height = 132)
    {
        // The note goes to the default board, whichever board is shown, and that board is made if
        // the file has none yet.
        return db->createIdeaMapCard(db->getOrCreateIdeaMapBoard().id, IdeaMapCardKind::note, title, QString(), x, y,
                                     width, height);
    }

    // The enabled state of a toolbar button or menu button.
    bool enabled(const char *name) { return toolbar().button(QString::fromLatin1(name))->isEnabled(); }
    void press(const char *name)
    {
        IconButton *button = toolbar().button(QString::fromLatin1(name));
        // A click on a disabled button does nothing, so the state is checked first and the failure
        // names the button. The assertion leaves this helper, not the test that called it.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    // The inspector's shown widget with that object name.
    template<typename T = QWidget>
    T *inInspector(const QString &name)
    {
        // Widgets of the same name may exist but be hidden, so the first one shown inside the
        // inspector is taken; null means that none is shown.
        for (T *widget : workspace->inspector()->findChildren<T *>(name)) {
            if (widget->isVisibleTo(workspace->inspector()))
                return widget;
        }
        return nullptr;
    }
    // The inspector's control with that object name, clicked.
    void inspectorClick(const QString &name)
    {
        auto *button = inInspector<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    QString inspectorText(const QString &name)
    {
        auto *label = inInspector<QLabel>(name);
        // A label that is not shown gives an empty text, the same as a label without text.
        return label ? label->text() : QString();
    }
    // The menu's entries by their English text (or value), with enabled state.
    static std::vector<std::pair<QString, bool>> entries(QMenu *menu)
    {
        std::vector<std::pair<QString, bool>> all;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                all.emplace_back(action->data().toString(), action->isEnabled());
        }
        return all;
    }
    // Finds an entry by the value in its data, not by the text on screen. An unknown value is
    // recorded as a failure and gives null.
    static QAction *entry(QMenu *menu, const QString &value)
    {
        for (QAction *action : menu->actions()) {
            if (action->data().toString() == value)
                return action;
        }
        ADD_FAILURE() << "no entry " << value.toStdString();
        return nullptr;
    }

    // Declared first and so destroyed last: the database is released before the folder that holds
    // its file is removed.
    QTemporaryDir dir;
    std::shared_ptr<FlakyProjectDatabase> db;
    // Takes the place of the dialogs. A test puts the answers in beforehand, and they are used in
    // order.
    ScriptedIdeaMapPrompts prompts;
    std::unique_ptr<IdeaMapWorkspace> workspace;
    std::vector<qint64> opened;
    std::vector<QString> messages;
    // Counts how often the workspace reported a focus request as dealt with; one request must add
    // exactly one.
    int handled = 0;
};

} // namespace

TEST_F(IdeaMapWorkspaceTest, TheFirstLoadMakesTheDefaultBoardAndOneBoardCannotBeDeleted)
{
    // The file is still empty, so the default board read below was made by this load.
    open();
    ASSERT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
    const std::vector<IdeaMapBoard> boards = db->listIdeaMapBoards();
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards.front().title, QStringLiteral("Idea map"));
    EXPECT_TRUE(boards.front().isDefault);
    EXPECT_EQ(board().document().boardId(), boards.front().id);
    EXPECT_EQ(toolbar().boardMenu()->currentText(), QStringLiteral("Idea map"));
    // Rename, no "Make default" for the only (default) board, and a disabled delete.
    EXPECT_EQ(entries(toolbar().settingsMenu()),
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("rename"), true}, {QStringLiteral("delete"), false}}));
    // The counter reads shown cards over all cards, so an empty board gives zero on both sides.
    EXPECT_EQ(toolbar().counterText(), QStringLiteral("0/0"));
    // The commands that need cards, a selection or history wait for them.
    for (const char *name : {"ideaMapUndo", "ideaMapRedo", "ideaMapCopy", "ideaMapDuplicate", "ideaMapRemoveSelected",
                             "ideaMapStructureItems", "ideaMapArrange", "ideaMapAutoArrange", "ideaMapConnections",
                             "ideaMapAddBranch"})
        EXPECT_FALSE(enabled(name)) << name;
    // These make something new or concern the board itself, so an empty board does not disable
    // them.
    for (const char *name : {"ideaMapAddNote", "ideaMapAddGroup", "ideaMapPaste", "ideaMapNewBoard", "ideaMapSettings"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(inInspector(QStringLiteral("ideaMapInspectorEmpty")));
}

TEST_F(IdeaMapWorkspaceTest, AFailedLoadOffersRetryWhichLoadsAgain)
{
    // Set before open(), so it is the first load that fails; the count is then used up.
    db->failBoardLists = 1;
    open();
    EXPECT_EQ(controller().state(), IdeaMapWorkspaceController::State::failed);
    auto *retry = workspace->findChild<QPushButton *>(QStringLiteral("ideaMapRetry"));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isVisible());
    // Without a board the toolbar has nothing to act on, so it gives way to the retry button.
    EXPECT_FALSE(toolbar().isVisible());
    retry->click();
    // No event loop turn lies between the click and this check: the second load is complete when
    // click() returns.
    EXPECT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
    EXPECT_TRUE(toolbar().isVisible());
    EXPECT_FALSE(retry->isVisible());
}

TEST_F(IdeaMapWorkspaceTest, BoardsAreCreatedMadeDefaultAndDeletedWithConfirmation)
{
    // One card on this board and none on the new one tells the two apart when the shown board
    // changes.
    note(QStringLiteral("On the default board"), 100, 100);
    open();
    const qint64 first = boardId();
    prompts.names = {QStringLiteral("Subplots")};
    press("ideaMapNewBoard");
    // Creating a board also shows it, so this is the id of the new one.
    const qint64 second = boardId();
    EXPECT_NE(second, first);
    EXPECT_TRUE(board().document().cards().empty());
    EXPECT_FALSE(controller().currentBoard()->isDefault);
    ASSERT_EQ(toolbar().boardMenu()->count(), 2);
    EXPECT_EQ(toolbar().boardMenu()->itemText(1), QStringLiteral("Subplots"));
    EXPECT_EQ(toolbar().boardMenu()->currentIndex(), 1);
    // The new board is not the default and is not alone, so the menu gains an entry for making it
    // the default and its delete entry is enabled.
    EXPECT_EQ(entries(toolbar().settingsMenu()),
              (std::vector<std::pair<QString, bool>>{
                  {QStringLiteral("rename"), true}, {QStringLiteral("default"), true}, {QStringLiteral("delete"), true}}));

    // Renaming to the same title (blanks trimmed by the dialog) changes nothing.
    prompts.names = {QStringLiteral("Subplots")};
    entry(toolbar().settingsMenu(), QStringLiteral("rename"))->trigger();
    EXPECT_EQ(db->listIdeaMapBoards().at(1).title, QStringLiteral("Subplots"));

    entry(toolbar().settingsMenu(), QStringLiteral("default"))->trigger();
    EXPECT_TRUE(controller().currentBoard()->isDefault);
    // The default board is listed first. The change therefore moves this board from row 1 to row 0
    // and the earlier default to row 1, the row activated further down.
    EXPECT_EQ(controller().boards().front().id, second);
    EXPECT_EQ(toolbar().boardMenu()->currentIndex(), 0);

    // The board menu switches, and the modes outlast it; a refused
    // confirmation keeps the board.
    press("ideaMapSelectMode");
    press("ideaMapConnectMode");
    // Turning connect on switches select off, while turning select on leaves connect alone.
    // Pressing select once more is what leaves both modes on for the switch.
    press("ideaMapSelectMode");
    // Emits what the menu emits when a user picks row 1, without opening its list.
    toolbar().boardMenu()->activated(1);
    EXPECT_EQ(boardId(), first);
    EXPECT_EQ(board().document().cards().size(), 1u);
    EXPECT_TRUE(board().selection().connectMode);
    EXPECT_TRUE(board().selection().selectMode);
    EXPECT_TRUE(toolbar().button(QStringLiteral("ideaMapConnectMode"))->isSelected());
    // The answers are used in order: the first delete is refused, the second confirmed.
    prompts.confirmations = {false, true};
    entry(toolbar().settingsMenu(), QStringLiteral("delete"))->trigger();
    EXPECT_EQ(db->listIdeaMapBoards().size(), 2u);
    entry(toolbar().settingsMenu(), QStringLiteral("delete"))->trigger();
    ASSERT_EQ(db->listIdeaMapBoards().size(), 1u);
    // The deleted board was the one shown, so the remaining one takes its place.
    EXPECT_EQ(boardId(), second);
    // Delete is the last entry, and it is disabled again now that one board is left.
    EXPECT_FALSE(entries(toolbar().settingsMenu()).back().second);
}

TEST_F(IdeaMapWorkspaceTest, DeletingTheDefaultOfThreeShowsTheMostRecentlyUpdatedOther)
{
    open();
    const qint64 original = boardId();
    // Both boards are written past the open workspace. The stepping clock gives the second the
    // later time, which decides the outcome below.
    const qint64 older = db->createIdeaMapBoard(QStringLiteral("Older")).id;
    const qint64 newer = db->createIdeaMapBoard(QStringLiteral("Newer")).id;
    // Opening again makes the workspace read the two boards that were added behind its back.
    workspace.reset();
    open();
    ASSERT_EQ(boardId(), original);
    prompts.confirmations = {true};
    entry(toolbar().settingsMenu(), QStringLiteral("delete"))->trigger();
    EXPECT_EQ(boardId(), newer);
    // A project keeps a default board: when the old one is deleted, the board shown next takes
    // over the role.
    EXPECT_TRUE(controller().currentBoard()->isDefault);
    EXPECT_EQ(controller().boards().size(), 2u);
    EXPECT_NE(controller().boards().back().id, newer);
    // The new default stands first, so the older board is at the end of the list.
    EXPECT_EQ(controller().boards().back().id, older);
}

TEST_F(IdeaMapWorkspaceTest, TheInspectorsSizeStepsClampAndStillWrite)
{
    // Both sizes start close to a limit. The width reaches 560 with one press and stays there; the
    // height, 96, would come to 80 by the step of 16 seen in the last row, and is held at 88.
    const qint64 card = note(QStringLiteral("Wide"), 100, 100, 552, 96);
    const qint64 group = db->createIdeaMapGroup(db->getOrCreateIdeaMapBoard().id, QStringLiteral("Act"), 900, 600, 290, 170);
    open();
    board().gestures().selectCard(card, false);
    const struct {
        const char *button;
        double width;
        double height;
    } cardSteps[] = {
        {"ideaMapIncreaseWidth", 560, 96},
        {"ideaMapIncreaseWidth", 560, 96}, // stays, but takes an undo step and writes
        {"ideaMapDecreaseHeight", 560, 88},
        {"ideaMapDecreaseHeight", 560, 88},
        {"ideaMapIncreaseHeight", 560, 104},
    };
    size_t undoSteps = 0;
    for (const auto &step : cardSteps) {
        SCOPED_TRACE(step.button);
        inspectorClick(QString::fromLatin1(step.button));
        // Read from the store after each press, so the check covers the write and not just the
        // number in the inspector.
        const IdeaMapCard stored = find(db->listIdeaMapCards(boardId()), card);
        EXPECT_EQ(stored.width, step.width);
        EXPECT_EQ(stored.height, step.height);
        EXPECT_EQ(inspectorText(QStringLiteral("ideaMapValueWidth")), QString::number(step.width));
        EXPECT_TRUE(board().document().canUndo());
        // Counts presses rather than changes, because a press at the limit also makes an undo
        // step.
        ++undoSteps;
    }
    // The palette colour the card already has is written again all the same.
    inspectorClick(QStringLiteral("idea-map-color-4294963896"));
    // The button's name carries the colour as a decimal number: 4294963896 is 0xFFFFF2B8.
    EXPECT_EQ(find(db->listIdeaMapCards(boardId()), card).colorValue, 0xFFFFF2B8);
    // Runs once more than the five size presses, to take back the colour as well. Six undos must
    // empty the history exactly; a press without a step of its own would show up here.
    for (size_t i = 0; i <= undoSteps; ++i)
        board().undo();
    EXPECT_EQ(find(db->listIdeaMapCards(boardId()), card).width, 552);
    EXPECT_FALSE(board().document().canUndo());

    // Clears the card selection first, so the inspector's size buttons act on the group.
    board().gestures().tapBackground();
    board().gestures().selectGroup(group);
    const struct {
        const char *button;
        double width;
        double height;
    } groupSteps[] = {
        {"ideaMapDecreaseWidth", 280, 170}, // 290 - 32 clamps to 280, not 258
        {"ideaMapDecreaseWidth", 280, 170},
        {"ideaMapDecreaseHeight", 280, 160},
        {"ideaMapIncreaseWidth", 312, 160},
    };
    // The same buttons as for the card, with the group's own limits: the width stops at 280 and
    // the height at 160. From 280 one press up gives 280 + 32 = 312.
    for (const auto &step : groupSteps) {
        SCOPED_TRACE(step.button);
        inspectorClick(QString::fromLatin1(step.button));
        const IdeaMapGroup stored = find(db->listIdeaMapGroups(boardId()), group);
        EXPECT_EQ(stored.width, step.width);
        EXPECT_EQ(stored.height, step.height);
    }
    inspectorClick(QStringLiteral("idea-map-color-864447155")); // 0x33866AB3
    EXPECT_EQ(find(db->listIdeaMapGroups(boardId()), group).colorValue, 0x33866AB3);
}

// A card text of megabytes reaches the inspector only as far as its lines
// show it: the label neither holds nor lays out the whole text.
TEST_F(IdeaMapWorkspaceTest, TheInspectorTakesOnlyTheShownPartOfALongText)
{
    // The sentence has 35 characters, so the text is 2,100,000 characters long, far above the
    // 10,000 allowed below.
    const QString body = QStringLiteral("The keeper wrote a letter at dawn. ").repeated(60'000);
    const qint64 card = db->createIdeaMapCard(db->getOrCreateIdeaMapBoard().id, IdeaMapCardKind::note,
                                              QStringLiteral("Letters"), body, 100, 100, 232, 132);
    open();
    board().gestures().selectCard(card, false);
    const QString shown = inspectorText(QStringLiteral("ideaMapInspectorBody"));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), 10'000);
    // The text is cut and nothing is put in: a mark added at the end would no longer be a
    // beginning of the body.
    EXPECT_TRUE(body.startsWith(shown));
}

TEST_F(IdeaMapWorkspaceTest, TheInspectorFollowsTheSelection)
{
    const qint64 a = note(QStringLiteral("Harbour"), 100, 100);
    // The card is stored with the title \"Ch\" but linked to a node called \"Chapter one\". The
    // different titles show below that the inspector gives the node's title.
    const qint64 b = db->createIdeaMapCard(db->getOrCreateIdeaMapBoard().id, IdeaMapCardKind::bookNode, QStringLiteral("Ch"),
                                           QString(), 400, 100, 232, 132,
                                           db->createNode(QStringLiteral("Chapter one"), BookNodeType::chapter));
    // The group is not linked to any card here; it takes in both cards by where they lie.
    const qint64 group = db->createIdeaMapGroup(db->getOrCreateIdeaMapBoard().id, QStringLiteral("Act"), 50, 50);
    open();
    const auto has = [this](const char *name) {
        return inInspector(QString::fromLatin1(name)) != nullptr;
    };
    board().gestures().selectCard(a, false);
    EXPECT_TRUE(has("ideaMapEditNote"));
    EXPECT_FALSE(has("ideaMapOpenInEditor"));
    EXPECT_EQ(inspectorText(QStringLiteral("ideaMapInspectorTitle")), QStringLiteral("Harbour"));
    board().gestures().selectCard(b, false);
    EXPECT_FALSE(has("ideaMapEditNote"));
    inspectorClick(QStringLiteral("ideaMapOpenInEditor"));
    // The callback must get the id of the node, not that of the card that stands for it.
    EXPECT_EQ(opened, std::vector<qint64>{*find(db->listIdeaMapCards(boardId()), b).bookNodeId});
    EXPECT_EQ(inspectorText(QStringLiteral("ideaMapInspectorTitle")), QStringLiteral("Chapter one"));

    // With true the card joins the selection instead of replacing it, so the inspector changes to
    // its view for several cards.
    board().gestures().selectCard(a, true);
    auto *count = inInspector<LocalizedText>(QStringLiteral("ideaMapSelectionCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->englishText(), QStringLiteral("2 cards selected"));
    EXPECT_TRUE(enabled("ideaMapArrange"));

    // The cards must be let go before the group is chosen, or the inspector would still be about
    // them.
    board().gestures().tapBackground();
    board().gestures().selectGroup(group);
    auto *members = inInspector<LocalizedText>(QStringLiteral("ideaMapGroupCount"));
    ASSERT_TRUE(members);
    EXPECT_EQ(members->englishText(), QStringLiteral("2 cards in group"));
    inspectorClick(QStringLiteral("ideaMapToggleGroup"));
    EXPECT_TRUE(find(db->listIdeaMapGroups(boardId()), group).collapsed);
    // Collapsed, the group's cards are hidden: the counter says so.
    EXPECT_EQ(toolbar().counterText(), QStringLiteral("0/2"));
    inspectorClick(QStringLiteral("ideaMapDeleteGroup"));
    EXPECT_TRUE(db->listIdeaMapGroups(boardId()).empty());
    // Deleting the group removes the frame alone: both cards remain and are shown again.
    EXPECT_EQ(toolbar().counterText(), QStringLiteral("2/2"));
    EXPECT_TRUE(has("ideaMapInspectorEmpty"));
}

TEST_F(IdeaMapWorkspaceTest, TheCounterAndTheZoomButtonsFollowFilterSearchAndScale)
{
    note(QStringLiteral("Harbour"), 100, 100);
    note(QStringLiteral("Storm"), 400, 100);
    open();
    EXPECT_EQ(toolbar().counterText(), QStringLiteral("2/2"));
    toolbar().searchField()->setText(QStringLiteral("  storm "));
    // The query is kept without the blanks typed around it.
    EXPECT_EQ(board().document().searchQuery(), QStringLiteral("storm"));
    EXPECT_EQ(toolbar().counterText(), QStringLiteral("1/2"));
    // The filter works together with the search: neither note is a picture, so even the one that
    // matched disappears.
    entry(toolbar().filterMenu(), QStringLiteral("Images"))->trigger();
    EXPECT_EQ(toolbar().counterText(), QStringLiteral("0/2"));
    EXPECT_TRUE(toolbar().button(QStringLiteral("ideaMapFilter"))->isSelected());
    EXPECT_TRUE(entry(toolbar().filterMenu(), QStringLiteral("Images"))->isChecked());

    // The first row shows the rounding, 123.4 to 123%. The other two are the ends of the range,
    // where the button leading further out or in is disabled.
    const struct {
        double scale;
        QString label;
        bool zoomOut;
        bool zoomIn;
    } zooms[] = {
        {1.234, QStringLiteral("123%"), true, true},
        {0.25, QStringLiteral("25%"), false, true},
        {4, QStringLiteral("400%"), true, false},
    };
    for (const auto &z : zooms) {
        SCOPED_TRACE(z.scale);
        board().changeView([&](IdeaMapViewState &view) { view.setTransform({}, z.scale); });
        EXPECT_EQ(toolbar().zoomText(), z.label);
        EXPECT_EQ(enabled("ideaMapZoomOut"), z.zoomOut);
        EXPECT_EQ(enabled("ideaMapZoomIn"), z.zoomIn);
    }
    press("ideaMapZoomOut");
    // The last row left the scale at 4, so one press goes from 400% to 320%, four fifths of it.
    EXPECT_EQ(toolbar().zoomText(), QStringLiteral("320%"));
}

TEST_F(IdeaMapWorkspaceTest, UndoOfAnArrangeRestoresEveryPositionInTheFile)
{
    // The three cards differ in position, and B and C also in width or height, so a stack made in
    // the wrong order or from the wrong sizes gives other numbers.
    const qint64 a = note(QStringLiteral("A"), 500, 300);
    const qint64 b = note(QStringLiteral("B"), 100, 120, 260, 132);
    const qint64 c = note(QStringLiteral("C"), 300, 700, 232, 220);
    open();
    const std::vector<IdeaMapCard> before = db->listIdeaMapCards(boardId());
    // B is selected first on purpose: the order of selecting must not decide which card stays in
    // place.
    board().gestures().selectCard(b, false);
    board().gestures().selectCard(a, true);
    board().gestures().selectCard(c, true);
    entry(toolbar().arrangeMenu(), QStringLiteral("Stack vertically"))->trigger();
    // The anchor is the first selected card in card order: A.
    EXPECT_EQ(find(db->listIdeaMapCards(boardId()), b).y, 300 + 132 + 12);
    // A ends at 432, B stands at 444 and ends at 576, and C follows at 588. C's own height of 220
    // plays no part.
    EXPECT_EQ(find(db->listIdeaMapCards(boardId()), c).y, 300 + 132 + 12 + 132 + 12);
    EXPECT_EQ(find(db->listIdeaMapCards(boardId()), c).x, 500);
    press("ideaMapUndo");
    // Whole cards are compared, so a field other than the position that came back changed would
    // fail too.
    EXPECT_EQ(db->listIdeaMapCards(boardId()), before);

    press("ideaMapAutoArrange");
    EXPECT_NE(db->listIdeaMapCards(boardId()), before);
    press("ideaMapUndo");
    EXPECT_EQ(db->listIdeaMapCards(boardId()), before);
    press("ideaMapRedo");
    // Redo must bring back the arranged place: A stood at x = 500 before and is put at 100.
    EXPECT_EQ(find(db->listIdeaMapCards(boardId()), a).x, 100);
}

TEST_F(IdeaMapWorkspaceTest, AFailedWriteIsReportedAndTheStoredValueShown)
{
    const qint64 card = note(QStringLiteral("Wide"), 100, 100, 300, 132);
    open();
    board().gestures().selectCard(card, false);
    // Set after the loading and selecting, so the press that follows is the write that fails.
    db->failCardUpdate = 1;
    inspectorClick(QStringLiteral("ideaMapIncreaseWidth"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), QStringLiteral("Idea map could not be saved: disk full"));
    // The width must not stay at the value that could not be stored: the document and the label
    // both go back to 300.
    EXPECT_EQ(board().document().card(card)->width, 300);
    EXPECT_EQ(inspectorText(QStringLiteral("ideaMapValueWidth")), QStringLiteral("300"));
}

TEST_F(IdeaMapWorkspaceTest, ALateReadOfAnotherBoardIsDropped)
{
    note(QStringLiteral("Default card"), 100, 100);
    // Each board gets one card with a title of its own, so the check at the end can tell whose
    // content is shown.
    const qint64 slow = db->createIdeaMapBoard(QStringLiteral("Slow")).id;
    db->createIdeaMapCard(slow, IdeaMapCardKind::note, QStringLiteral("Slow card"), QString(), 0, 0, 232, 132);
    const qint64 quick = db->createIdeaMapBoard(QStringLiteral("Quick")).id;
    db->createIdeaMapCard(quick, IdeaMapCardKind::note, QStringLiteral("Quick card"), QString(), 0, 0, 232, 132);
    open();
    Gate gate;
    // Replaces the reading of boards: the slow board waits at the gate, any other is read without
    // a pause. This puts the two loads in a fixed order without timing.
    controller().setBoardReader([this, &gate, slow](qint64 id) -> QCoro::Task<IdeaMapBoardContent> {
        if (id == slow)
            co_await qCoro(&gate, &Gate::opened);
        co_return IdeaMapBoardContent{{db->listIdeaMapCards(id), db->listIdeaMapConnections(id), db->listIdeaMapGroups(id)},
                                      {}};
    });
    // The call runs as far as the gate and then returns, which is why the loading state can be
    // seen at once. The task is kept so that its end can be awaited below.
    auto switching = controller().switchBoard(slow);
    EXPECT_EQ(controller().state(), IdeaMapWorkspaceController::State::loading);
    auto other = controller().switchBoard(quick);
    // The second switch completes while the first is still waiting, and the map is ready with the
    // newer choice.
    ASSERT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
    // From here the older read completes after the newer one, the order that could put the wrong
    // board on screen.
    emit gate.opened();
    // The awaited signal resumes the slow read from the event loop.
    for (int i = 0; i < 100 && !switching.isReady(); ++i)
        QApplication::processEvents();
    // Without this check the test would also pass if the slow read had not come back at all.
    ASSERT_TRUE(switching.isReady());
    // The late content is dropped: id, cards and state remain those of the board chosen last.
    EXPECT_EQ(boardId(), quick);
    ASSERT_EQ(board().document().cards().size(), 1u);
    EXPECT_EQ(board().document().cards().front().title, QStringLiteral("Quick card"));
    EXPECT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
}

TEST_F(IdeaMapWorkspaceTest, ARequestRevealsTheCardOnItsBoardBehindACollapsedGroup)
{
    const qint64 node = db->createNode(QStringLiteral("The storm"), BookNodeType::chapter);
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Other")).id;
    // Lies on a board that is not shown and inside the area of a collapsed group, so the reveal
    // has to switch the board and open the group.
    const qint64 card = db->createIdeaMapCard(other, IdeaMapCardKind::bookNode, QString(), QString(), 1000, 800, 232,
                                              132, node);
    const qint64 group = db->createIdeaMapGroup(other, QStringLiteral("Folded"), 900, 700);
    db->updateIdeaMapGroup(group, {.collapsed = true});
    open();
    // Above the limit for a reveal, so the check below can see the zoom being reduced.
    board().changeView([](IdeaMapViewState &view) { view.setTransform({}, 2.0); });
    // The request comes as new inputs to an open workspace, the way another screen would pass it
    // on.
    workspace->setInputs([&] {
        IdeaMapWorkspaceInputs in = inputs();
        in.focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::bookNode, node};
        return in;
    }());
    EXPECT_EQ(boardId(), other);
    // Opening the group is written to the file, not just shown.
    EXPECT_FALSE(find(db->listIdeaMapGroups(other), group).collapsed);
    EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{card});
    EXPECT_EQ(handled, 1);
    // The view is read after a turn of the event loop, when the reveal has had its chance to
    // centre the card.
    QApplication::processEvents();
    // Centred at the zoom of the moment, kept within 1.4.
    EXPECT_DOUBLE_EQ(board().view().scale(), 1.4);
    const QSizeF viewport = board().view().viewportSize();
    ASSERT_GT(viewport.width(), 0);
    // The middle of the card: 1000 plus half of 232 and 800 plus half of 132.
    const QPointF centre = board().view().toViewport(QPointF(1000 + 116, 800 + 66));
    EXPECT_NEAR(centre.x(), viewport.width() / 2, 0.01);
    EXPECT_NEAR(centre.y(), viewport.height() / 2, 0.01);
}

TEST_F(IdeaMapWorkspaceTest, ARequestForAnItemOnNoBoardAddsItsCardWhichUndoRemoves)
{
    const qint64 item = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Anna"),
                                               QStringLiteral("Keeper of the lighthouse"), std::nullopt);
    // A request while the map loads is answered by the load.
    open(IdeaMapFocusTarget{IdeaMapCardKind::planningItem, item});
    // The item was on no board, so the request itself made the card; no button was pressed.
    ASSERT_EQ(board().document().cards().size(), 1u);
    const IdeaMapCard added = board().document().cards().front();
    EXPECT_EQ(added.kind, IdeaMapCardKind::planningItem);
    EXPECT_EQ(added.planningItemId, item);
    EXPECT_EQ(added.title, QStringLiteral("Anna"));
    EXPECT_EQ(added.colorValue, 0xFFDFF2E1);
    EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{added.id});
    EXPECT_EQ(handled, 1);
    // The same item asked for again is found, not added twice.
    workspace->setInputs(inputs());
    // The inputs set just before carry no target. They end the first request, so the same target
    // counts as a new one and handled goes up to 2.
    workspace->setInputs([&] {
        IdeaMapWorkspaceInputs in = inputs();
        in.focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::planningItem, item};
        return in;
    }());
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);
    EXPECT_EQ(handled, 2);
    // A card added by a request is an ordinary undo step, although the user pressed nothing on the
    // map.
    press("ideaMapUndo");
    EXPECT_TRUE(db->listIdeaMapCards(boardId()).empty());
}

TEST_F(IdeaMapWorkspaceTest, ANewNoteLandsAtTheVisibleCentreKeptOnTheCanvas)
{
    open();
    const QSizeF canvas = board().document().canvasSize();
    const QSizeF viewport = board().view().viewportSize();
    ASSERT_GT(viewport.width(), 0);
    // The expected point is where the note's top left corner lands. The first row stops at 232 +
    // 40 and 132 + 40 short of the far edges, so the whole note fits with room beside it; the
    // second stops at 80 from the near ones. In the third the translation cancels half the
    // viewport and leaves 500 / 0.5 = 1000 and 350 / 0.5 = 700.
    const struct {
        const char *name;
        QPointF translation;
        double scale;
        QPointF expected;
    } cases[] = {
        {"panned far to the bottom right", {-100000, -100000}, 2, {canvas.width() - 272, canvas.height() - 172}},
        {"panned far to the top left", {100000, 100000}, 0.5, {80, 80}},
        {"centre in the open", {viewport.width() / 2 - 500, viewport.height() / 2 - 350}, 0.5, {1000, 700}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        board().changeView([&](IdeaMapViewState &view) { view.setTransform(c.translation, c.scale); });
        prompts.notes = {IdeaNoteDraft{QStringLiteral("Idea"), QString()}};
        press("ideaMapAddNote");
        // The new note is left selected, so its id can be taken from the selection.
        const IdeaMapCard added = find(db->listIdeaMapCards(boardId()), board().selection().selectedCardIds.at(0));
        EXPECT_NEAR(added.x, c.expected.x(), 1e-9);
        EXPECT_NEAR(added.y, c.expected.y(), 1e-9);
        EXPECT_EQ(added.width, 232);
        EXPECT_EQ(added.colorValue, 0xFFFFF2B8);
    }
    // A cancelled or empty note adds nothing and takes no undo step.
    const size_t cards = board().document().cards().size();
    // Each press takes one answer: the first stands for a cancelled dialog, the second for a note
    // without a title, which counts as empty even though it has a body.
    prompts.notes = {std::nullopt, IdeaNoteDraft{QString(), QStringLiteral("body only")}};
    press("ideaMapAddNote");
    press("ideaMapAddNote");
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), cards);
}

TEST_F(IdeaMapWorkspaceTest, ARevealOnTheShownBoardKeepsTheZoomWithinItsRange)
{
    const qint64 node = db->createNode(QStringLiteral("The storm"), BookNodeType::chapter);
    const qint64 card = db->createIdeaMapCard(db->getOrCreateIdeaMapBoard().id, IdeaMapCardKind::bookNode, QString(),
                                              QString(), 600, 400, 232, 132, node);
    open();
    // The search hides the card that is asked for, so the reveal has to clear the field before the
    // card can be seen.
    toolbar().searchField()->setText(QStringLiteral("nothing matches"));
    // The pairs are the zoom before and after. A reveal holds it between 0.6 and 1.4: 2.0 comes
    // down, 0.3 goes up and 1.0 is left as it is.
    for (const auto &[zoom, shown] : {std::pair{2.0, 1.4}, std::pair{0.3, 0.6}, std::pair{1.0, 1.0}}) {
        SCOPED_TRACE(zoom);
        board().changeView([zoom](IdeaMapViewState &view) { view.setTransform({}, zoom); });
        // Inputs without a target end the request of the round before, so the same target is
        // answered again.
        workspace->setInputs(inputs());
        IdeaMapWorkspaceInputs in = inputs();
        in.focusTarget = IdeaMapFocusTarget{IdeaMapCardKind::bookNode, node};
        workspace->setInputs(std::move(in));
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(board().view().scale(), shown);
        EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{card});
        EXPECT_TRUE(toolbar().searchField()->text().isEmpty());
        EXPECT_EQ(board().document().filter(), IdeaMapFilter::all);
        const QPointF centre = board().view().toViewport(QPointF(600 + 116, 400 + 66));
        EXPECT_NEAR(centre.x(), board().view().viewportSize().width() / 2, 0.01);
    }
    // Three requests found the card that was there; none added another.
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);
}

TEST_F(IdeaMapWorkspaceTest, TheConnectionsMenuNamesBothEndsAndEditsTheChosenOne)
{
    const qint64 board0 = db->getOrCreateIdeaMapBoard().id;
    const qint64 a = note(QStringLiteral("Harbour"), 100, 100);
    const qint64 b = note(QStringLiteral("Storm"), 400, 100);
    // The blanks around the label are there to be trimmed in the menu's text.
    db->createIdeaMapConnection(board0, a, b, QStringLiteral("  leads to "), true);
    db->createIdeaMapConnection(board0, b, a, QString(), false);
    open();
    EXPECT_TRUE(enabled("ideaMapConnections"));
    // Filled by hand, because the test does not open the menu.
    toolbar().fillConnectionsMenu();
    std::vector<QString> texts;
    for (const auto &[text, on] : entries(toolbar().connectionsMenu()))
        texts.push_back(text);
    // The store keeps an undirected connection from its smaller card id.
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Harbour -> Storm - leads to"),
                                           QStringLiteral("Harbour -- Storm")}));
    prompts.connections = {IdeaConnectionDraft{QStringLiteral("ends"), true, false}};
    // The entries follow the order of the stored connections, so entry 1 is the undirected one,
    // checked under the same position below.
    toolbar().connectionsMenu()->actions().at(1)->trigger();
    EXPECT_EQ(db->listIdeaMapConnections(board0).at(1).label, QStringLiteral("ends"));
    EXPECT_TRUE(db->listIdeaMapConnections(board0).at(1).directed);
}

#include "idea_map_workspace_test.moc"

namespace {

// The cards of a board that lie over one another, or closer than the gap a
// new card keeps, named for the failure.
std::vector<QString> overlapping(const std::vector<IdeaMapCard> &cards)
{
    std::vector<QString> found;
    const double gap = idea_map_board::kPlacementGap;
    for (size_t i = 0; i < cards.size(); ++i) {
        // Starting after i compares a pair once and a card not with itself.
        for (size_t j = i + 1; j < cards.size(); ++j) {
            const QRectF a(cards[i].x, cards[i].y, cards[i].width, cards[i].height);
            const QRectF b(cards[j].x, cards[j].y, cards[j].width, cards[j].height);
            // One of the two is grown by the gap, which is enough to measure the space between
            // them. Cards exactly the gap apart pass, because rectangles that merely touch do not
            // intersect.
            if (a.adjusted(-gap, -gap, gap, gap).intersects(b))
                found.push_back(cards[i].title + QStringLiteral(" / ") + cards[j].title);
        }
    }
    return found;
}

} // namespace

TEST_F(IdeaMapWorkspaceTest, ANewCardWhereOneStandsGoesBesideItCoveringNone)
{
    open();
    db->createImage(QStringLiteral("map.png"), QStringLiteral("image/png"), pngBytes(40, 30, Qt::red),
                    pngBytes(40, 30, Qt::red), 40, 30, std::nullopt, std::nullopt, std::nullopt, false);
    const QPointF centre = board().visibleCenter();
    // A new card is left selected, so the selection tells where the latest one was put.
    const auto selectedAt = [this] {
        const IdeaMapCard *shown = board().document().card(board().selection().selectedCardIds.at(0));
        return QPointF(shown->x, shown->y);
    };
    // The first card takes the place asked for.
    prompts.notes = {IdeaNoteDraft{QStringLiteral("Idea 0"), QString()}};
    press("ideaMapAddNote");
    // Compared exactly: on an empty board the place asked for is not moved at all.
    EXPECT_EQ(selectedAt(), centre);
    // Each new card at the same place goes beside the ones already there,
    // near it; the image card (larger) and a card tapped onto the pile too.
    for (int i = 1; i < 10; ++i) {
        prompts.notes = {IdeaNoteDraft{QStringLiteral("Idea %1").arg(i), QString()}};
        press("ideaMapAddNote");
    }
    // The picture card has a size of its own, so a free place for it must be found by that size
    // and not by a note's.
    board().createImageCard(db->listImages().at(0));
    prompts.notes = {IdeaNoteDraft{QStringLiteral("Tapped"), QString()}};
    // Slightly off the centre, so the place asked for differs from the others but is still
    // covered.
    board().createNote(centre + QPointF(5, -5));
    const std::vector<IdeaMapCard> cards = db->listIdeaMapCards(boardId());
    // Ten ideas, one picture card and the tapped note.
    ASSERT_EQ(cards.size(), 12u);
    EXPECT_EQ(overlapping(cards), std::vector<QString>{});
    const double gap = idea_map_board::kPlacementGap;
    for (const IdeaMapCard &card : cards) {
        SCOPED_TRACE(card.title.toStdString());
        // Near means within three picture card widths, gaps included, to either side; the next
        // line sets the same bound for the height.
        EXPECT_LE(std::abs(card.x - centre.x()), 3 * (idea_map_board::kImageCardWidth + gap));
        EXPECT_LE(std::abs(card.y - centre.y()), 3 * (idea_map_board::kImageCardHeight + gap));
    }
    // A place clear of every card keeps the place asked for.
    prompts.notes = {IdeaNoteDraft{QStringLiteral("Alone"), QString()}};
    board().createNote({3000, 2000});
    EXPECT_EQ(selectedAt(), QPointF(3000, 2000));
}

TEST_F(IdeaMapWorkspaceTest, TheMapsKeysWorkWithTheFocusOnTheInspectorAndTheToolbar)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    open();
    board().gestures().selectCard(a, false);
    QApplication::processEvents();
    // The inspector's own button, which stays whatever it shows.
    auto *hide = inInspector<QAbstractButton>(QStringLiteral("ideaMapHideInspector"));
    ASSERT_TRUE(hide);
    // The key must work although the focus is on a button and not on the canvas.
    hide->setFocus();
    // Delete on a button of the inspector removes the card; Ctrl+Z there
    // brings it back; Ctrl+D on a toolbar button duplicates it.
    QTest::keyClick(hide, Qt::Key_Delete);
    EXPECT_TRUE(db->listIdeaMapCards(boardId()).empty());
    QTest::keyClick(hide, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);
    // Duplicating needs a selection, so the restored card is selected again before the next key.
    board().gestures().selectCard(a, false);
    IconButton *fit = toolbar().button(QStringLiteral("ideaMapFit"));
    fit->setFocus();
    QTest::keyClick(fit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 2u);
    // In the search field the keys are the field's own.
    QLineEdit *search = toolbar().searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("ab"));
    // Backspace must shorten the text and not reach the map: the field goes from \"ab\" to \"a\"
    // and both cards stay.
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(search->text(), QStringLiteral("a"));
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 2u);
}

TEST_F(IdeaMapWorkspaceTest, TheStandardEditActionsReachTheMapAsSlotsOfTheWorkspace)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    note(QStringLiteral("B"), 500, 100);
    test::FakeRichClipboard clipboard;
    // The workspace is put together here instead of by open(), because the clipboard has to be
    // among its inputs from the start.
    IdeaMapWorkspaceInputs in = inputs();
    in.clipboard = &clipboard;
    workspace = std::make_unique<IdeaMapWorkspace>(std::move(in));
    workspace->resize(kSize);
    workspace->show();
    QApplication::processEvents();
    // What the window's Edit menu calls on the focused widget's parents.
    board().gestures().selectCard(a, false);
    // invokeMethod finds the slot by its name and gives false if there is none, so a renamed slot
    // fails here even though the code still compiles.
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "copy"));
    // The copied text begins with a line that marks it as cards of the map.
    EXPECT_TRUE(clipboard.text.startsWith(QStringLiteral("ZEMBRA_IDEA_MAP\n")));
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "paste"));
    ASSERT_EQ(db->listIdeaMapCards(boardId()).size(), 3u);
    // From here the count goes 3, 2 by undo, 1 by delete, 2 by undo, 1 by redo, 2 by undo and 3 by
    // duplicate.
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "undo"));
    ASSERT_EQ(db->listIdeaMapCards(boardId()).size(), 2u);
    // The action works on the selection, so it is set again after the undo.
    board().gestures().selectCard(a, false);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "deleteSelection"));
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "undo"));
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 2u);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "redo"));
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "undo"));
    board().gestures().selectCard(a, false);
    ASSERT_TRUE(QMetaObject::invokeMethod(workspace.get(), "duplicate"));
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 3u);
}

// The furthest right a widget ever reached while watched.
struct RightEdgeWatch : QObject
{
    // Starts at the present edge, so a widget that does not move reports its own place.
    explicit RightEdgeWatch(QWidget *watched) : furthest(watched->geometry().right())
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The geometry already holds the new values when these events arrive, so a width that
        // lasts for a moment between two layouts is caught too.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            furthest = std::max(furthest, static_cast<QWidget *>(watched)->geometry().right());
        // False passes the event on: watching must not change how the widget behaves.
        return false;
    }
    int furthest;
};

// The board menu is sized to its boards through the toolbar's row only: a
// change of theme, which draws the default board's star again, never leaves
// it wider than the place the row gives it, over the button beside it.
TEST_F(IdeaMapWorkspaceTest, TheBoardMenuKeepsItsPlaceInTheToolbarAfterAThemeChange)
{
    const qint64 main = db->getOrCreateIdeaMapBoard().id;
    // The long title makes the menu ask for much more width than the toolbar can give it.
    db->updateIdeaMapBoard(main, QStringLiteral("Research for the harbour chapters and the lighthouse keeper's letters"));
    db->createIdeaMapBoard(QStringLiteral("Plot"));
    test::ThemeForTest theme(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    open();
    QComboBox *boards = toolbar().boardMenu();
    IconButton *next = toolbar().button(QStringLiteral("ideaMapNewBoard"));
    // Narrow enough that the row gives the menu less than its boards ask for.
    int width = kSize.width();
    // Narrows by 50 pixels at a time until the menu gets less than it asks for. The bound of 600
    // ends the loop if that does not happen, and the check after it then fails.
    while (boards->width() >= boards->sizeHint().width() && width > 600) {
        width -= 50;
        workspace->resize(width, kSize.height());
        QApplication::processEvents();
    }
    ASSERT_LT(boards->width(), boards->sizeHint().width());
    ASSERT_TRUE(next->isVisible());
    // The left edge of the neighbouring button is the limit that the menu must not pass.
    const int place = next->geometry().left();
    ASSERT_LE(boards->geometry().right(), place);

    // Set up after the layout has settled, so what it records comes from the theme changes.
    // Comparing the end state alone would miss a menu that grew and was then put back.
    RightEdgeWatch widest(boards);
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        // Goes to dark and back to light, so the menu is drawn anew twice.
        theme.set(AppThemePalette::graphite, brightness);
        // Long enough for anything the menu queued to have run.
        bool settled = false;
        QTimer::singleShot(200, workspace.get(), [&settled] { settled = true; });
        ASSERT_TRUE(test::waitUntil([&settled] { return settled; }));
    }
    EXPECT_LE(widest.furthest, place);
    EXPECT_LE(boards->geometry().right(), next->geometry().left());
}

TEST_F(IdeaMapWorkspaceTest, TheToolbarKeepsEveryControlInReachAtTwelveHundredPixels)
{
    open();
    const QStringList alwaysShown{QStringLiteral("ideaMapUndo"),    QStringLiteral("ideaMapSelectMode"),
                                  QStringLiteral("ideaMapConnectMode"), QStringLiteral("ideaMapZoomOut"),
                                  QStringLiteral("ideaMapZoomIn"),  QStringLiteral("ideaMapFit"),
                                  QStringLiteral("ideaMapMinimap"), QStringLiteral("ideaMapExport"),
                                  QStringLiteral("ideaMapImport"),  QStringLiteral("ideaMapFilter")};
    // From a width where some controls must leave the row up to one where all of them fit.
    for (const int width : {1100, 1200, 1400, 1800}) {
        SCOPED_TRACE(width);
        workspace->resize(width, kSize.height());
        QApplication::processEvents();
        IdeaMapToolbar &bar = toolbar();
        ASSERT_EQ(bar.width(), width);
        // Nothing scrolls: each control lies inside the row or waits in its menu.
        for (const QScrollBar *scroll : bar.findChildren<QScrollBar *>())
            EXPECT_FALSE(scroll->isVisible());
        // Read anew for each width, since it changes with the layout.
        const QList<IconButton *> overflow = bar.overflowButtons();
        IconButton *more = bar.button(QStringLiteral("ideaMapOverflow"));
        EXPECT_EQ(more->isVisible(), !overflow.isEmpty());
        for (IconButton *button : bar.findChildren<IconButton *>()) {
            if (button == more)
                continue;
            // Positions are taken in the toolbar's coordinates, because a button's own position is
            // relative to its direct parent.
            const QRect at(button->mapTo(&bar, QPoint(0, 0)), button->size());
            // A button is either in the menu and hidden, or visible and wholly inside the row. One
            // that is cut off at the edge fails.
            if (overflow.contains(button)) {
                EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
            } else {
                EXPECT_TRUE(button->isVisible() && QRect(0, 0, width, bar.height()).contains(at))
                    << button->objectName().toStdString();
            }
            if (alwaysShown.contains(button->objectName())) {
                EXPECT_FALSE(overflow.contains(button)) << button->objectName().toStdString();
            }
        }
        for (QWidget *field : {static_cast<QWidget *>(bar.searchField()), static_cast<QWidget *>(bar.boardMenu())}) {
            const QRect at(field->mapTo(&bar, QPoint(0, 0)), field->size());
            EXPECT_TRUE(field->isVisible() && QRect(0, 0, width, bar.height()).contains(at));
        }
        // The menu offers what left the row, with the buttons' own state.
        QMenu *menu = bar.overflowMenu();
        // The menu is filled when it is about to show; sending the signal does that without
        // opening a window.
        emit menu->aboutToShow();
        EXPECT_EQ(menu->actions().size(), overflow.size());
    }
    // The loop ended at 1800 pixels, where nothing is left over for the menu.
    EXPECT_TRUE(toolbar().overflowButtons().isEmpty());

    // An entry of the menu runs its button's command.
    workspace->resize(1100, kSize.height());
    QApplication::processEvents();
    // Makes sure that the button is really in the menu at this width, so the step below tests the
    // entry and not the button.
    ASSERT_TRUE(toolbar().overflowButtons().contains(toolbar().button(QStringLiteral("ideaMapAddGroup"))));
    emit toolbar().overflowMenu()->aboutToShow();
    prompts.names = {QStringLiteral("Act one")};
    // Entries of this menu are found by the object name of the button they stand for.
    entry(toolbar().overflowMenu(), QStringLiteral("ideaMapAddGroup"))->trigger();
    ASSERT_EQ(db->listIdeaMapGroups(boardId()).size(), 1u);

    // A growing counter moves nothing after it.
    workspace->resize(1200, kSize.height());
    QApplication::processEvents();
    IconButton *import = toolbar().button(QStringLiteral("ideaMapImport"));
    const int before = import->mapTo(&toolbar(), QPoint(0, 0)).x();
    // Much longer than the \"0/0\" of this board, so a counter that took its width from its text
    // would push the import button to the right.
    toolbar().findChild<QLabel *>(QStringLiteral("ideaMapCounter"))->setText(QStringLiteral("12345/12345"));
    QApplication::processEvents();
    EXPECT_EQ(import->mapTo(&toolbar(), QPoint(0, 0)).x(), before);
}

TEST_F(IdeaMapWorkspaceTest, TheControlsDrawnOnCardsAndGroupsSayWhatTheyDoInEitherLanguage)
{
    const qint64 card = note(QStringLiteral("A"), 100, 400);
    const qint64 open_ = db->createIdeaMapGroup(db->getOrCreateIdeaMapBoard().id, QStringLiteral("Open"), 600, 400);
    const qint64 shut = db->createIdeaMapGroup(db->getOrCreateIdeaMapBoard().id, QStringLiteral("Shut"), 600, 1000);
    db->updateIdeaMapGroup(shut, {.collapsed = true});
    open();
    // At half size the lowest group, at y = 1000, starts at 500 in the viewport, so all the
    // controls can be pointed at without scrolling.
    board().changeView([](IdeaMapViewState &view) { view.setTransform({0, 0}, 0.5); });
    IdeaMapCanvas *canvas = workspace->canvas();
    // The tooltip shown after a pause at the point; "-" where the canvas
    // shows none (the one shown before stays until it fades).
    const auto tooltipAt = [&](const QPointF &canvasPoint) {
        // The view's transform turns a point of the map into a point of the widget, which is what
        // a help event carries.
        const QPoint at = board().view().transform().map(canvasPoint).toPoint();
        QToolTip::showText(canvas->mapToGlobal(at), QStringLiteral("-"), canvas);
        QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
        // Sent directly, so the test need not wait for the pause that normally comes before a
        // tooltip.
        QApplication::sendEvent(canvas, &help);
        return QToolTip::text();
    };
    // The rectangles and the button places come from the same geometry helpers that the map has,
    // so the test holds no pixel numbers of its own.
    const QRectF cardRect = IdeaMapCanvasGeometry::cardRect(*board().document().card(card));
    const QRectF openRect = IdeaMapScene::placedGroupRect(*board().document().group(open_));
    const QRectF shutRect = IdeaMapScene::placedGroupRect(*board().document().group(shut));
    // The two groups differ in being open or collapsed, so the same button must give two texts.
    // The last row points at the middle of the card, where no control is drawn.
    const struct {
        QPointF at;
        const char *english;
        const char *russian;
    } cases[] = {
        {idea_map_layout::cardMenuButton(cardRect).center(), "Card actions", "Действия с карточкой"},
        {idea_map_layout::groupMenuButton(openRect).center(), "Group actions", "Действия с группой"},
        {idea_map_layout::groupCollapseButton(openRect).center(), "Collapse group", "Свернуть группу"},
        {idea_map_layout::groupCollapseButton(shutRect).center(), "Expand group", "Развернуть группу"},
        {cardRect.center(), "-", "-"},
    };
    for (const bool russian : {false, true}) {
        // The language is changed with the workspace open, so the texts must be looked up when the
        // tooltip is asked for.
        LocalizationScope::instance().setLocalizations(russian ? AppLocalizations(QStringLiteral("ru"))
                                                               : AppLocalizations());
        for (const auto &c : cases) {
            SCOPED_TRACE(c.english);
            EXPECT_EQ(tooltipAt(c.at), QString::fromUtf8(russian ? c.russian : c.english));
        }
    }
    // The language is shared by the whole process and has to be put back for the tests that
    // follow.
    LocalizationScope::instance().setLocalizations(AppLocalizations());
    QToolTip::hideText();
}

TEST_F(IdeaMapWorkspaceTest, SelectAndConnectAreFilledWhileOn)
{
    // A fixed theme gives the colours compared below known roles to come from.
    const test::ThemeForTest theme(AppTheme::build(AppThemePalette::classic, Brightness::light));
    open();
    IconButton *select = toolbar().button(QStringLiteral("ideaMapSelectMode"));
    IconButton *connect = toolbar().button(QStringLiteral("ideaMapConnectMode"));
    // Taken before anything is pressed, as the colour to differ from later.
    const QColor off = select->glyphColor();
    press("ideaMapSelectMode");
    EXPECT_TRUE(select->isSelected());
    EXPECT_FALSE(connect->isSelected());
    press("ideaMapConnectMode");
    // Turning connect on ends the select mode, so its button is no longer filled.
    EXPECT_FALSE(select->isSelected());
    EXPECT_TRUE(connect->isSelected());
    // The on glyph reads on the filled button and differs from the off one.
    const AppTheme &shown = ThemeScope::instance().theme();
    EXPECT_EQ(connect->glyphColor(), shown.color(ColorRole::onPrimary));
    EXPECT_NE(connect->glyphColor(), off);
    const QImage drawn = connect->grab().toImage();
    // Reads one pixel in the middle near the upper edge, a place for the button's filling and not
    // its glyph.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 3).rgb(), shown.color(ColorRole::primary).rgb());
}

// ---------------------------------------------------------------- project items

class IdeaMapProjectItemsTest : public IdeaMapWorkspaceTest
{
protected:
    // The panel and its parts belong to the workspace, so these accessors need open() first.
    IdeaMapProjectItemsPanel &panel() { return *workspace->projectItems(); }
    QListView &list() { return *panel().list(); }
    IdeaMapProjectItemsModel &rows() { return *panel().rows(); }

    // The titles the panel lists, in order.
    std::vector<QString> titles()
    {
        std::vector<QString> shown;
        for (int row = 0; row < rows().rowCount(); ++row)
            shown.push_back(rows().index(row).data().toString());
        return shown;
    }
    // Rows are looked up by title at each use, because searching and changing tabs renumbers them.
    // A title that is not listed is recorded as a failure and gives -1.
    int rowOf(const QString &title)
    {
        for (int row = 0; row < rows().rowCount(); ++row) {
            if (rows().index(row).data().toString() == title)
                return row;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return -1;
    }
    QString subtitle(const QString &title)
    {
        return rows().index(rowOf(title)).data(IdeaMapProjectItemsModel::bodyRole).toString();
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // As in Qt's own events, a move names no button of its own; the buttons held down go in
        // the separate set.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, list().viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        // The viewport is what receives the mouse in a scrolling view, and the points are in its
        // coordinates.
        QApplication::sendEvent(list().viewport(), &event);
    }
    // Scrolls the row into view and clicks its "Add to map" button.
    void clickAdd(const QString &title)
    {
        const QModelIndex index = rows().index(rowOf(title));
        // Must come before the rectangle is read: a row outside the visible part has no place
        // where it could be clicked.
        list().scrollTo(index);
        // The button is painted and not a widget, so its place is worked out from the rectangle of
        // the row.
        const QPoint at = IdeaMapProjectItemsPanel::addButtonRect(list().visualRect(index)).center();
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
};

TEST_F(IdeaMapProjectItemsTest, ItemsAddedOneAfterAnotherLieSideBySide)
{
    for (int i = 0; i < 8; ++i)
        db->createNode(QStringLiteral("Chapter %1").arg(i), BookNodeType::chapter);
    open();
    // Read before the first click, as the place that all eight clicks ask for.
    const QPointF centre = board().visibleCenter();
    for (int i = 0; i < 8; ++i)
        clickAdd(QStringLiteral("Chapter %1").arg(i));
    const std::vector<IdeaMapCard> cards = db->listIdeaMapCards(boardId());
    ASSERT_EQ(cards.size(), 8u);
    // The first card takes that place exactly, so the other seven have to find places beside it.
    EXPECT_EQ(QPointF(cards[0].x, cards[0].y), centre);
    // None covers another, not even in part.
    EXPECT_EQ(overlapping(cards), std::vector<QString>{});
}

TEST_F(IdeaMapProjectItemsTest, ALongBookIsListedWithoutAWidgetPerItem)
{
    // Twice as many items as the number of widgets allowed below, so one widget for each row would
    // fail.
    for (int i = 0; i < 60; ++i)
        db->createNode(QStringLiteral("Chapter %1").arg(i), BookNodeType::chapter);
    open();
    ASSERT_EQ(panel().shownReferences().size(), 60u);
    // The panel's own controls only: the rows are painted.
    EXPECT_LT(panel().findChildren<QWidget *>().size(), 30);
    EXPECT_TRUE(panel().findChildren<QWidget *>(QStringLiteral("ideaMapProjectItem")).isEmpty());
}

TEST_F(IdeaMapProjectItemsTest, TheListSearchesAddsAndMarksTheItemsTheMapShows)
{
    // The summary has a line break followed by a blank; the list must show both as a single space.
    const qint64 act = db->createNode(QStringLiteral("Act one"), BookNodeType::chapter,
                                      {.summary = QStringLiteral("Where the\n storm begins")});
    // The word searched for is in the summary alone and in capitals, so finding this row needs
    // both texts and no regard to case.
    db->createNode(QStringLiteral("Harbour"), BookNodeType::scene, {.summary = QStringLiteral("An ACT of kindness")});
    db->createNode(QStringLiteral("Epilogue"), BookNodeType::chapter);
    const qint64 trashed = db->createNode(QStringLiteral("Cut scene"), BookNodeType::scene);
    // Put in the trash before open(), so the panel must leave it out from its first listing.
    db->trashNode(trashed);
    db->createNode(QStringLiteral("The whole book"), BookNodeType::book);
    db->createPlanningItem(PlanningItemType::character, QStringLiteral("Anna"), QStringLiteral("Keeper"), std::nullopt);
    open();
    auto *empty = panel().findChild<QWidget *>(QStringLiteral("ideaMapProjectItemsEmpty"));
    ASSERT_TRUE(empty);

    // The book and the trash are never listed; a summary is one line.
    EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Act one"), QStringLiteral("Harbour"),
                                              QStringLiteral("Epilogue")}));
    EXPECT_EQ(subtitle(QStringLiteral("Act one")), QStringLiteral("Where the storm begins"));
    EXPECT_EQ(subtitle(QStringLiteral("Epilogue")), QString());

    // The search looks in titles and summaries in any case; blanks show all.
    const struct {
        const char *typed;
        std::vector<QString> listed;
    } searches[] = {
        {"act", {QStringLiteral("Act one"), QStringLiteral("Harbour")}},
        {"  EPI ", {QStringLiteral("Epilogue")}},
        {"   ", {QStringLiteral("Act one"), QStringLiteral("Harbour"), QStringLiteral("Epilogue")}},
        {"nothing like it", {}},
    };
    for (const auto &search : searches) {
        SCOPED_TRACE(search.typed);
        panel().searchField()->setText(QString::fromLatin1(search.typed));
        EXPECT_EQ(titles(), search.listed);
        // The notice and the list take turns: exactly one of them is visible for each search.
        EXPECT_EQ(empty->isVisible(), search.listed.empty());
        EXPECT_EQ(list().isVisible(), !search.listed.empty());
    }
    panel().searchField()->clear();
    // The second tab lists the planning items, which the first one did not show.
    panel().tabs()->setCurrentIndex(1);
    EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("Anna")});
    panel().tabs()->setCurrentIndex(0);

    // The add button puts the item's card at the visible centre, selected.
    const QPointF centre = board().visibleCenter();
    clickAdd(QStringLiteral("Act one"));
    const std::vector<IdeaMapCard> cards = db->listIdeaMapCards(boardId());
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].kind, IdeaMapCardKind::bookNode);
    // The card refers to the node by its id and takes the colour and size checked below.
    EXPECT_EQ(cards[0].bookNodeId, act);
    EXPECT_EQ(cards[0].colorValue, 0xFFDCEEF4);
    EXPECT_EQ(cards[0].width, 232);
    EXPECT_EQ(cards[0].height, 132);
    EXPECT_NEAR(cards[0].x, centre.x(), 1e-9);
    EXPECT_NEAR(cards[0].y, centre.y(), 1e-9);
    EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{cards[0].id});

    // Its row now says so, is disabled and carries nothing to drag.
    const int row = rowOf(QStringLiteral("Act one"));
    EXPECT_EQ(subtitle(QStringLiteral("Act one")), QStringLiteral("Already on this map"));
    EXPECT_TRUE(rows().index(row).data(IdeaMapProjectItemsModel::onMapRole).toBool());
    // Neither flag may be set, so the row can be neither used nor dragged.
    EXPECT_FALSE(rows().flags(rows().index(row)) & (Qt::ItemIsEnabled | Qt::ItemIsDragEnabled));
    // mimeData() hands a new object over to its caller, so the pointer is held to free it; an item
    // on the map gives null.
    EXPECT_EQ(std::unique_ptr<QMimeData>(rows().mimeData({rows().index(row)})), nullptr);
    // Its place stays empty of a button: a second click adds nothing.
    clickAdd(QStringLiteral("Act one"));
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);
    // Undo takes the card away and the row can be added again.
    press("ideaMapUndo");
    EXPECT_EQ(subtitle(QStringLiteral("Act one")), QStringLiteral("Where the storm begins"));
    // The flags follow the board: once the card is gone the row can be dragged again.
    EXPECT_TRUE(rows().flags(rows().index(row)) & Qt::ItemIsDragEnabled);

    // The keys add the row they are on.
    list().setCurrentIndex(rows().index(rowOf(QStringLiteral("Epilogue"))));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list(), &enter);
    EXPECT_EQ(subtitle(QStringLiteral("Epilogue")), QStringLiteral("Already on this map"));
    // One card and not two, because undo had taken away the card of the first item.
    EXPECT_EQ(db->listIdeaMapCards(boardId()).size(), 1u);

    // A node the window adds later is listed.
    db->createNode(QStringLiteral("Act two"), BookNodeType::chapter);
    // The nodes are part of the inputs, so the panel learns of the new one when they are set
    // again.
    workspace->setInputs(inputs());
    EXPECT_EQ(titles().back(), QStringLiteral("Act two"));
}

TEST_F(IdeaMapProjectItemsTest, ARowDraggedCarriesItsItemAndARowOnTheMapNothing)
{
    const qint64 item = db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("The feud"),
                                               QStringLiteral("Two houses"), std::nullopt);
    open();
    panel().tabs()->setCurrentIndex(1);
    ASSERT_EQ(rows().rowCount(), 1);
    const QRect row = list().visualRect(rows().index(0));
    const QPoint from(row.left() + 60, row.center().y());
    // A point of the swatch, clear of its icon.
    const QPoint swatch(row.left() + 16, row.top() + (row.height() - IdeaMapProjectItemsPanel::kSwatch) / 2 + 4);
    // Where a platform runs the drag until it is let go, this cancels it.
    QTimer::singleShot(0, &list(), [this] {
        // Queued before the press, so it is delivered by whichever loop runs next, that of the
        // drag or that of the test.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&list(), &escape);
    });
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Four pixels beyond the distance at which Qt takes a press and move for a drag.
    mouse(QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 4, 0), Qt::LeftButton);
    // The drag is gone once the event loop turns again.
    QDrag *drag = list().findChild<QDrag *>();
    ASSERT_TRUE(drag);
    // Decoded by the function that reads a reference from mime data, so the check covers the whole
    // way from row to payload.
    const std::optional<IdeaMapReference> carried = ideaMapReferenceFrom(drag->mimeData());
    ASSERT_TRUE(carried.has_value());
    EXPECT_EQ(carried->kind, IdeaMapCardKind::planningItem);
    EXPECT_EQ(carried->referenceId, item);
    EXPECT_EQ(carried->title, QStringLiteral("The feud"));
    EXPECT_EQ(carried->colorValue, 0xFFFFE1D8);
    // The pointer carries a raised copy of the row.
    EXPECT_EQ(drag->pixmap().deviceIndependentSize().width(), IdeaMapProjectItemsPanel::kDragWidth);
    QApplication::processEvents();
    // Cancelled, nothing was added, and the row is drawn in full again.
    EXPECT_TRUE(db->listIdeaMapCards(boardId()).empty());
    // The swatch must show the item's plain colour; a row still drawn faded would give a different
    // pixel.
    EXPECT_EQ(list().viewport()->grab().toImage().pixelColor(swatch).rgb(), QColor::fromRgba(0xFFFFE1D8).rgb());

    // A row of an item on the map starts no drag.
    workspace->structureCommands()->addReferenceAt(*carried, board().visibleCenter());
    // Confirms that the item is on the map before the second attempt, which would mean nothing
    // otherwise.
    ASSERT_TRUE(rows().isOnMap(0));
    // Removes the first drag object now, so that one found at the end could come from nothing but
    // the second attempt.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 4, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from, Qt::NoButton);
    EXPECT_FALSE(list().findChild<QDrag *>());
}

TEST_F(IdeaMapProjectItemsTest, ABoardChangeMarksOnlyTheRowsItConcernsAndAMoveNone)
{
    for (int i = 0; i < 20; ++i)
        db->createNode(QStringLiteral("Chapter %1").arg(i), BookNodeType::chapter);
    const qint64 noteId = note(QStringLiteral("Loose idea"), 400, 300);
    open();
    ASSERT_EQ(rows().rowCount(), 20);
    // Watching starts after open(), so the filling of the list on load is not counted.
    QSignalSpy resets(&rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows(), &QAbstractItemModel::dataChanged);

    // A card dragged on the canvas by the pointer.
    IdeaMapCanvas &canvas = *workspace->canvas();
    // The middle of the note, 400 plus half of 232 and 300 plus half of 132, turned into a point
    // of the viewport.
    const QPointF start = board().view().toViewport(QPointF(400 + 116, 300 + 66));
    const auto send = [&canvas](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Several small moves, as a real drag sends them, up to 100 to the right and 50 down. A list
    // that reacted to each of them would show in the counts.
    for (int step = 1; step <= 5; ++step)
        send(QEvent::MouseMove, start + QPointF(20 * step, 10 * step), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(100, 50), Qt::NoButton);
    QApplication::processEvents();
    // The drag must really have moved the stored card, or the two zero counts would prove nothing.
    ASSERT_NE(find(db->listIdeaMapCards(boardId()), noteId).x, 400);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    // An item added marks its own row only; undo unmarks it.
    clickAdd(QStringLiteral("Chapter 7"));
    // The loose note and the card of the chapter.
    ASSERT_EQ(db->listIdeaMapCards(boardId()).size(), 2u);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    // The first argument of the signal is the first changed index, so this names the row that was
    // marked.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), rowOf(QStringLiteral("Chapter 7")));
    press("ideaMapUndo");
    EXPECT_EQ(resets.count(), 0);
    // The spy keeps counting, so 2 means one more signal for the undo, again for the same row.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<QModelIndex>().row(), rowOf(QStringLiteral("Chapter 7")));
    // The row can be dragged again once its card is gone, so there is mime data to hand out.
    EXPECT_NE(std::unique_ptr<QMimeData>(rows().mimeData({rows().index(rowOf(QStringLiteral("Chapter 7")))})), nullptr);
}
