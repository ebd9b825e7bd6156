// The library pane inside the window: the structure tree's drops, collapsing
// and state buttons, the recent books dialog and the manuscript search, each
// checked against what the project file holds afterwards.
#include "export_road_fixture.h"
#include "workspace_window_fixture.h"

#include "structure/scripted_structure_prompts.h"

#include "data/store/project_database.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_prompts.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/library_pane.h"
#include "session/project_session_controller.h"
#include "features/workspace/recent_projects_dialog.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/zembra_home.h"
#include "l10n/icon_button.h"
#include "support/fake_platform.h"
#include "l10n/tooltip.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include "support/source_path.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace zembra;
using namespace zembra::test;

namespace {

// Drives a real window on a small book that SetUp writes to disk before each test. openWindow
// opens that book, the helpers act through the window's widgets and controllers, and storedTree
// and storedNode open the file again by its name, so that a check compares with what was written
// and not with what the window keeps in memory. Titles serve as the handles of the items: a test
// names "A1" and ids gives the node id.
class LibraryPaneTest : public WorkspaceWindowTest
{
protected:
    // A: A1 (A1a), A2; B: B1; C (a folder).
    void SetUp() override
    {
        // The book is filled straight through the database, before any window exists. Its name,
        // "tree", is what openWindow, storedTree and storedNode look for.
        auto db = files.create(QStringLiteral("tree"), clock);
        // Parents come before their children, since each child passes its parent's id out of ids,
        // and ids holds that only once the parent was added. Parts and the folder get no text;
        // each chapter and scene gets a text of its own, which the search and export tests tell
        // them apart by.
        ids[QStringLiteral("A")] = addNode(*db, QStringLiteral("A"), BookNodeType::part, {}, std::nullopt);
        ids[QStringLiteral("A1")] = addNode(*db, QStringLiteral("A1"), BookNodeType::chapter, ids[QStringLiteral("A")],
                                           QStringLiteral("one"));
        ids[QStringLiteral("A1a")] = addNode(*db, QStringLiteral("A1a"), BookNodeType::scene, ids[QStringLiteral("A1")],
                                            QStringLiteral("scene"));
        ids[QStringLiteral("A2")] = addNode(*db, QStringLiteral("A2"), BookNodeType::chapter, ids[QStringLiteral("A")],
                                           QStringLiteral("two"));
        ids[QStringLiteral("B")] = addNode(*db, QStringLiteral("B"), BookNodeType::part, {}, std::nullopt);
        ids[QStringLiteral("B1")] = addNode(*db, QStringLiteral("B1"), BookNodeType::chapter, ids[QStringLiteral("B")],
                                           QStringLiteral("three"));
        ids[QStringLiteral("C")] = addNode(*db, QStringLiteral("C"), BookNodeType::folder, {}, std::nullopt);
        // The fixture gives up its own handle before the window opens the same file.
        db->close();
    }

    std::unique_ptr<ZembraHome> openWindow()
    {
        // The environment gets pointers to members of the fixture, not copies. The window
        // therefore has to go before the fixture does; a test keeps it in a local variable, which
        // is destroyed at the end of the test body.
        ZembraHomeEnvironment env = environment();
        env.structurePrompts = &structurePrompts;
        env.filePanels = &filePanels;
        env.dialogs = &dialogs;
        ZembraHomeInputs inputs;
        inputs.updateService = &updates;
        auto home = std::make_unique<ZembraHome>(inputs, env);
        // Connected before the window is shown and the book is opened, so messages can also hold
        // what those steps say. A test that compares the whole list clears it first; the others
        // look at the last entry.
        QObject::connect(&home->state(), &WorkspaceWindowState::messageShown,
                         [this](const UiText &text) { messages << text.translated(); });
        home->resize(1200, 800);
        home->show();
        // The library loads by itself after the window shows, and the book is opened only once
        // that is over. The check is an EXPECT because the function returns a value, which gtest's
        // ASSERT macros do not allow.
        EXPECT_TRUE(waitUntil([&] { return !home->state().controllers().startup().loadingLibrary(); }));
        awaitTask(home->state().controllers().navigation().openProjectPath(files.pathOf(QStringLiteral("tree"))));
        settle();
        return home;
    }

    StructureTreeView *tree(ZembraHome &home) { return home.libraryPane()->structurePane()->tree(); }

    // The book as the file holds it: "A(A1(A1a) A2) B(B1) C".
    QString storedTree()
    {
        // Opens the file a second time beside the window's own use of it. A change that is shown
        // but not yet written does not appear here, which is why tests poll this function after
        // work that ends later.
        auto db = files.open(QStringLiteral("tree"), clock);
        return treeOutline(db->listNodes());
    }

    // Drags a row over another and drops it there; the zone picks the
    // upper edge, the middle or the lower edge of the target row.
    void drop(ZembraHome &home, const QString &dragged, const QString &target, StructureDropZone zone)
    {
        // The three drag events are built by hand and sent to the view, with no mouse and no
        // running drag. Only the target needs a row on the screen; the dragged item is known by
        // its id alone. An ASSERT that fails in here leaves this helper but not the test that
        // called it.
        StructureTreeView *view = tree(home);
        const QRect rect = view->rowRect(ids[target]);
        ASSERT_TRUE(rect.isValid()) << qPrintable(target);
        // A point two pixels inside an edge falls in the edge's zone, and the centre in the middle
        // zone. A row with top 40 and height 30 has its bottom at 69, so "before" aims at 42,
        // "after" at 67 and "inside" at 54.
        const QPoint at(rect.center().x(), zone == StructureDropZone::before  ? rect.top() + 2
                                           : zone == StructureDropZone::after ? rect.bottom() - 2
                                                                              : rect.center().y());
        QMimeData mime;
        // The payload is the node id as decimal text under the tree model's own type, the form in
        // which the model has to read it back.
        mime.setData(StructureTreeModel::nodeIdMimeType(), QByteArray::number(ids[dragged]));
        // An item view takes its drag events on the viewport, and in this order: enter, move,
        // drop. sendEvent delivers at once and does not take the event over, so the events and the
        // mime data can live on the stack and the accepted state can be read right after.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        // Over its own row the move has to be refused and nothing highlighted. The drop event is
        // sent below all the same, so the tree is also checked when a drop arrives in spite of the
        // refused move.
        if (dragged == target) {
            EXPECT_FALSE(move.isAccepted());
            EXPECT_FALSE(view->dropHover().has_value());
        } else {
            // A parent dragged over its own descendant takes this branch too: the move is accepted
            // and the row highlighted, and the refusal comes only with the drop, as a message.
            EXPECT_TRUE(move.isAccepted());
            ASSERT_TRUE(view->dropHover().has_value());
            EXPECT_EQ(view->dropHover()->targetNodeId, ids[target]);
            EXPECT_EQ(view->dropHover()->zone, zone);
        }
        QDropEvent dropEvent(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropEvent);
        settle();
    }

