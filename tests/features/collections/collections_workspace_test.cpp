// The collections workspace on a real project file: its layouts, the
// selection rules, the commands and their failures, read back from the file.
#include "collections/collections_test_project.h"
#include "features/collections/collection_entry_list.h"
#include "features/collections/collection_labels.h"
#include "features/collections/collection_list.h"
#include "features/collections/collections_toolbar.h"
#include "features/collections/collections_workspace.h"
#include "l10n/icon_button.h"
#include "support/event_wait.h"
#include "support/tooltip_probe.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QTest>

using namespace zembra;
using namespace zembra::test;

namespace {

class CollectionsWorkspaceTest : public CollectionsTestProject
{
protected:
    // Builds and shows the workspace on the given store, or on the project itself when none is
    // passed. It may be called repeatedly in one test; the previous workspace is then replaced.
    CollectionsWorkspace &open(ProjectCollectionsRepository *store = nullptr, int width = 1000)
    {
        // The node list is read at this moment, so tests create their chapters before calling
        // open(). When a workspace already exists, the new one is fully built before the
        // assignment destroys the old.
        workspace = std::make_unique<CollectionsWorkspace>(
            store ? *store : *db, prompts, db->listNodes(), [this](qint64 id) { opened.push_back(id); },
            messageSink());
        workspace->resize(width, 700);
        workspace->show();
        // Widget geometry is dependable once the window is exposed; tests that click at computed
        // positions need that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        return *workspace;
    }
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return workspace->findChild<T *>(QString::fromLatin1(name));
    }
    bool shows(const char *name) const
    {
        const QWidget *widget = child(name);
        // Asks about visibility relative to the workspace, so hidden parents in between count. A
        // name that finds no widget also reads as not shown.
        return widget && widget->isVisibleTo(workspace.get());
    }
    CollectionEntryList *entryList() const { return child<CollectionEntryList>("collectionEntries"); }
    // Node ids in the order the workspace shows them. Compared with memberIds(), this tells a
    // stale display from a wrong write.
    std::vector<qint64> shownIds() const
    {
        std::vector<qint64> ids;
        for (const ProjectCollectionEntry &entry : workspace->entries())
            ids.push_back(entry.node.id);
        return ids;
    }
    bool toolbarEnabled(const char *name) const
    {
        return child<CollectionsToolbar>("collectionsToolbar")->button(QString::fromLatin1(name))->isEnabled();
    }

    // Being a member of the derived fixture, the workspace is destroyed before the base fixture's
    // prompts, messages and database, to which it was given access.
    std::unique_ptr<CollectionsWorkspace> workspace;
    std::vector<qint64> opened;
};

TEST_F(CollectionsWorkspaceTest, theWideLayoutStartsAtSevenHundredSixtyPixels)
{
    manual(QStringLiteral("Favourites"), {chapter(QStringLiteral("One"))});
    // The order makes the width cross the limit at each step after the first: 760, 759, 1200, 600.
    // Both directions of the switch are exercised, not just the layout chosen at the start.
    const struct {
        int width;
        bool wide;
    } cases[] = {{760, true}, {759, false}, {1200, true}, {600, false}};
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        workspace->resize(c.width, 600);
        // Resizing can leave layout work pending, so events are allowed to settle before the
        // widgets are inspected.
        settle();
        // Confirms that the window really took the requested size. If a minimum width held it at
        // 760, the 759 case would otherwise fail with a misleading reason.
        EXPECT_EQ(workspace->width(), c.width);
        EXPECT_EQ(workspace->isWideLayout(), c.wide);
        EXPECT_EQ(shows("collectionsListColumn"), c.wide);
        EXPECT_EQ(shows("collectionsCompactBar"), !c.wide);
        EXPECT_TRUE(shows("collectionsPane"));
    }
    // A missing column would already have failed above, since shows() returns false for it.
    // Stopping here keeps the next line from dereferencing null.
    if (HasFailure())
        return;
    // The loop ended at 600, so the column is hidden at this point and must still have its fixed
    // width.
    EXPECT_EQ(child("collectionsListColumn")->width(), CollectionsWorkspace::listColumnWidth);
}

