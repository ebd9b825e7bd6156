// Adding one section to manual collections: the counts, what is stored, and
// the window's message for each outcome.
#include "collections/collections_test_project.h"
#include "features/collections/add_to_collection_command.h"

using namespace zembra;
using namespace zembra::test;

namespace {

// These tests add one section to manual collections and check the returned counts, the stored
// memberships and the message shown. Each queues the dialogs' answers in the shared prompts, then
// calls either the dialog function through run() or the whole command with a message sink. A
// queued answer holds the complete set of ticked collections, so joins and leaves follow from
// comparing it with what is stored. An empty queue acts as a cancelled dialog.
class AddToCollection : public CollectionsTestProject
{
protected:
    void SetUp() override
    {
        CollectionsTestProject::SetUp();
        sectionId = chapter(QStringLiteral("The storm"));
    }
    // Reads the section again on each call, so the result reflects the store at that moment. The
    // section must exist, since the result is dereferenced unchecked.
    BookNode section() const { return *db->getNode(sectionId); }
    // Works on the fixture's database unless a test passes another store. The result is nullopt
    // when the user cancelled, which is not the same as {0, 0} for applying without changes.
    std::optional<AddToCollectionResult> run(ProjectCollectionsRepository *store = nullptr)
    {
        return showAddToCollectionDialog(nullptr, section(), store ? *store : *db, prompts);
    }
    std::set<qint64> memberships() { return db->listManualCollectionIdsForNode(sectionId); }