    // Toggles just the ids that are in the collapsed set, so each toggle opens a parent. Toggling
    // an id outside the set would collapse it instead.
    void expandAll(ZembraHome &home)
    {
        for (const qint64 id : home.state().controllers().structure().collapsedNodeIds())
            home.state().controllers().structure().toggleNodeCollapsed(id);
        settle();
    }

    // Finds the node by the id it got in SetUp, so it is still found if its title has changed. A
    // node that is gone, or in the trash, is recorded as a failure, and the caller goes on with a
    // default node, since a function with a return value cannot use ASSERT.
    BookNode storedNode(const QString &title)
    {
        for (const BookNode &node : files.open(QStringLiteral("tree"), clock)->listNodes()) {
            if (node.id == ids[title])
                return node;
        }
        ADD_FAILURE() << "no node " << qPrintable(title);
        return {};
    }

    // Node ids by the titles given in SetUp. operator[] adds an entry of 0 for a title it does not
    // know, so a mistyped title shows up as a node that is not found and not as an error here.
    QHash<QString, qint64> ids;
    ScriptedStructurePrompts structurePrompts;
    FakeFilePanels filePanels;
    test::ScriptedDialogs dialogs;
};

} // namespace

// The drops build on one another: the outline expected after one is the start of the next, so
// adding, removing or reordering a step changes each outline after it.
TEST_F(LibraryPaneTest, DropsBeforeInsideAndAfterRowsAndAcrossParentsAsTheFileHoldsThem)
{
    auto home = openWindow();
    // Attached before the first move, so that each change of the model is checked for consistent
    // indexes and signals. The fatal mode ends the run at the first inconsistency.
    QAbstractItemModelTester tester(tree(*home)->structureModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1) C"));
    // A newly opened book shows every parent collapsed.
    EXPECT_TRUE(home->state().controllers().structure().collapsedNodeIds().contains(ids[QStringLiteral("A")]));
    // The rows of A1, A2 and A1a are needed as drop targets, and under a collapsed parent they
    // could not be aimed at.
    expandAll(*home);

    // Across parents, before a row.
    drop(*home, QStringLiteral("B1"), QStringLiteral("A1"), StructureDropZone::before);
    // B keeps its place although its last child has left it; an emptied parent is not removed.
    EXPECT_EQ(storedTree(), QStringLiteral("A(B1 A1(A1a) A2) B C"));

    // After a row.
    drop(*home, QStringLiteral("B1"), QStringLiteral("A2"), StructureDropZone::after);
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2 B1) B C"));

    // Inside a collapsed row: it becomes the last child and the row opens.
    home->state().controllers().structure().toggleNodeCollapsed(ids[QStringLiteral("C")]);
    // C has no children and is put in the collapsed set by hand. Without that the check after the
    // drop would hold even if the drop opened nothing.
    ASSERT_TRUE(home->state().controllers().structure().collapsedNodeIds().contains(ids[QStringLiteral("C")]));
    drop(*home, QStringLiteral("A2"), QStringLiteral("C"), StructureDropZone::inside);
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) B1) B C(A2)"));
    EXPECT_FALSE(home->state().controllers().structure().collapsedNodeIds().contains(ids[QStringLiteral("C")]));
    // The collapsed set of the controller and the expansion state of the view are separate, so
    // both are checked.
    EXPECT_TRUE(tree(*home)->isExpanded(tree(*home)->structureModel()->indexOfNode(ids[QStringLiteral("C")])));

    // After a top-level row: a top-level item.
    drop(*home, QStringLiteral("A1"), QStringLiteral("B"), StructureDropZone::after);
    // The whole subtree moves: A1 takes A1a along, and lands directly after B and before C.
    EXPECT_EQ(storedTree(), QStringLiteral("A(B1) B A1(A1a) C(A2)"));

    // Onto its own descendant: refused with the message, nothing moves.
    messages.clear();
    // The list was emptied just before, so comparing it as a whole shows that the refusal gives
    // exactly one message.
    drop(*home, QStringLiteral("A1"), QStringLiteral("A1a"), StructureDropZone::inside);
    EXPECT_EQ(storedTree(), QStringLiteral("A(B1) B A1(A1a) C(A2)"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot move a node into its own child")});

    // Onto its own row: no highlight, no drop.
    drop(*home, QStringLiteral("A"), QStringLiteral("A"), StructureDropZone::inside);
    EXPECT_EQ(storedTree(), QStringLiteral("A(B1) B A1(A1a) C(A2)"));

    // The tree shows what the file holds.
    StructureTreeModel *model = tree(*home)->structureModel();
    // The earlier checks read the file; this one asks the model, where A2 has to hang under C as
    // well.
    EXPECT_EQ(model->parent(model->indexOfNode(ids[QStringLiteral("A2")])), model->indexOfNode(ids[QStringLiteral("C")]));

    // Trash and restore pass through the same model.
    home->state().services().projectSession().trashNode(ids[QStringLiteral("C")]);
    settle();
    // A2 itself was not trashed. It leaves the tree because its parent C did.
    EXPECT_FALSE(model->indexOfNode(ids[QStringLiteral("A2")]).isValid());
    // The restore goes to the database directly, past the session, so the session has to be told
    // to read the nodes again before the model can show them. The trashing above went through the
    // session and needs no such call.
    home->state().services().projectSession().database()->restoreNode(ids[QStringLiteral("C")]);
    home->state().services().projectSession().refreshNodes();
    settle();
    EXPECT_TRUE(model->indexOfNode(ids[QStringLiteral("A2")]).isValid());
}

TEST_F(LibraryPaneTest, CollapsingHidesEveryDescendantAndExpandingRestoresThem)
{
    auto home = openWindow();
    expandAll(*home);
    StructureTreeView *view = tree(*home);
    StructureTreeModel *model = view->structureModel();
    // Both indexes are used again after the collapse and the expansion. A plain QModelIndex holds
    // only while the model neither moves nor resets its rows, so the test relies on collapsing to
    // leave them in place.
    const QModelIndex a = model->indexOfNode(ids[QStringLiteral("A")]);
    const QModelIndex a1 = model->indexOfNode(ids[QStringLiteral("A1")]);
    ASSERT_TRUE(view->isExpanded(a1));
    EXPECT_TRUE(view->visualRect(model->indexOfNode(ids[QStringLiteral("A1a")])).isValid());

    // The tree's own expander goes through the window's collapsed set.
    view->collapse(a);
    settle();
    EXPECT_TRUE(home->state().controllers().structure().collapsedNodeIds().contains(ids[QStringLiteral("A")]));
    // QTreeView gives an invalid rectangle for an item under a collapsed parent, and this is how
    // hidden is told from shown. A1a is hidden although its direct parent A1 was not collapsed
    // itself.
    EXPECT_FALSE(view->visualRect(model->indexOfNode(ids[QStringLiteral("A1a")])).isValid());
    EXPECT_FALSE(view->visualRect(a1).isValid());
    view->expand(a);
    settle();
    EXPECT_FALSE(home->state().controllers().structure().collapsedNodeIds().contains(ids[QStringLiteral("A")]));
    // Collapsing A leaves the state of A1 alone, so opening A again brings A1a back without a
    // second step.
    EXPECT_TRUE(view->isExpanded(a1));
    EXPECT_TRUE(view->visualRect(model->indexOfNode(ids[QStringLiteral("A1a")])).isValid());
}

TEST_F(LibraryPaneTest, StatusChipMenuAndStateButtonsChangeTheSelectedItem)
{
    auto home = openWindow();
    expandAll(*home);
    // The state buttons work on the selected item, and the node read below is the session's
    // selection, so A1 has to be selected first.
    awaitTask(home->state().controllers().navigation().selectNode(ids[QStringLiteral("A1")]));
    settle();
    StructureTreeView *view = tree(*home);
    BookStructurePane *pane = home->libraryPane()->structurePane();

    // The chip opens the five statuses; choosing one stores it.
    const QRect row = view->rowRect(ids[QStringLiteral("A1")]);
    const BookNode a1 = *home->state().services().projectSession().selectedNode();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, StructureTreeDelegate::chipRect(row, a1).center());
    // The click has returned while the menu is still open, so the menu must not block in a loop of
    // its own.
    ASSERT_TRUE(view->statusMenu());
    const QList<QAction *> entries = view->statusMenu()->actions();
    // The stored status is used below as an index into the entries, so the menu has to list the
    // statuses in the order of the enum. The entry at index 3 is the one that stores ready.
    ASSERT_EQ(entries.size(), 5);
    // The item's own status carries the check mark.
    EXPECT_TRUE(entries[int(storedNode(QStringLiteral("A1")).status)]->isChecked());
    entries[3]->trigger();
    // Triggering an action from code does not close its menu as a click on it would.
    view->statusMenu()->close();
    settle();
    EXPECT_EQ(storedNode(QStringLiteral("A1")).status, BookNodeStatus::ready);

    // Page break: the state button flips the stored flag and shows it.
    auto *pageBreak = pane->findChild<IconButton *>(QStringLiteral("structure-start-on-new-page"));
    ASSERT_TRUE(pageBreak && pageBreak->isEnabled());
    // Two rounds cover both directions, and the second returns the flag to where it began. If the
    // flag is off before a click, the file then says on, the button turns tonal and its tooltip
    // reads "Continue on the current page": the tooltip names what the next click would do, not
    // the present state.
    for (int round = 0; round < 2; ++round) {
        const bool before = storedNode(QStringLiteral("A1")).startOnNewPage;
        QTest::mouseClick(pageBreak, Qt::LeftButton);
        settle();
        EXPECT_EQ(storedNode(QStringLiteral("A1")).startOnNewPage, !before);
        EXPECT_EQ(pageBreak->variant(), before ? IconButtonVariant::standard : IconButtonVariant::filledTonal);
        EXPECT_EQ(Tooltip::englishMessage(pageBreak), before ? QStringLiteral("Start on a new page")
                                                             : QStringLiteral("Continue on the current page"));
    }

    // With include in export off the title button is disabled and unselected.
    auto *include = pane->findChild<IconButton *>(QStringLiteral("structure-include-in-export"));
    auto *title = pane->findChild<IconButton *>(QStringLiteral("structure-include-title-in-export"));
    // The click below flips the flag, so it has to be on at the start for the click to be the one
    // that switches the export off.
    ASSERT_TRUE(storedNode(QStringLiteral("A1")).includeInExport);
    EXPECT_TRUE(title->isEnabled());
    QTest::mouseClick(include, Qt::LeftButton);
    settle();
    EXPECT_FALSE(storedNode(QStringLiteral("A1")).includeInExport);
    EXPECT_FALSE(title->isEnabled());
    EXPECT_EQ(title->variant(), IconButtonVariant::standard);
    EXPECT_EQ(Tooltip::englishMessage(include), QStringLiteral("Include in export"));
}

