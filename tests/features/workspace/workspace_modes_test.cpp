/*
 * Tests workspace modes at two levels: mode controllers built directly on a recording context, and
 * modes inside a whole ZembraHome window. The first kind puts a book into the context, emits the
 * context's signals and then reads the controller's content, its pending focus or the calls the
 * context recorded. The second kind goes through the mode registry, the rail and switchMode, as a
 * click or a jump would. Order matters in both: a mode has content here after it was activated and
 * given a widget, and a switch is awaited before its result is checked.
 */
#include "workspace_window_fixture.h"

#include "controller_fixture.h"

#include "data/store/project_database.h"
#include "features/analytics/analytics_mode_controller.h"
#include "features/analytics/book_analytics_workspace.h"
#include "features/board/board_mode_controller.h"
#include "features/collections/add_to_collection_command.h"
#include "features/collections/collections_mode_controller.h"
#include "features/collections/collections_prompts.h"
#include "features/idea_map/idea_map_mode_controller.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/planning/planning_mode_controller.h"
#include "features/planning/planning_pane.h"
#include "features/publishing/publishing_mode_controller.h"
#include "features/publishing/publishing_package_workspace.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_body.h"
#include "l10n/icon_button.h"
#include "ui_kit/component_placeholder.h"
#include "ui_kit/workspace_empty_state.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;
using namespace Qt::StringLiterals;

namespace {

using MakeMode = std::function<std::unique_ptr<BookModeController>(WorkspaceWindowContext &)>;

template<typename T>
MakeMode make()
{
    // The lambda captures nothing and builds the controller when called, so a table row can name a
    // mode before any controller exists.
    return [](WorkspaceWindowContext &context) { return std::make_unique<T>(context); };
}

// One controller class serves four of the modes tested here. The type is captured by value because
// the factory runs after this function has returned.
MakeMode planning(PlanningItemType type)
{
    return [type](WorkspaceWindowContext &context) { return std::make_unique<PlanningModeController>(context, type); };
}

// Members are destroyed in reverse order, so parent goes first and deletes any frame still under
// it while the context exists.
class WorkspaceModes : public ::testing::Test
{
protected:
    // The book and its nodes are in place before the signal, so a listener that reads the context
    // finds the new book. A second call replaces the book with another database.
    void openBook()
    {
        context.book = files.create(u"Modes"_s, clock);
        context.bookNodes = context.book->listNodes();
        emit context.projectChanged();
    }

    RecordingWindowContext context;
    ProjectFiles files;
    FakeClock clock;
    QWidget parent;
};

} // namespace