TEST_F(CollectionsWorkspaceTest, aBookWithoutCollectionsOffersToCreateOneAndDisablesEditing)
{
    open();
    EXPECT_EQ(workspace->selectedId(), std::nullopt);
    EXPECT_TRUE(shows("collectionsListEmpty"));
    EXPECT_TRUE(shows("collectionsPaneEmpty"));
    // Editing and deleting act on the selection and there is none; the two ways of creating a
    // collection need none and stay available.
    EXPECT_FALSE(toolbarEnabled("collectionsEdit"));
    EXPECT_FALSE(toolbarEnabled("collectionsDelete"));
    EXPECT_TRUE(toolbarEnabled("collectionsNew"));
    EXPECT_TRUE(toolbarEnabled("collectionsNewSavedSearch"));
}

TEST_F(CollectionsWorkspaceTest, theCompactDropDownSelectsACollection)
{
    const qint64 a = chapter(QStringLiteral("A"));
    const qint64 first = manual(QStringLiteral("First"), {a});
    const qint64 second = manual(QStringLiteral("Second"));
    // 600 is below the 760 limit, so the workspace opens in the compact layout with the drop-down.
    open(nullptr, 600);
    // The most recently updated comes first and is selected.
    EXPECT_EQ(workspace->selectedId(), second);
    auto *choice = child<QComboBox>("collectionsCompactChoice");
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->currentText(), QStringLiteral("Second"));
    choice->setCurrentIndex(1);
    // Setting the index from code does not make QComboBox emit activated(), which is reserved for
    // a user's choice. The signal is therefore sent by hand, with index 1 standing for "First"
    // behind the newer "Second".
    emit choice->activated(1);
    EXPECT_EQ(workspace->selectedId(), first);
    EXPECT_EQ(shownIds(), std::vector<qint64>{a});
    EXPECT_TRUE(shows("collectionEntries"));
}

TEST_F(CollectionsWorkspaceTest, aReorderIsStoredAndAFailedOneShowsItsMessageAndTheStoredOrder)
{
    const qint64 one = chapter(QStringLiteral("One"));
    const qint64 two = chapter(QStringLiteral("Two"));
    const qint64 three = chapter(QStringLiteral("Three"));
    const qint64 id = manual(QStringLiteral("Order"), {one, two, three});
    FlakyCollections store(*db);
    // The workspace works through the wrapper while memberIds() reads the project directly, so the
    // display and the file are checked independently.
    open(&store);

    // Where a drop lands: the gap below the last row moves the first to the end.
    const struct {
        // Gaps are numbered with the dragged row still in place, so a move downwards loses one:
        // row 0 to gap 3 ends at 2. A move upwards does not: row 2 to gap 0 ends at 0. The gaps on
        // both sides of a row, 0 and 1 for row 0, leave it where it is.
        int from, gap, to;
    } drops[] = {{0, 3, 2}, {0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 3, 2}, {2, 2, 2}};
    for (const auto &d : drops)
        EXPECT_EQ(positionAfterDrop(d.from, d.gap), d.to) << d.from << " to gap " << d.gap;

    // Takes the final position, not a gap: moving row 0 to position 2 puts "One" last.
    workspace->reorderEntries(0, 2);
    EXPECT_EQ(shownIds(), (std::vector<qint64>{two, three, one}));
    EXPECT_EQ(memberIds(id), (std::vector<qint64>{two, three, one}));
    // The row's key is built from the node id, so it must follow the entry to its new row.
    EXPECT_EQ(entryList()->rowOfKey(QStringLiteral("collection-entry-%1").arg(one)), 2);

    // A drop on the entry's own place stores nothing.
    const qint64 before = db->listCollections().front().id;
    workspace->reorderEntries(1, 1);
    EXPECT_EQ(memberIds(id), (std::vector<qint64>{two, three, one}));
    EXPECT_EQ(db->listCollections().front().id, before);

    store.failWrites = true;
    // Had this succeeded, "One" would be back in front. The expected order below is therefore the
    // stored one, not the attempted one.
    workspace->reorderEntries(2, 0);
    // Comparing the whole list also proves that the successful reorder and the drop in place
    // reported nothing.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Collection could not be saved: The disk is full.")});
    EXPECT_EQ(shownIds(), (std::vector<qint64>{two, three, one})) << "the stored order shows again";
    EXPECT_EQ(workspace->selectedId(), id);
}