TEST_F(LibraryPaneTest, AFolderOrNoteSelectedDisablesPreviewExportAndStateButtons)
{
    auto home = openWindow();
    awaitTask(home->state().controllers().navigation().selectNode(ids[QStringLiteral("C")]));
    settle();
    BookStructurePane *pane = home->libraryPane()->structurePane();
    // The trace adds the button's name to a failure, since the checks in the loop read the same
    // for all five.
    for (const char *name : {"structure-export-menu", "structure-preview", "structure-include-in-export",
                             "structure-include-title-in-export", "structure-start-on-new-page"}) {
        SCOPED_TRACE(name);
        auto *button = pane->findChild<IconButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(pane->findChild<IconButton *>(QStringLiteral("structure-export-menu"))->toolTip(),
              QStringLiteral("Folders cannot be exported"));
    EXPECT_EQ(Tooltip::englishMessage(pane->findChild<IconButton *>(QStringLiteral("structure-preview"))),
              QStringLiteral("Folders cannot be previewed"));
    // The window refuses the export with its message as well.
    awaitTask(home->state().controllers().structure().exportSelectedNode(StructureExportFormat::docx));
    // The call goes to the controller, past the disabled button, so the refusal does not depend on
    // the button's state.
    EXPECT_EQ(messages.last(), QStringLiteral("Folders are for organization and cannot be exported"));
    // A folder can still be trashed; what is closed to it is what works on text.
    EXPECT_TRUE(pane->findChild<IconButton *>(QStringLiteral("structure-delete"))->isEnabled());
}

TEST_F(LibraryPaneTest, CreatingAndTrashingItemsThroughTheToolbar)
{
    auto home = openWindow();
    awaitTask(home->state().controllers().navigation().selectNode(ids[QStringLiteral("B1")]));
    settle();
    BookStructurePane *pane = home->libraryPane()->structurePane();

    // The scripted answer has to be in place before the click, as the click leads on to the
    // prompt.
    structurePrompts.draft = NodeDraft{QStringLiteral("Scene X"), BookNodeType::scene};
    QTest::mouseClick(pane->findChild<IconButton *>(QStringLiteral("structure-add-child")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return storedTree().contains(QStringLiteral("B1(Scene X)")); }));
    // Comparing the whole list shows that one click asks once. The scripted draft makes a scene
    // even though the prompt was about a subchapter.
    EXPECT_EQ(structurePrompts.asked, QStringList{QStringLiteral("New subchapter/subchapter")});
    EXPECT_EQ(home->state().services().projectSession().selectedNode()->title, QStringLiteral("Scene X"));

    // The root menu's first entry creates a top-level item; the copy and AI
    // entries come with the window's AI commands.
    QMenu *root = pane->rootMenu();
    // actions() counts separators as well, so the five are entries and separators together, and
    // the loop below has to tell them apart.
    ASSERT_EQ(root->actions().size(), 5);
    QAction *empty = nullptr;
    for (QAction *entry : root->actions()) {
        if (entry->objectName() == QStringLiteral("root-action-empty")) {
            empty = entry;
        } else if (!entry->isSeparator()) {
            EXPECT_TRUE(entry->isEnabled()) << qPrintable(entry->objectName());
        }
    }
    ASSERT_TRUE(empty && empty->isEnabled());
    structurePrompts.draft = NodeDraft{QStringLiteral("Epilogue"), BookNodeType::chapter};
    empty->trigger();
    // "C Epilogue" at the end means two things: the new item is at the top level, not inside C,
    // and it comes after the items already there.
    ASSERT_TRUE(waitUntil([&] { return storedTree().endsWith(QStringLiteral("C Epilogue")); }));

    // Delete asks first; "Moved to trash" follows the trash.
    prompts.answers = {1};
    // The answer 1 confirms; 0 would decline, as in the recent books test. The button works on the
    // selection, and the new Epilogue is selected since its creation, which the question checked
    // below confirms by its title.
    QTest::mouseClick(pane->findChild<IconButton *>(QStringLiteral("structure-delete")), Qt::LeftButton);
    // A trashed item no longer appears among the listed nodes, so its title vanishing from the
    // outline is the sign that the trashing reached the file.
    ASSERT_TRUE(waitUntil([&] { return !storedTree().contains(QStringLiteral("Epilogue")); }));
    EXPECT_EQ(prompts.asked.last(), QStringLiteral("Move to trash"));
    // An item without children is not asked about any.
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Move \"Epilogue\" to trash?"));
    EXPECT_EQ(messages.last(), QStringLiteral("Moved to trash"));
}