// Each row takes one mode through the same life: activated without a book, given a widget, handed
// a book, left and entered again.
TEST_F(WorkspaceModes, EachModeShowsItsEmptyStateWithoutABookAndItsScreenWithOne)
{
    const struct {
        const char *id;
        MakeMode makeMode;
        const char *emptyMessage; // none: the screen shows without a book too
        const char *screen;
    } cases[] = {
        {"collections", make<CollectionsModeController>(), "Open a book to use collections", "CollectionsWorkspace"},
        {"board", make<BoardModeController>(), "Open a book to use the manuscript board", "SceneBoardWorkspace"},
        {"ideaMap", make<IdeaMapModeController>(), "Open a book to use the idea map", "IdeaMapWorkspace"},
        {"characters", planning(PlanningItemType::character), nullptr, "CharacterWorkspace"},
        {"plot", planning(PlanningItemType::plotThread), nullptr, "PlotWorkspace"},
        {"locations", planning(PlanningItemType::location), nullptr, "PlanningPane"},
        {"notes", planning(PlanningItemType::note), nullptr, "PlanningPane"},
        {"analytics", make<AnalyticsModeController>(), "Open a book to analyze it", "BookAnalyticsWorkspace"},
        {"publishing", make<PublishingModeController>(), "Open a book to prepare a publishing package",
         "PublishingPackageWorkspace"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // The rows share one context. Without this reset the book of the row before would still be
        // open and the empty state would not show.
        context.book.reset();
        auto mode = c.makeMode(context);
        EXPECT_EQ(mode->id(), QString::fromLatin1(c.id));

        // Nothing is made before the mode shows.
        mode->activate({});
        EXPECT_EQ(mode->content(), nullptr);
        QWidget *frame = mode->createWidget(&parent);
        ASSERT_TRUE(mode->content());
        // The four planning rows have no message: their screen stands there without a book, so its
        // name is checked here and again after the book opens. For "characters" both checks expect
        // CharacterWorkspace.
        if (c.emptyMessage) {
            auto *empty = dynamic_cast<WorkspaceEmptyState *>(mode->content());
            ASSERT_TRUE(empty);
            EXPECT_EQ(empty->englishMessage(), QString::fromLatin1(c.emptyMessage));
        } else {
            EXPECT_EQ(mode->content()->objectName(), QString::fromLatin1(c.screen));
        }

        // A book replaces the empty state with the screen, inside the frame.
        openBook();
        ASSERT_TRUE(mode->content());
        EXPECT_EQ(mode->content()->objectName(), QString::fromLatin1(c.screen));
        EXPECT_EQ(mode->content()->parentWidget(), frame);

        // Leaving drops the screen: out of sight at once, deleted once the
        // event that left is over (the event loop's deferred deletion, run
        // here by hand); coming back reads the book afresh.
        QPointer<QWidget> shown = mode->content();
        mode->deactivate();
        EXPECT_EQ(mode->content(), nullptr);
        // A QPointer turns null when its widget is destroyed. Not null here and null after the
        // deferred deletion shows that the screen was first hidden and then really deleted.
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        mode->activate({});
        EXPECT_TRUE(mode->content());
        // The frame goes before its controller, which dies at the end of the pass; otherwise the
        // frames of nine rows would pile up under the shared parent.
        delete frame;
    }
}

TEST_F(WorkspaceModes, TheAnalysisKeepsItsSettingsForAnotherBookUntilTheModeIsLeft)
{
    AnalyticsModeController mode(context);
    openBook();
    mode.activate({});
    // Declared after the controller, the frame is destroyed before it, and its destructor takes it
    // off the parent, so it is not deleted twice.
    std::unique_ptr<QWidget> frame(mode.createWidget(&parent));
    auto *screen = qobject_cast<BookAnalyticsWorkspace *>(mode.content());
    ASSERT_TRUE(screen);
    BookAnalyticsSettings chosen;
    // These values have to differ from the defaults: the last check compares with a default-made
    // BookAnalyticsSettings and would prove nothing if they were equal.
    chosen.wordsPerMinute = 300;
    chosen.a4CharactersPerPage = 2500;
    chosen.a5CharactersPerPage = 1500;
    screen->applySettings(chosen);

    // Another book while the screen shows: the same screen analyses it with the chosen settings.
    const std::shared_ptr<ProjectDatabase> first = context.book;
    openBook();
    // Holding the first database keeps it alive, so the second cannot be given the same address
    // and the comparison is sound.
    ASSERT_NE(context.book, first);
    auto *shown = qobject_cast<BookAnalyticsWorkspace *>(mode.content());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->settings(), chosen);
    EXPECT_EQ(shown->inputs().project, context.book);

    // Leaving the mode forgets them.
    mode.deactivate();
    mode.activate({});
    auto *again = qobject_cast<BookAnalyticsWorkspace *>(mode.content());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->settings(), BookAnalyticsSettings());
}

TEST_F(WorkspaceModes, JumpsBecomeTheIdeaMapsFocusAndThePlanningSelectionUntilAnotherBook)
{
    openBook();
    IdeaMapModeController ideaMap(context);
    PlanningModeController locations(context, PlanningItemType::location);
    const struct {
        const char *name;
        WorkspaceModeRequest request;
        std::optional<IdeaMapFocusTarget> focus;
        std::optional<qint64> preselected;
    } cases[] = {
        {"a section", {.nodeId = 4}, IdeaMapFocusTarget{IdeaMapCardKind::bookNode, 4}, std::nullopt},
        {"a planning item", {.planningItemId = 9}, IdeaMapFocusTarget{IdeaMapCardKind::planningItem, 9}, 9},
        {"no request keeps the last", {}, IdeaMapFocusTarget{IdeaMapCardKind::planningItem, 9}, 9},
    };
    // The rows run in order on the same two controllers. Section 4 becomes the map's focus but
    // preselects no planning item; item 9 then sets both; the empty request still finds 9 because
    // the row before left it there.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ideaMap.activate(c.request);
        locations.activate(c.request);
        EXPECT_EQ(ideaMap.focusTarget(), c.focus);
        EXPECT_EQ(locations.itemIdToShow(), c.preselected);
    }

    // The map is given the request, reveals it as it loads and reports it
    // handled (an item that does not exist adds nothing).
    ideaMap.createWidget(&parent);
    auto *map = dynamic_cast<IdeaMapWorkspace *>(ideaMap.content());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->inputs().focusTarget, (IdeaMapFocusTarget{IdeaMapCardKind::planningItem, 9}));
    // The focus is used once: the map's inputs still hold item 9, while the controller has dropped
    // its own copy, so a later showing would not jump there again.
    EXPECT_EQ(ideaMap.focusTarget(), std::nullopt);

    // The screens' moves go to the window.
    map->inputs().openNode(3);
    PlanningItem item;
    item.id = 5;
    map->inputs().openPlanningItem(item);
    locations.createWidget(&parent);
    auto *pane = dynamic_cast<PlanningPane *>(locations.content());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->type(), PlanningItemType::location);
    // The list is compared whole, so making the map and the pane must not have recorded calls of
    // their own.
    EXPECT_EQ(context.calls, (QStringList{u"open node 3"_s, u"open item 5"_s}));

    // Loading the map used up the earlier focus, so a new one is set; otherwise there would be
    // nothing for the replaced project to clear.
    ideaMap.activate({.nodeId = 2});
    emit context.projectReplaced();
    EXPECT_EQ(ideaMap.focusTarget(), std::nullopt);
    EXPECT_EQ(locations.itemIdToShow(), std::nullopt);
}