TEST_F(CollectionsWorkspaceTest, theSummaryLineSaysWhatTheCollectionHolds)
{
    // The one node that meets all three conditions of the "query and filters" row: it contains
    // "rain", is ready and is a chapter. It is also the only ready node, so the "status alone" row
    // finds one entry too.
    const qint64 rainy = chapter(QStringLiteral("Rain"), QStringLiteral("It rained all day."));
    db->updateNode(rainy, NodeChanges{.status = BookNodeStatus::ready});
    chapter(QStringLiteral("Dry"), QStringLiteral("Sun."), BookNodeType::scene);
    const qint64 folder = addNode(*db, QStringLiteral("Folder"), BookNodeType::folder);
    const qint64 trashed = chapter(QStringLiteral("Gone"));
    db->trashNode(trashed);
    const qint64 a = chapter(QStringLiteral("A"));
    const qint64 b = chapter(QStringLiteral("B"));
    const qint64 c = chapter(QStringLiteral("C"));

    const struct {
        const char *name;
        ProjectCollectionKind kind;
        QString query;
        std::optional<BookNodeStatus> status;
        std::optional<BookNodeType> type;
        std::vector<qint64> members;
        const char *summary;
        // The unfiltered search expects 5: "Rain", "Dry", "A", "B" and "C". The folder and the
        // trashed chapter exist in the book but are not counted.
        int entries;
    } cases[] = {
        {"manual", ProjectCollectionKind::manual, {}, {}, {}, {a, b, c}, "Manual collection | 3", 3},
        {"query and filters", ProjectCollectionKind::savedSearch, QStringLiteral("rain"), BookNodeStatus::ready,
         BookNodeType::chapter, {}, "\"rain\" | Ready | Chapter", 1},
        {"status alone", ProjectCollectionKind::savedSearch, {}, BookNodeStatus::ready, {}, {}, "Ready", 1},
        {"nothing", ProjectCollectionKind::savedSearch, {}, {}, {}, {}, "All text sections", 5},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Collections from earlier rows stay in the book. The later time puts this row's
        // collection first, so open() selects it without the test having to.
        clock.advance(1000);
        const qint64 id = db->createCollection(QString::fromLatin1(row.name), row.kind, row.query, row.status, row.type);
        // Just the manual row has members to store; the saved searches get their entries from
        // their query and filters.
        if (!row.members.empty())
            db->replaceCollectionNodes(id, row.members);
        open();
        EXPECT_EQ(workspace->selectedId(), id);
        EXPECT_EQ(workspace->selectedSummary().english(), QString::fromUtf8(row.summary));
        EXPECT_EQ(int(workspace->entries().size()), row.entries);
        // The count alone could be right with a wrong node in it, so the folder and the trashed
        // chapter are ruled out by id as well.
        for (const ProjectCollectionEntry &entry : workspace->entries()) {
            EXPECT_NE(entry.node.id, folder);
            EXPECT_NE(entry.node.id, trashed);
        }
        // The two buttons exclude each other: a search can be run again, while a manual collection
        // has its members chosen.
        EXPECT_EQ(shows("collectionsRefreshSearch"), row.kind == ProjectCollectionKind::savedSearch);
        EXPECT_EQ(shows("collectionsChooseMembers"), row.kind == ProjectCollectionKind::manual);
    }
}