// The dialog of a new item gives the keyboard back to where it was (the
// tree, clicked to choose the parent): the new section's text takes it, so
// that the words typed next land there. Offscreen no window is active, so
// the window's focus is what the active window would give the keyboard.
TEST_F(LibraryPaneTest, ANewSectionsTextTakesTheKeyboardFromTheTree)
{
    auto home = openWindow();
    awaitTask(home->state().controllers().navigation().selectNode(ids[QStringLiteral("B1")]));
    settle();
    BookStructurePane *pane = home->libraryPane()->structurePane();
    // The three items cover both ways of creating one, as a child and from the root menu, and both
    // outcomes: a scene and a chapter have text that takes the keyboard, a folder has none.
    for (const auto &[title, type, make] : {
             std::tuple{"Scene X", BookNodeType::scene, "add child"},
             std::tuple{"Epilogue", BookNodeType::chapter, "root menu"},
             std::tuple{"Research", BookNodeType::folder, "root menu"},
         }) {
        SCOPED_TRACE(std::string(title) + " from the " + make);
        // Set again in each round, because the round before may have left the focus in the text.
        // Epilogue would then pass without the focus moving at all, and the folder would start
        // from the wrong place.
        tree(*home)->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(home->focusWidget(), tree(*home));
        structurePrompts.draft = NodeDraft{QString::fromLatin1(title), type};
        // Both sides are C strings, and a plain comparison would compare their addresses.
        if (QLatin1String(make) == QLatin1String("add child")) {
            QTest::mouseClick(pane->findChild<IconButton *>(QStringLiteral("structure-add-child")), Qt::LeftButton);
        } else {
            QAction *empty = pane->rootMenu()->findChild<QAction *>(QStringLiteral("root-action-empty"));
            ASSERT_TRUE(empty);
            empty->trigger();
        }
        // The item is created after the click has returned. Its title on the selected node tells
        // that creation and selection are both done, and only then does the place of the focus
        // mean anything.
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<BookNode> selected = home->state().services().projectSession().selectedNode();
            return selected && selected->title == QString::fromLatin1(title);
        }));
        settle();
        // A folder has no text: the keyboard stays in the tree.
        QWidget *expected = type == BookNodeType::folder ? static_cast<QWidget *>(tree(*home))
                                                         : home->editorPane()->bodyField();
        EXPECT_EQ(home->focusWidget(), expected)
            << (home->focusWidget() ? home->focusWidget()->metaObject()->className() : "none");
    }
}