// The answer comes from the attached save: true lets the mode go, false holds it, and with nothing
// attached there is nothing to save and it may go.
TEST_F(WorkspaceModes, ThePublishingModeIsLeftOnlyWhenItsPackageIsSaved)
{
    PublishingModeController publishing(context);
    const struct {
        const char *name;
        std::optional<bool> saves; // none: no package shown
        bool leaves;
    } cases[] = {{"nothing shown", std::nullopt, true}, {"saved", true, true}, {"not saved", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own pane, destroyed at the end of the pass, so the next row attaches
        // afresh.
        QObject pane;
        if (c.saves)
            publishing.saveHandle().attach(&pane, [saves = *c.saves]() -> QCoro::Task<bool> { co_return saves; });
        else
            publishing.saveHandle().attach(nullptr, nullptr);
        EXPECT_EQ(awaitTask(publishing.aboutToLeave()), c.leaves);
    }
}

namespace {

// The smallest mode there is: what a new mode needs to join the window.
class TestMode : public WorkspaceModeController
{
public:
    QString id() const override { return u"test"_s; }
    QString titleKey() const override { return u"Test"_s; }
    QString icon() const override { return u"science"_s; }
    QWidget *createWidget(QWidget *parent) override
    {
        // Counted so that the test can tell a widget made late and once from one made at
        // registration or at each switch.
        ++widgetsMade;
        auto *widget = new QWidget(parent);
        widget->setObjectName(u"TestModeWidget"_s);
        return widget;
    }
    void activate(const WorkspaceModeRequest &request) override { requests.push_back(request); }
    // The flag is read when the window asks, so the test can change the answer between two
    // switches.
    QCoro::Task<bool> aboutToLeave() override { co_return mayLeave; }

    int widgetsMade = 0;
    std::vector<WorkspaceModeRequest> requests;
    bool mayLeave = true;
};

} // namespace

TEST_F(WorkspaceWindowTest, ANewModeJoinsTheRailAndTheBodyThroughTheRegistryAlone)
{
    const QString path = makeBook(u"NewMode"_s);
    ZembraHome home({.initialProjectPath = path, .updateService = &updates}, environment());
    home.resize(1200, 800);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return !home.state().controllers().startup().loadingLibrary() && home.state().services().projectSession().projectPath(); }));
    // The registry takes ownership and hands back a reference to the base class. The cast is valid
    // because the object just added is a TestMode; the reference must not outlive home.
    auto &mode = static_cast<TestMode &>(home.state().modes().add(std::make_unique<TestMode>()));
    // The mode is added after the window was built, so the signal makes the window look at its
    // modes again before the button is sought.
    emit home.state().changed();
    settle();

    IconButton *button = home.body()->rail()->modeButton(u"test"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(mode.widgetsMade, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    // Leaving a mode is a coroutine, so the click may return before the switch is done.
    ASSERT_TRUE(waitUntil([&] { return home.state().workspaceModeId() == u"test"_s; }));
    settle();
    ASSERT_TRUE(home.body()->modeContent());
    EXPECT_EQ(home.body()->modeContent()->objectName(), u"TestModeWidget"_s);
    EXPECT_TRUE(home.body()->modeContent()->isVisible());
    EXPECT_EQ(mode.requests, std::vector<WorkspaceModeRequest>{WorkspaceModeRequest{}});

    // A jump hands its request over; the widget is made once.
    EXPECT_TRUE(awaitTask(home.state().switchMode(u"test"_s, {.nodeId = 8})));
    settle();
    // Switching to the mode already shown still delivers the request, here node 8, and reuses the
    // widget.
    EXPECT_EQ(mode.requests.back(), WorkspaceModeRequest{.nodeId = 8});
    EXPECT_EQ(mode.widgetsMade, 1);

    // A mode that will not be left keeps the window on it.
    mode.mayLeave = false;
    EXPECT_FALSE(awaitTask(home.state().switchMode(u"editor"_s)));
    EXPECT_EQ(home.state().workspaceModeId(), u"test"_s);
    mode.mayLeave = true;
    EXPECT_TRUE(awaitTask(home.state().switchMode(u"editor"_s)));
    settle();
    // The editor is not shown as mode content, so leaving for it empties that place.
    EXPECT_EQ(home.body()->modeContent(), nullptr);
    EXPECT_EQ(mode.widgetsMade, 1);
}

TEST_F(WorkspaceWindowTest, ThePublishingPackageTypedJustBeforeTheEndIsKept)
{
    // However the window ends or changes books, what was typed into the
    // publishing package reaches the book it was typed for.
    const QString other = makeBook(u"Other"_s);
    const struct {
        const char *name;
        // The window is passed as a reference to its owning pointer so that a row can destroy it.
        std::function<void(std::unique_ptr<ZembraHome> &)> end;
    } cases[] = {
        {"the window closes", [](std::unique_ptr<ZembraHome> &home) { home.reset(); }},
        // A termination signal asks the application to quit, which closes
        // every window (an open dialog too) before the loop ends; the window
        // watches the application for that request. The request itself
        // would end the tests' own event loops, so it is handed over alone.
        {"a quit request", [](std::unique_ptr<ZembraHome> &home) {
             QEvent quit(QEvent::Quit);
             // eventFilter is public in QObject, so the call goes through the base class; being
             // virtual, it still reaches the window's own override.
             static_cast<QObject *>(home.get())->eventFilter(qApp, &quit);
         }},
        {"another book opens", [&](std::unique_ptr<ZembraHome> &home) {
             awaitTask(home->state().controllers().navigation().openExternalProjectPath(other));
             EXPECT_EQ(home->state().services().projectSession().projectPath(), other);
         }},
    };
    // Numbering gives the rows their own books, Package1 to Package3, so text saved by one row
    // cannot satisfy the check of another.
    int book = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = u"Package"_s + QString::number(++book);
        auto home = showWindow({.initialProjectPath = makeBook(name), .updateService = &updates}, environment(),
                               QSize(1200, 800));
        ASSERT_TRUE(awaitTask(home->state().switchMode(u"publishing"_s)));
        settle();
        auto *screen = home->findChild<PublishingPackageWorkspace *>();
        ASSERT_TRUE(screen);
        QTest::keyClicks(screen->field(u"logline"_s)->editor(), u"She finds the keeper alive."_s);
        // Still unsaved at this point, so the text found later was written by the ending under
        // test.
        ASSERT_TRUE(screen->dirty());

        c.end(home);

        // The book is opened anew by name instead of being read through the window. In the quit
        // row the window still exists here, so the request itself must have saved the text, not
        // the window's destruction.
        EXPECT_EQ(files.open(name, clock)->getPublishingPackage().logline, u"She finds the keeper alive."_s);
    }
}