TEST_F(CollectionsWorkspaceTest, emptyCollectionsSayWhyTheyAreEmpty)
{
    const qint64 gone = chapter(QStringLiteral("Gone"));
    const qint64 id = manual(QStringLiteral("Trashed members"), {gone});
    // The collection was given a member before this, so its emptiness comes from the trash and not
    // from having been created without any.
    db->trashNode(gone);
    open();
    EXPECT_EQ(workspace->selectedId(), id);
    EXPECT_TRUE(shows("collectionEntriesNone"));
    clock.advance(1000);
    db->createCollection(QStringLiteral("Nothing"), ProjectCollectionKind::savedSearch, QStringLiteral("zzz"));
    // The new search is now the most recently updated and would be picked on a fresh opening.
    // Reloading with no preferred id must keep the present selection instead.
    workspace->loadCollections(std::nullopt);
    EXPECT_EQ(workspace->selectedId(), id) << "the selection stays";
    workspace->selectCollection(workspace->collections().front().id);
    // A search that finds nothing has its own notice, separate from the one checked above for a
    // manual collection without visible entries.
    EXPECT_TRUE(shows("collectionEntriesNoMatches"));
}

TEST_F(CollectionsWorkspaceTest, theSelectionFollowsCreatingEditingAndDeleting)
{
    const qint64 older = manual(QStringLiteral("Older"));
    const qint64 newer = manual(QStringLiteral("Newer"));
    open();
    EXPECT_EQ(workspace->selectedId(), newer);

    // A preferred id that no longer exists falls back to the selection.
    workspace->selectCollection(older);
    // Because "Older" is selected and not the first in the list, this tells keeping the selection
    // apart from falling back to the first collection.
    workspace->loadCollections(9999);
    EXPECT_EQ(workspace->selectedId(), older);

    // A new saved search is selected right away, with what the dialog said.
    prompts.drafts.push_back(CollectionDraft{QStringLiteral("Ready scenes"), QStringLiteral("night"),
                                             BookNodeStatus::ready, BookNodeType::scene});
    workspace->createCollection(ProjectCollectionKind::savedSearch);
    ASSERT_EQ(prompts.edits.size(), 1u);
    EXPECT_EQ(prompts.edits[0].kind, ProjectCollectionKind::savedSearch);
    // No collection is handed to the dialog when a new one is made; editing below passes the
    // existing one.
    EXPECT_EQ(prompts.edits[0].collection, std::nullopt);
    const ProjectCollection created = db->listCollections().front();
    EXPECT_EQ(workspace->selectedId(), created.id);
    EXPECT_EQ(created.queryText, QStringLiteral("night"));
    EXPECT_EQ(created.nodeStatus, BookNodeStatus::ready);
    EXPECT_EQ(created.nodeType, BookNodeType::scene);

    // Editing keeps it selected; "any status" clears the stored filter.
    workspace->selectCollection(older);
    workspace->selectCollection(created.id);
    prompts.drafts.push_back(
        CollectionDraft{QStringLiteral("All scenes"), QString(), std::nullopt, BookNodeType::scene});
    // The edit needs a later time than the other collections' updates so that the edited one is at
    // the front of the list when it is read back.
    clock.advance(1000);
    workspace->editSelectedCollection();
    // The record was read before the edit, so this checks that the dialog was offered the values
    // stored until then.
    EXPECT_EQ(prompts.edits.back().collection, created);
    EXPECT_EQ(workspace->selectedId(), created.id);
    const ProjectCollection edited = db->listCollections().front();
    EXPECT_EQ(edited.title, QStringLiteral("All scenes"));
    EXPECT_EQ(edited.nodeStatus, std::nullopt);
    // Clearing the status must not take the type along: each filter is cleared separately in the
    // store.
    EXPECT_EQ(edited.nodeType, BookNodeType::scene);

    // Cancelling the question deletes nothing; deleting selects the most
    // recently updated one left, and after the last nothing is selected.
    workspace->deleteSelectedCollection();
    // No answer is queued yet, so the fake refuses and "Older", "Newer" and the edited search are
    // all still there.
    EXPECT_EQ(db->listCollections().size(), 3u);
    // Three confirmations for three collections. The selection goes from the edited search to
    // "Newer", then to "Older", then to nothing.
    prompts.deletions = {true, true, true};
    workspace->deleteSelectedCollection();
    EXPECT_EQ(workspace->selectedId(), newer);
    workspace->deleteSelectedCollection();
    workspace->deleteSelectedCollection();
    // One refused question and three confirmed ones.
    EXPECT_EQ(prompts.deleteQuestions, 4);
    EXPECT_TRUE(db->listCollections().empty());
    EXPECT_EQ(workspace->selectedId(), std::nullopt);
    EXPECT_FALSE(toolbarEnabled("collectionsDelete"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CollectionsWorkspaceTest, choosingMembersKeepsTheOldOrderAndAppendsInTreeOrder)
{
    const qint64 a = chapter(QStringLiteral("A"));
    const qint64 b = chapter(QStringLiteral("B"));
    const qint64 c = chapter(QStringLiteral("C"));
    const qint64 d = chapter(QStringLiteral("D"));
    const qint64 e = chapter(QStringLiteral("E"));
    // Deliberately not in tree order, so that a result sorted by the tree would be noticed.
    const qint64 id = manual(QStringLiteral("Mine"), {d, b, a});
    open();
    // B is unticked; E and C are ticked (in that order of clicks).
    prompts.members.push_back(std::set<qint64>{a, d, e, c});
    workspace->manageCollectionNodes();
    ASSERT_EQ(prompts.memberQuestions.size(), 1u);
    // The dialog must start from the current members; otherwise confirming it unchanged would
    // empty the collection.
    EXPECT_EQ(prompts.memberQuestions[0], (std::set<qint64>{a, b, d}));
    EXPECT_EQ(memberIds(id), (std::vector<qint64>{d, a, c, e}));
    EXPECT_EQ(shownIds(), (std::vector<qint64>{d, a, c, e}));

    // The ordering rule on its own: nothing chosen gives nothing, C stays ahead of the newly added
    // A although A precedes it in the tree, an unchanged choice keeps E before A, and a full
    // replacement keeps none of the old members.
    const struct {
        std::vector<qint64> current;
        std::set<qint64> chosen;
        std::vector<qint64> order;
    } orders[] = {{{}, {}, {}}, {{c}, {a, c}, {c, a}}, {{e, a}, {e, a}, {e, a}}, {{a}, {b}, {b}}};
    const std::vector<BookNode> nodes = db->listNodes();
    for (const auto &o : orders)
        EXPECT_EQ(chosenMemberOrder(o.current, nodes, o.chosen), o.order);

    // Removing asks nothing; the row goes with the reload.
    workspace->removeEntry(a);
    EXPECT_EQ(memberIds(id), (std::vector<qint64>{d, c, e}));
    EXPECT_EQ(shownIds(), (std::vector<qint64>{d, c, e}));
    EXPECT_EQ(prompts.deleteQuestions, 0);
}

TEST_F(CollectionsWorkspaceTest, clicksOnARowOpenRemoveOrDoNothingOnTheHandle)
{
    // Covers what the preview has to clean up: formatting markers disappear, the blank line and
    // the tab each become a single space, and the outer spaces are trimmed, leaving "First line of
    // text".
    const qint64 a = chapter(QStringLiteral("A"),
                             QStringLiteral("  <!-- zembra-align:center -->First\n\n  line\tof <!-- zembra-color:#aa0000 -->"
                                            "text<!-- /zembra-color -->  "));
    const qint64 b = chapter(QStringLiteral("B"));
    const qint64 id = manual(QStringLiteral("Mine"), {a, b});
    open();
    CollectionEntryList *list = entryList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entryModel()->index(0).data(CollectionEntryModel::previewRole).toString(),
              QStringLiteral("First line of text"));
    // In viewport coordinates, as the clicks below need. The rectangle is taken once and stays
    // valid until the removal at the end moves the rows.
    const QRect first = list->visualRect(list->entryModel()->index(0));
    EXPECT_GE(first.height(), CollectionEntryTile::minHeight);
    auto click = [&](const QPoint &point) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point); };

    click(first.center());
    // The opening may arrive after the click has returned, so it is waited for instead of being
    // checked at once.
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<qint64>{a});
    click(CollectionEntryTile::buttonRect(first, CollectionEntryTile::Part::open, true).center());
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.back(), a);

    click(CollectionEntryTile::buttonRect(first, CollectionEntryTile::Part::handle, true).center());
    // Clicked last, because B then moves up into the rectangle that belonged to A.
    click(CollectionEntryTile::buttonRect(first, CollectionEntryTile::Part::remove, true).center());
    EXPECT_EQ(memberIds(id), std::vector<qint64>{b});
    // Gives a late opening time to arrive; counting straight away could miss one caused by either
    // click.
    settle();
    EXPECT_EQ(opened.size(), 2u) << "the handle and the remove button open nothing";
}