namespace {

// The buttons of the structure pane and of the editor's bars that act on a
// book, which are enabled only while one is open: the names of those that
// are not as `enabled` says.
QStringList bookButtonsNotEnabledAs(const ZembraHome &home, bool enabled)
{
    // Collects names instead of a yes or no. The callers compare the joined list with an empty
    // text, so a failure prints the buttons that are wrong.
    QStringList wrong;
    BookStructurePane *pane = home.libraryPane()->structurePane();
    for (const char *name : {"root-creation-menu", "structure-import", "structure-add-child"}) {
        // Looked up as plain widgets, since only the enabled state matters here. A button that is
        // not found counts as wrong whichever state is asked for, so a renamed one fails the test
        // and does not pass unnoticed.
        const auto *button = pane->findChild<QWidget *>(QString::fromLatin1(name));
        if (!button || button->isEnabled() != enabled)
            wrong << QString::fromLatin1(name);
    }
    // The formatting buttons and menus, and the versions' buttons.
    for (const char *name : {"FormatBold", "FormatItalic", "FormatTextStyles", "FormatLists", "FormatAlignment",
                             "FormatColors", "FormatLink", "FormatDivider", "FormatTable", "FormatClear",
                             "InsertImage", "CopySectionAsText", "CommentOnSelection", "EditorNewVersion",
                             "EditorToggleLock"}) {
        const auto *button = home.editorPane()->findChild<QWidget *>(QString::fromLatin1(name));
        if (!button || button->isEnabled() != enabled)
            wrong << QString::fromLatin1(name);
    }
    return wrong;
}

// The lightness of the darkest pixel a widget draws: its glyph's ink.
int inkOf(QWidget *widget)
{
    // grab() renders the widget through its own painting, so the pixels include its enabled or
    // disabled look, with no need for it to be on top.
    const QImage drawn = widget->grab().toImage();
    // The scale runs from 0 for black to 255 for white, and starting at white lets the first
    // darker pixel replace it. The darkest pixel belongs to the glyph only where the background is
    // lighter than the glyph.
    int darkest = 255;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            darkest = std::min(darkest, qGray(drawn.pixel(x, y)));
    }
    return darkest;
}

// The formatting menus whose glyph is darker than a disabled button's beside
// them: they would look enabled.
QStringList formattingMenusDarkerThanBold(const ZembraHome &home)
{
    // Antialiased glyphs of other shapes: a few levels either way.
    constexpr int tolerance = 12;
    // The bold button is the measure for the others, so the result says something about a disabled
    // look only while that button is disabled.
    const int bold = inkOf(home.editorPane()->findChild<QWidget *>(QStringLiteral("FormatBold")));
    QStringList darker;
    for (const char *name : {"FormatTextStyles", "FormatLists", "FormatAlignment", "FormatColors"}) {
        // With bold at 170 and the tolerance of 12 the limit is 158: a menu at 158 passes and one
        // at 157 is reported. A menu lighter than bold is not reported.
        if (inkOf(home.editorPane()->findChild<QWidget *>(QString::fromLatin1(name))) < bold - tolerance)
            darker << QString::fromLatin1(name);
    }
    return darker;
}

} // namespace

TEST_F(LibraryPaneTest, WithoutABookItsButtonsAreDisabledAndOpeningOneEnablesThem)
{
    // The window is set up here and not by openWindow, which would open a book. The book from
    // SetUp stays on the disk unopened.
    ZembraHomeEnvironment env = environment();
    env.structurePrompts = &structurePrompts;
    ZembraHomeInputs inputs;
    inputs.updateService = &updates;
    ZembraHome home(inputs, env);
    home.resize(1200, 800);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return !home.state().controllers().startup().loadingLibrary(); }));
    settle();
    // Without this way out the checks below would look at a window that has a book.
    if (home.state().services().projectSession().database())
        GTEST_SKIP() << "the first-run guide opened a book";
    LibraryPane *library = home.libraryPane();
    BookStructurePane *pane = library->structurePane();
    ASSERT_NE(home.editorPane(), nullptr);
    // Nothing to add a child to, to format or to keep versions of: no
    // button offers it.
    EXPECT_EQ(bookButtonsNotEnabledAs(home, false).join(u' ').toStdString(), "");
    // And each looks so: a formatting menu as faint as the buttons beside it.
    EXPECT_EQ(formattingMenusDarkerThanBold(home).join(u' ').toStdString(), "");
    EXPECT_TRUE(pane->findChild<QWidget *>(QStringLiteral("structure-empty"))->isVisible());
    EXPECT_FALSE(library->searchField()->isEnabled());
    EXPECT_FALSE(library->searchButton()->isEnabled());
    EXPECT_EQ(library->currentBookButton()->shownTitle(), QStringLiteral("No book open"));

    // A book opened, with a section selected: each does its work again.
    awaitTask(home.state().controllers().navigation().openProjectPath(makeBook(QStringLiteral("opened"))));
    ASSERT_TRUE(waitUntil([&] { return home.state().services().projectSession().selectedNode().has_value(); }));
    settle();
    // The same names are checked with the opposite value, so a button that is disabled for some
    // other reason does not pass.
    EXPECT_EQ(bookButtonsNotEnabledAs(home, true).join(u' ').toStdString(), "");
}