    qint64 sectionId = 0;
};

// A count of zero drops its half of the message, and two zeros get a sentence of their own.
TEST_F(AddToCollection, theMessageNamesOnlyWhatChanged)
{
    const struct {
        AddToCollectionResult result;
        const char *message;
    } cases[] = {{{2, 1}, "Collections updated: +2 / -1"},
                 {{0, 1}, "Collections updated: -1"},
                 {{3, 0}, "Collections updated: +3"},
                 {{0, 0}, "Collection membership unchanged"}};
    for (const auto &c : cases)
        EXPECT_EQ(addToCollectionMessage(c.result).english(), QString::fromUtf8(c.message));
}

TEST_F(AddToCollection, joiningTwoAndLeavingOneIsStoredAndCounted)
{
    const qint64 other = chapter(QStringLiteral("Other"));
    const qint64 was = manual(QStringLiteral("Was in"), {sectionId});
    const qint64 first = manual(QStringLiteral("First"), {other});
    const qint64 second = manual(QStringLiteral("Second"));
    clock.advance(1000);
    // The saved search is created after the clock has moved, yet it must not be offered, because
    // sections join only manual collections.
    db->createCollection(QStringLiteral("Search"), ProjectCollectionKind::savedSearch);
    // "Was in" is missing from the ticked set, so the section leaves it, while First and Second
    // are new. That gives 2 joined and 1 left.
    prompts.memberships.push_back(CollectionMembershipDraft{{first, second}, false});
    EXPECT_EQ(run(), (AddToCollectionResult{2, 1}));
    EXPECT_EQ(prompts.membershipTitle, QStringLiteral("The storm"));
    EXPECT_EQ(prompts.initialMemberships, std::set<qint64>{was});
    std::vector<qint64> offered;
    for (const ProjectCollection &collection : prompts.offeredManual)
        offered.push_back(collection.id);
    EXPECT_EQ(offered, (std::vector<qint64>{second, first, was})) << "manual ones, most recently updated first";
    EXPECT_EQ(memberships(), (std::set<qint64>{first, second}));
    EXPECT_EQ(memberIds(first), (std::vector<qint64>{other, sectionId})) << "joins at the end";

    // Leaving the only one.
    prompts.memberships.push_back(CollectionMembershipDraft{{first}, false});
    // The section was in First and Second and only First stays ticked, so nothing is joined and
    // one is left.
    EXPECT_EQ(run(), (AddToCollectionResult{0, 1}));
    EXPECT_EQ(memberships(), std::set<qint64>{first});
}

TEST_F(AddToCollection, applyingWithoutChangesWritesNothing)
{
    const qint64 mine = manual(QStringLiteral("Mine"), {sectionId});
    const qint64 later = manual(QStringLiteral("Later"));
    prompts.memberships.push_back(CollectionMembershipDraft{{mine}, false});
    // Moves time on before applying, so an unwanted write would carry a newer time than "Later"
    // and change the order checked below.
    clock.advance(5000);
    EXPECT_EQ(run(), (AddToCollectionResult{0, 0}));
    EXPECT_EQ(memberships(), std::set<qint64>{mine});
    // A write would have made "Mine" the most recently updated.
    EXPECT_EQ(db->listCollections().front().id, later);
}

TEST_F(AddToCollection, aNewCollectionIsCreatedOnTheWayOrNothingIsStored)
{
    clock.advance(1000);
    db->createCollection(QStringLiteral("Search"), ProjectCollectionKind::savedSearch);
    const qint64 mine = manual(QStringLiteral("Mine"));

    // Ticking one, then cancelling the name, stores nothing.
    prompts.memberships.push_back(CollectionMembershipDraft{{mine}, true});
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(memberships().empty());
    // Only "Search" and "Mine" exist, so no untitled collection was left behind.
    EXPECT_EQ(db->listCollections().size(), 2u);

    // Cancelling the list stores nothing either.
    EXPECT_EQ(run(), std::nullopt);

    // A name with spaces around is trimmed; the section joins the new one.
    prompts.memberships.push_back(CollectionMembershipDraft{{}, true});
    prompts.names.push_back(QStringLiteral("  Night  "));
    EXPECT_EQ(run(), (AddToCollectionResult{1, 0}));
    // The list starts with the most recently updated collection, which is the one just created.
    const ProjectCollection created = db->listCollections().front();
    EXPECT_EQ(created.title, QStringLiteral("Night"));
    EXPECT_EQ(created.kind, ProjectCollectionKind::manual);
    EXPECT_EQ(memberships(), std::set<qint64>{created.id});
}

TEST_F(AddToCollection, theCommandReportsTheOutcomeOrTheFailure)
{
    const qint64 mine = manual(QStringLiteral("Mine"), {sectionId});
    const qint64 other = manual(QStringLiteral("Other"));
    const qint64 third = manual(QStringLiteral("Third"));
    FlakyCollections store(*db);
    auto command = [&](std::optional<BookNode> node) {
        // The store lives on the test's stack, so the shared pointer gets a deleter that does
        // nothing. The default one would try to delete a local object.
        return AddToCollectionCommand(std::shared_ptr<ProjectCollectionsRepository>(&store, [](auto *) {}),
                                      std::move(node), messageSink(), &prompts);
    };

    // Joined two and left one; then left one; then nothing changed.
    prompts.memberships.push_back(CollectionMembershipDraft{{other, third}, false});
    // The section moves from {mine} to {other, third}, then to {other}, then stays there. This
    // gives +2 / -1, then -1, then unchanged.
    command(section()).run(nullptr);
    prompts.memberships.push_back(CollectionMembershipDraft{{other}, false});
    command(section()).run(nullptr);
    prompts.memberships.push_back(CollectionMembershipDraft{{other}, false});
    command(section()).run(nullptr);
    command(section()).run(nullptr); // cancelled: no message
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Collections updated: +2 / -1"),
                                     QStringLiteral("Collections updated: -1"),
                                     QStringLiteral("Collection membership unchanged")}));

    // The store refuses a trashed section; a collection made on the way stays.
    messages.clear();
    // Taken while the section is still active, so the command starts from an outdated copy and the
    // refusal has to come from the store.
    const BookNode before = section();
    db->trashNode(sectionId);
    prompts.memberships.push_back(CollectionMembershipDraft{{mine}, true});
    prompts.names.push_back(QStringLiteral("Kept"));
    command(before).run(nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not add the section to a collection: "
                                                   "Only active text sections can join a collection.")});
    // The new collection is created before the section joins it, so the refusal that follows does
    // not undo it.
    EXPECT_EQ(db->listCollections().front().title, QStringLiteral("Kept"));

    // Folders and no selection are not offered.
    BookNode folder = before;
    folder.nodeType = BookNodeType::folder;
    EXPECT_FALSE(AddToCollectionCommand::availableFor(folder));
    EXPECT_FALSE(AddToCollectionCommand::availableFor(std::nullopt));
    EXPECT_TRUE(AddToCollectionCommand::availableFor(before));
    // Earlier runs have already written, so the count is compared with its value just before this
    // run and not with zero.
    const int writes = store.membershipWrites;
    command(folder).run(nullptr);
    EXPECT_EQ(store.membershipWrites, writes);
}

} // namespace