// A pointer resting on a row's buttons names them; resting below the last
// entry shows no tooltip.
TEST_F(CollectionsWorkspaceTest, tooltipsNameTheRowsButtonsAndNothingBelowTheLastEntry)
{
    manual(QStringLiteral("Mine"), {chapter(QStringLiteral("A")), chapter(QStringLiteral("B"))});
    open();
    CollectionEntryList *list = entryList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entryModel()->rowCount(), 2);
    const QRect first = list->visualRect(list->entryModel()->index(0));
    const QRect last = list->visualRect(list->entryModel()->index(1));
    const QPoint belowTheLast(last.center().x(), last.bottom() + 40);
    // Together with the next check this makes sure the point is inside the viewport but on no row;
    // otherwise the last case would not test the empty area.
    ASSERT_LT(belowTheLast.y(), list->viewport()->height());
    ASSERT_FALSE(list->indexAt(belowTheLast).isValid());
    using Part = CollectionEntryTile::Part;
    const struct {
        const char *where;
        QPoint at;
        const char *tooltip;
    } cases[] = {
        {"open button", CollectionEntryTile::buttonRect(first, Part::open, true).center(), "Open in editor"},
        {"remove button", CollectionEntryTile::buttonRect(last, Part::remove, true).center(), "Remove from collection"},
        {"handle", CollectionEntryTile::buttonRect(first, Part::handle, true).center(), "Reorder collection"},
        {"below the last entry", belowTheLast, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(tooltipAt(list, c.at), QString::fromUtf8(c.tooltip));
    }
}