TEST_F(LibraryPaneTest, TheRecentBooksDialogOpensAndRemovesBooksButNeverTheOpenOne)
{
    const QString other = makeBook(QStringLiteral("other"));
    auto home = openWindow();
    // Opening the other book and then the first one again leaves two entries and not three, with
    // the one opened last on top: row 0 is "tree", the open book, and row 1 is "other".
    awaitTask(home->state().controllers().navigation().openProjectPath(other));
    awaitTask(home->state().controllers().navigation().openProjectPath(files.pathOf(QStringLiteral("tree"))));
    settle();
    LibraryPane *library = home->libraryPane();
    ASSERT_EQ(home->state().controllers().startup().recentProjects().size(), 2u);
    EXPECT_EQ(library->currentBookButton()->shownTitle(), QStringLiteral("tree"));

    QTest::mouseClick(library->currentBookButton(), Qt::LeftButton);
    // The dialog is reachable from the pane while it is open, and the same call gives null once it
    // has closed, as checked at the end.
    RecentProjectsDialog *dialog = library->recentProjectsDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->list()->count(), 2);
    // The open book is marked and has no remove button.
    QWidget *openRow = dialog->list()->itemWidget(dialog->list()->item(0));
    EXPECT_TRUE(openRow->findChild<QWidget *>(QStringLiteral("RecentProjectCurrent")));
    EXPECT_FALSE(openRow->findChild<IconButton *>(QStringLiteral("RecentProjectRemove")));

    // Declining keeps the entry; confirming removes it from the library.
    QWidget *otherRow = dialog->list()->itemWidget(dialog->list()->item(1));
    auto *remove = otherRow->findChild<IconButton *>(QStringLiteral("RecentProjectRemove"));
    ASSERT_TRUE(remove);
    prompts.answers = {0};
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    // The dialog asks before it removes, and the scripted 0 means no.
    EXPECT_EQ(dialog->projects().size(), 2u);
    prompts.answers = {1};
    // The button is looked up again and not reused, so the test does not depend on the row's
    // widget living through the declined attempt.
    remove = dialog->list()->itemWidget(dialog->list()->item(1))->findChild<IconButton *>(QStringLiteral("RecentProjectRemove"));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->projects().size() == 1u; }));
    EXPECT_TRUE(dialog->removingIds().isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Book removed from recent"));
    EXPECT_EQ(home->state().controllers().startup().recentProjects().size(), 1u);
    EXPECT_EQ(home->state().services().projectSession().projectPath(), files.pathOf(QStringLiteral("tree")));
    // The removal has to reach the library's own file too, so it is read through a separate
    // connection, beside the list the controller keeps.
    LibraryDatabase check(libraryFolder.libraryPath());
    EXPECT_EQ(check.listProjects().size(), 1u);

    // Enter on a row closes the dialog and opens that book, as a click does
    // (and never presses Close).
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("RecentProjectsClose"));
    ASSERT_TRUE(close);
    // In a QDialog an unhandled Return presses the default button. If the list let the key
    // through, the dialog could close by way of Close, and its closing alone would not tell the
    // two apart; hence the flag.
    bool closePressed = false;
    QObject::connect(close, &QPushButton::clicked, [&closePressed] { closePressed = true; });
    // One row is left, that of the open book, so the path expected below is the one the session
    // already has.
    dialog->list()->setCurrentRow(0);
    QTest::keyClick(dialog->list(), Qt::Key_Return);
    settle();
    // Read from the local flag, because the dialog and its button may no longer exist here.
    EXPECT_FALSE(closePressed);
    EXPECT_FALSE(library->recentProjectsDialog());
    EXPECT_EQ(home->state().services().projectSession().projectPath(), files.pathOf(QStringLiteral("tree")));
}

TEST(LibraryPaneHits, AHitsLineShowsItsMatchInPlainText)
{
    const QString opening = QStringLiteral("<!-- zembra-align:center -->The wind came **in** from the west\n\n"
                                           "before dawn, and by noon the storm had come.");
    // The spaces around the search text and its capital must not matter: " Storm " has to find
    // "storm".
    const QString line = LibraryPane::hitContext(opening, QStringLiteral(" Storm "));
    // Markers and line breaks are gone; the line starts shortly before the match.
    EXPECT_FALSE(line.contains(QLatin1String("<!--")));
    EXPECT_FALSE(line.contains(QLatin1String("**")));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    // The ellipsis stands for the text cut off in front of the match.
    EXPECT_TRUE(line.startsWith(QChar(0x2026)));
    // The 1 is the ellipsis itself, and hitContextLead characters of the text follow it before the
    // match. In the plain text "storm" stands at index 60, so the cut falls at 60 minus the lead,
    // counted after the markers were removed.
    EXPECT_EQ(line.indexOf(QLatin1String("storm")), 1 + LibraryPane::hitContextLead);
    EXPECT_TRUE(line.endsWith(QLatin1String("the storm had come.")));
    // A match near the start, or none (a title hit), keeps the opening.
    EXPECT_EQ(LibraryPane::hitContext(opening, QStringLiteral("wind")),
              QStringLiteral("The wind came in from the west before dawn, and by noon the storm had come."));
    EXPECT_EQ(LibraryPane::hitContext(opening, QStringLiteral("harbour")), LibraryPane::hitContext(opening, QString()));
}