namespace {

// Ticks every manual collection offered.
class TickAllPrompts : public DialogCollectionsPrompts
{
public:
    std::optional<CollectionMembershipDraft> chooseMemberships(QWidget *, const QString &,
                                                               const std::vector<ProjectCollection> &manual,
                                                               const std::set<qint64> &) override
    {
        // Stands in for the dialog, so nothing waits for a user. With no manual collections the
        // draft is returned with no ids, which is not the same as returning no draft.
        CollectionMembershipDraft draft;
        for (const ProjectCollection &collection : manual)
            draft.selectedIds.insert(collection.id);
        return draft;
    }
};

} // namespace

TEST_F(WorkspaceModes, addToCollectionWorksOnTheWindowsSelectionAndReportsInItsMessageBar)
{
    TickAllPrompts prompts;
    // Run first without a book: although the prompts would accept, no message may reach the
    // window.
    AddToCollectionCommand(context, &prompts).run(nullptr);
    EXPECT_TRUE(context.calls.isEmpty()) << "no book: nothing to do";

    openBook();
    const qint64 chapter = addNode(*context.book, u"Chapter"_s);
    context.book->createCollection(u"One"_s);
    context.book->createCollection(u"Two"_s);
    context.selected = context.book->getNode(chapter);
    AddToCollectionCommand(context, &prompts).run(nullptr);
    // The new chapter is in neither collection and both get ticked, which gives +2. The next check
    // reads the same two memberships back from the database, so the message is not the sole
    // evidence.
    EXPECT_EQ(context.calls, QStringList{u"message Collections updated: +2"_s});
    EXPECT_EQ(context.book->listManualCollectionIdsForNode(chapter).size(), 2u);
}