TEST_F(CollectionsWorkspaceTest, failuresAreShownOnceAndTheStoredStateStays)
{
    const qint64 a = chapter(QStringLiteral("A"));
    const qint64 id = manual(QStringLiteral("Mine"), {a});
    FlakyCollections store(*db);
    open(&store);

    store.failWrites = true;
    // The dialog is answered, so the command gets as far as the store and fails there rather than
    // being cancelled.
    prompts.drafts.push_back(CollectionDraft{QStringLiteral("New"), {}, {}, {}});
    workspace->createCollection(ProjectCollectionKind::manual);
    workspace->removeEntry(a);
    prompts.deletions.push_back(true);
    workspace->deleteSelectedCollection();
    // Three failed commands, creating, removing and deleting, and exactly one message for each.
    EXPECT_EQ(messages.size(), 3);
    for (const QString &message : std::as_const(messages))
        EXPECT_EQ(message, QStringLiteral("Collection could not be saved: The disk is full."));
    // Nothing was added by the failed creation or dropped by the failed deletion, and the entry is
    // still listed.
    EXPECT_EQ(workspace->collections().size(), 1u);
    EXPECT_EQ(workspace->selectedId(), id);
    EXPECT_EQ(shownIds(), std::vector<qint64>{a});

    // A failed load keeps what is shown; with nothing shown it says so.
    store.failReads = true;
    // Unlike the failed writes, a failed load is kept by the workspace and can be read from
    // lastError().
    workspace->loadCollections(id);
    EXPECT_TRUE(workspace->lastError().has_value());
    EXPECT_EQ(workspace->collections().size(), 1u);
    EXPECT_TRUE(shows("collectionsListColumn"));
    // Drops the loaded state, so the next workspace starts with nothing to show while reads still
    // fail.
    workspace.reset();
    open(&store);
    EXPECT_TRUE(shows("collectionsLoadError"));
    EXPECT_FALSE(shows("collectionsPane"));
    store.failReads = false;
    // The same workspace recovers once reads work again: the pane replaces the error and the sole
    // collection is selected, although none was before.
    workspace->loadCollections();
    EXPECT_TRUE(shows("collectionsPane"));
    EXPECT_EQ(workspace->selectedId(), id);
}

} // namespace