// The window hands the pane fresh inputs after every change of the book; the
// pane rebuilds only when it would show them otherwise (a save changes a
// node's time stamp, which no row shows), and still holds the latest.
TEST(LibraryPaneRefresh, RebuildsOnlyWhenWhatItShowsChanged)
{
    LibraryPaneInputs in;
    in.projectPath = QStringLiteral("book.zembra");
    in.recentProjects = {LibraryProject{.title = QStringLiteral("Book"), .filePath = QStringLiteral("book.zembra")}};
    // Two nodes at the top level, with position equal to id, so node 1 is the first row.
    for (const qint64 id : {1, 2}) {
        BookNode node;
        node.id = id;
        node.title = QStringLiteral("Node %1").arg(id);
        node.position = id;
        node.updatedAt = 100;
        in.nodes.push_back(node);
    }
    in.selectedNodeId = 1;
    // A copy of node 1, separate from its entry in nodes, so a change to a node has to be made in
    // both places.
    in.selectedNode = in.nodes.front();
    LibraryPane pane(in);
    // Refreshing with equal inputs must not rebuild. This is the ground for the table below: a
    // true there then comes from the change and not from refreshing as such.
    EXPECT_FALSE(pane.refresh(in));

    using Change = std::function<void(LibraryPaneInputs &)>;
    // Turns a change of one node into a change of the inputs. It is applied to each listed node
    // and to the separate copy of the selected one, which would otherwise contradict its own entry
    // in the list.
    const auto eachNode = [](std::function<void(BookNode &)> change) {
        return Change([change](LibraryPaneInputs &i) {
            for (BookNode &node : i.nodes)
                change(node);
            change(*i.selectedNode);
        });
    };
    const struct {
        const char *name;
        Change change;
        // What refresh has to return. A time stamp going from 100 to 200 gives false, as no row
        // shows it; a title going from "Node 1" to "Node 1 renamed" gives true. A new field of the
        // inputs belongs in this table with the answer that fits what the pane shows.
        bool rebuilt;
    } cases[] = {
        {"a save's time stamp", eachNode([](BookNode &n) { n.updatedAt = 200; }), false},
        {"a summary", eachNode([](BookNode &n) { n.summary = QStringLiteral("About"); }), false},
        {"a word goal", eachNode([](BookNode &n) { n.targetWordCount = 500; }), false},
        {"a title", eachNode([](BookNode &n) { n.title += QStringLiteral(" renamed"); }), true},
        {"a status", eachNode([](BookNode &n) { n.status = BookNodeStatus::ready; }), true},
        {"a kind", eachNode([](BookNode &n) { n.nodeType = BookNodeType::scene; }), true},
        {"a place", [](LibraryPaneInputs &i) { i.nodes.back().parentId = 1; }, true},
        {"an order", [](LibraryPaneInputs &i) { i.nodes.back().position = 0; }, true},
        {"an export setting", eachNode([](BookNode &n) { n.startOnNewPage = true; }), true},
        {"another node", [](LibraryPaneInputs &i) { i.nodes.pop_back(); }, true},
        {"the selection", [](LibraryPaneInputs &i) { i.selectedNodeId = 2; }, true},
        {"a collapsed node", [](LibraryPaneInputs &i) { i.collapsedNodeIds.insert(1); }, true},
        {"the search text", [](LibraryPaneInputs &i) { i.searchText = QStringLiteral("wind"); }, true},
        {"a hit", [](LibraryPaneInputs &i) { i.searchHits.push_back({.nodeId = 1}); }, true},
        {"the recent books", [](LibraryPaneInputs &i) { i.recentProjects.clear(); }, true},
        {"the open book", [](LibraryPaneInputs &i) { i.projectPath.reset(); }, true},
        {"a root action", [](LibraryPaneInputs &i) { i.unavailableRootActions.insert(RootNodeCreationAction::empty); }, true},
    };
    for (const auto &c : cases) {
        // Each case changes a fresh copy, so the changes do not add up.
        LibraryPaneInputs changed = in;
        c.change(changed);
        EXPECT_EQ(pane.refresh(changed), c.rebuilt) << c.name;
        // Checked for the false cases too: the pane has to take the new nodes over even when it
        // draws nothing again, or later reads would get old ones.
        EXPECT_EQ(pane.inputs().nodes, changed.nodes) << c.name;
        // Puts the starting inputs back, so the next case is compared with them and not with the
        // case before. The result does not matter here.
        pane.refresh(in);
    }

    // A rebuild shows the change in the tree.
    LibraryPaneInputs renamed = in;
    renamed.nodes.front().title = QStringLiteral("Renamed");
    ASSERT_TRUE(pane.refresh(renamed));
    const auto *tree = pane.structurePane()->tree();
    EXPECT_EQ(tree->model()->data(tree->model()->index(0, 0)).toString(), QStringLiteral("Renamed"));
}

TEST_F(LibraryPaneTest, TheManuscriptSearchListsHitsThatSelectTheirItem)
{
    auto home = openWindow();
    LibraryPane *library = home->libraryPane();
    ASSERT_TRUE(library->searchField()->isEnabled());
    EXPECT_FALSE(library->hitList()->isVisible());
    QTest::keyClicks(library->searchField(), QStringLiteral("t"));
    // The typed text has reached the controller without waiting. The search itself is started with
    // Return here and with the button further down.
    EXPECT_EQ(home->state().controllers().structure().searchText(), QStringLiteral("t"));
    QTest::keyClick(library->searchField(), Qt::Key_Return);
    settle();
    // "two" and "three" (and every title with a t) are hits.
    const int hits = library->hitList()->count();
    // A lower bound is enough, since a single letter may match in more places than the two texts.
    ASSERT_GE(hits, 2);
    // The list is as high as its hits until it reaches the maximum, and stays there for more of
    // them.
    EXPECT_EQ(library->hitList()->height(), std::min(LibraryPane::hitListMaxHeight, hits * LibraryPane::hitHeight));

    library->searchField()->clear();
    QTest::keyClicks(library->searchField(), QStringLiteral("three"));
    QTest::mouseClick(library->searchButton(), Qt::LeftButton);
    settle();
    // The hits of the new search replace the earlier ones. "three" is the text of B1 and occurs in
    // no other item, so one hit is left and its height is that of a single line.
    ASSERT_EQ(library->hitList()->count(), 1);
    EXPECT_EQ(library->hitList()->height(), LibraryPane::hitHeight);
    QListWidgetItem *hit = library->hitList()->item(0);
    // The rows are drawn in the list's viewport, so the click goes there, at the centre of the
    // hit's rectangle.
    QTest::mouseClick(library->hitList()->viewport(), Qt::LeftButton, {},
                      library->hitList()->visualItemRect(hit).center());
    ASSERT_TRUE(waitUntil([&] { return home->state().services().projectSession().selectedNodeId() == ids[QStringLiteral("B1")]; }));
}

// The import button adds a branch; the places and formats of the import are
// the structure controller's own tests.
TEST_F(LibraryPaneTest, TheImportButtonAddsAMarkdownBranchAfterTheSelectedChapter)
{
    auto home = openWindow();
    expandAll(*home);
    // "title:type" and the export flags of a node as the file holds it.
    auto stored = [this](const QString &title) {
        // Looked up by title, since imported nodes have no entry in ids. The first match is taken,
        // so the titles in the imported file have to differ from those of the book.
        auto db = files.open(QStringLiteral("tree"), clock);
        for (const BookNode &node : db->listNodes()) {
            // The flags add a word only where they differ from the usual: "Storm:chapter drafting
            // Imported draft" says that the title is exported and that no new page is started.
            if (node.title == title)
                return title + QLatin1Char(':') + enumName(node.nodeType) + (node.includeTitleInExport ? "" : " untitled")
                       + (node.startOnNewPage ? " newpage" : "") + QLatin1Char(' ') + enumName(node.status) + QLatin1Char(' ')
                       + db->getCurrentVersion(node.id)->label;
        }
        // Equal to none of the expected texts, so a missing node fails the comparison and names
        // the cause.
        return QStringLiteral("<no such node>");
    };

    // A Markdown file after the selected chapter, between it and its sibling.
    awaitTask(home->state().controllers().navigation().selectNode(ids[QStringLiteral("A1")]));
    const QString source = QFileInfo(files.pathOf(QStringLiteral("tree"))).dir().filePath(QStringLiteral("storm.md"));
    {
        // The inner block closes the file, and so writes it out, before the import reads it.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The depth of a heading gives the kind and the parent: one mark makes a chapter, two a
        // subchapter, three a scene. Storm holds Night, which holds Boat, and Calm begins a second
        // branch, which makes the four items counted below.
        file.write("# Storm\n\nWaves.\n\n## Night\n\nDark.\n\n### Boat\n\nOars.\n\n# Calm\n\nSun.\n");
    }
    filePanels.openAnswers = {QFileInfo(source).absoluteFilePath()};
    structurePrompts.placement = StructureImportPlacement::afterSelected;
    QTest::mouseClick(home->libraryPane()->structurePane()->findChild<IconButton *>(QStringLiteral("structure-import")),
                      Qt::LeftButton);
    // The import ends some time after the click. The list may still be empty then, and last()
    // needs at least one entry.
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty() && messages.last().startsWith(QStringLiteral("Imported")); }));
    // The placement prompt was told the number of items and the name of the file without its
    // ending.
    EXPECT_EQ(structurePrompts.asked.last(), QStringLiteral("4 in storm"));
    EXPECT_EQ(messages.last(), QStringLiteral("Imported 4 structure items"));
    // Both branches go in after A1 and before A2, in the order of the file; A1a stays under A1.
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) Storm(Night(Boat)) Calm A2) B(B1) C"));
    EXPECT_EQ((QStringList{stored(QStringLiteral("Storm")), stored(QStringLiteral("Night")), stored(QStringLiteral("Boat")),
                           stored(QStringLiteral("Calm"))}),
              (QStringList{"Storm:chapter drafting Imported draft", "Night:subchapter drafting Imported draft",
                           "Boat:scene drafting Imported draft", "Calm:chapter drafting Imported draft"}));
    // Of the four new items the first one is selected, and its version is the one opened.
    EXPECT_EQ(home->state().services().projectSession().selectedNode()->title, QStringLiteral("Storm"));
    EXPECT_EQ(home->state().services().projectSession().currentVersion()->label, QStringLiteral("Imported draft"));
}

TEST_F(LibraryPaneTest, ExportingTheSelectedItemWritesItsSubtreeUnderItsTitle)
{
    auto home = openWindow();
    expandAll(*home);
    awaitTask(home->state().controllers().navigation().selectNode(ids[QStringLiteral("A1")]));
    const QString target = QFileInfo(files.pathOf(QStringLiteral("tree"))).dir().filePath(QStringLiteral("a1.md"));
    // One answer for one export: the second export at the end of the test has none, and that is
    // what makes its panel a cancelled one.
    filePanels.saveAnswers = {target};
    // The item goes out through the export road: its check is reviewed and
    // let through, and a publication format asks for its template.
    dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{true, {}, {}, {}}; };
    dialogs.chooseTemplate = [](ManuscriptExportFormat) { return ManuscriptTemplate::classic; };
    awaitTask(home->state().controllers().structure().exportSelectedNode(StructureExportFormat::markdown));
    ASSERT_EQ(dialogs.reviews.size(), 1u);
    // The suggested name is made of the item's title and the ending of the format.
    EXPECT_EQ(filePanels.suggestedNames, QStringList{QStringLiteral("A1.md")});
    EXPECT_EQ(messages.last(), QStringLiteral("Exported to ") + target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    // "one" is the text of A1, the selected item, and "scene" that of its child A1a. "three"
    // belongs to B1, outside the subtree, and must not appear.
    EXPECT_TRUE(text.contains(QStringLiteral("one")));
    EXPECT_TRUE(text.contains(QStringLiteral("scene")));
    EXPECT_FALSE(text.contains(QStringLiteral("three")));

    // A cancelled panel writes nothing and says nothing.
    messages.clear();
    awaitTask(home->state().controllers().structure().exportSelectedNode(StructureExportFormat::docx));
    EXPECT_TRUE(messages.isEmpty());
}
