// The collection dialogs, driven through their widgets without running
// their event loops: what each returns, and when it stays open.
#include "ui_kit/collection_check_list.h"
#include "features/collections/collection_editor_dialog.h"
#include "features/collections/collection_membership_dialog.h"
#include "features/collections/collection_nodes_dialog.h"
#include "features/collections/new_collection_dialog.h"
#include "l10n/localized_button.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// These tests work the collection dialogs through their own widgets and read the result from
// accessors such as draft(), chosenIds() and name(). No dialog runs its event loop, so one dialog
// can be submitted, refused, corrected and submitted again within a test. The helpers press
// buttons by object name, click list rows and build small nodes and collections in memory. No
// database is involved.
void press(QWidget *dialog, const char *button)
{
    auto *found = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
    // A failed ASSERT leaves only this helper, and the calling test goes on. The button's name is
    // printed so the failure can be traced.
    ASSERT_TRUE(found) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

BookNode node(qint64 id, const char *title, BookNodeType type = BookNodeType::chapter)
{
    BookNode result;
    result.id = id;
    result.title = QString::fromUtf8(title);
    result.nodeType = type;
    return result;
}

// Builds a manual collection, so the query, status and type used by saved searches stay empty.
ProjectCollection collection(qint64 id, const char *title)
{
    return {id, QString::fromUtf8(title), ProjectCollectionKind::manual, {}, std::nullopt, std::nullopt};
}

// The click goes to the viewport, which receives the mouse in an item view, at the centre of the
// row. The row must be laid out and not hidden, so tests show the dialog first.
void clickRow(CollectionCheckList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

TEST(CollectionEditorDialog, savesATrimmedNameAndTheSavedSearchFields)
{
    // A name of spaces cannot be saved.
    CollectionEditorDialog blank(ProjectCollectionKind::manual, std::nullopt);
    EXPECT_EQ(blank.windowTitle(), QStringLiteral("New collection"));
    // A manual collection has no search to edit, so the query field does not exist at all.
    EXPECT_EQ(blank.queryField(), nullptr);
    blank.nameField()->setText(QStringLiteral("   "));
    press(&blank, "collectionEditorSave");
    EXPECT_EQ(blank.draft(), std::nullopt);
    // Rejected is also the value a dialog starts with, so this shows that the save was not
    // accepted, not that the dialog was closed.
    EXPECT_EQ(blank.result(), QDialog::Rejected);

    // Enter saves a manual collection.
    blank.nameField()->setText(QStringLiteral("  Favourites "));
    QTest::keyClick(blank.nameField(), Qt::Key_Return);
    EXPECT_EQ(blank.draft(), (CollectionDraft{QStringLiteral("Favourites"), {}, {}, {}}));

    // A new saved search left at "any" has no filters; Enter does not save it.
    CollectionEditorDialog search(ProjectCollectionKind::savedSearch, std::nullopt);
    EXPECT_EQ(search.windowTitle(), QStringLiteral("New saved search"));
    search.nameField()->setText(QStringLiteral("Everything"));
    // Enter is refused although the name is valid, because the search has no filters. The button
    // below saves the same input, so an unfiltered search needs a deliberate click.
    QTest::keyClick(search.nameField(), Qt::Key_Return);
    EXPECT_EQ(search.draft(), std::nullopt);
    press(&search, "collectionEditorSave");
    EXPECT_EQ(search.draft(), (CollectionDraft{QStringLiteral("Everything"), {}, {}, {}}));

    // Folders are never offered.
    EXPECT_EQ(search.typeChoice()->count(), 11);
    // The count alone would not show which type was left out, so each entry is checked by its
    // text.
    for (int i = 0; i < search.typeChoice()->count(); ++i)
        EXPECT_NE(search.typeChoice()->itemText(i), QStringLiteral("Folder"));
    EXPECT_EQ(search.statusChoice()->count(), 6);
}

TEST(CollectionEditorDialog, editingStartsFromTheStoredSearch)
{
    const ProjectCollection stored{7, QStringLiteral("Rainy"), ProjectCollectionKind::savedSearch,
                                   QStringLiteral("rain"), BookNodeStatus::ready, BookNodeType::chapter};
    CollectionEditorDialog dialog(ProjectCollectionKind::savedSearch, stored);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit collection"));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("Rainy"));
    EXPECT_EQ(dialog.queryField()->text(), QStringLiteral("rain"));
    EXPECT_EQ(dialog.statusChoice()->currentText(), QStringLiteral("Ready"));
    EXPECT_EQ(dialog.typeChoice()->currentText(), QStringLiteral("Chapter"));
    // The first entry means no restriction, so the draft carries nullopt for the status while the
    // untouched type stays Chapter.
    dialog.statusChoice()->setCurrentIndex(0); // "Any status"
    // The spaces around the query must be gone from the draft, as they are for names.
    dialog.queryField()->setText(QStringLiteral(" storm "));
    press(&dialog, "collectionEditorSave");
    EXPECT_EQ(dialog.draft(),
              (CollectionDraft{QStringLiteral("Rainy"), QStringLiteral("storm"), std::nullopt, BookNodeType::chapter}));
}

TEST(CollectionNodesDialog, filtersByTitleAndCountsEveryChosenSection)
{
    // The folder's title also contains "ch", so its absence from the results comes from its type
    // and not from the search.
    const std::vector<BookNode> nodes{node(1, "Chapter one"), node(2, "Folder of CHapters", BookNodeType::folder),
                                      node(3, "Prologue", BookNodeType::introduction), node(4, "Arch"),
                                      node(5, "Scene", BookNodeType::scene)};
    CollectionNodesDialog dialog(nodes, {3, 5});
    CollectionCheckList *list = dialog.list();
    ASSERT_EQ(list->count(), 4) << "folders never appear";
    EXPECT_EQ(dialog.applyButton()->englishText(), QStringLiteral("Apply (2)"));
    // Row 1 is "Prologue" and not the folder, since folders are left out before the rows are
    // numbered.
    EXPECT_EQ(list->subtitle(1), QStringLiteral("Introduction"));

    dialog.search()->setText(QStringLiteral("cH"));
    std::vector<qint64> shown;
    // The filter hides rows without removing them, so row numbers stay the same. "cH" is found in
    // "Chapter one" and in "Arch", which gives ids 1 and 4.
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isHidden())
            shown.push_back(list->rowId(row));
    }
    EXPECT_EQ(shown, (std::vector<qint64>{1, 4}));
    dialog.show();
    clickRow(list, 0);
    // Sections 3 and 5 were chosen at the start and are hidden by the search. The click on row 0
    // adds section 1, so the button counts three.
    EXPECT_EQ(dialog.chosenIds(), (std::set<qint64>{1, 3, 5})) << "choices hidden by the filter stay";
    EXPECT_EQ(dialog.applyButton()->englishText(), QStringLiteral("Apply (3)"));

    dialog.search()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(dialog.showsNoMatches());
    // Clearing the search brings the rows back, and the notice about no matches must go with it.
    dialog.search()->setText(QString());
    EXPECT_FALSE(dialog.showsNoMatches());
    press(&dialog, "collectionNodesApply");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(CollectionMembershipDialog, eachRowSaysWhatApplyWillDo)
{
    const struct {
        bool initially, ticked;
        const char *subtitle;
    } cases[] = {{true, true, "Already in collection"},
                 {true, false, "Will be removed"},
                 {false, true, "Will be added"},
                 {false, false, ""}};
    // The text depends on both the starting state and the current tick. A row that was never in
    // and is not ticked says nothing, as Apply will not touch it.
    for (const auto &c : cases)
        EXPECT_EQ(CollectionMembershipDialog::subtitleFor(c.initially, c.ticked), QString::fromUtf8(c.subtitle));

    CollectionMembershipDialog dialog(QStringLiteral("The storm"), {collection(4, "Mine"), collection(9, "Theirs")},
                                      {4});
    dialog.show();
    CollectionCheckList *list = dialog.list();
    ASSERT_TRUE(list);
    // Rows are looked up by a key made from the collection's id, so the test does not depend on
    // the order of the list.
    const int mine = list->rowOfKey(QStringLiteral("add-to-collection-4"));
    const int theirs = list->rowOfKey(QStringLiteral("add-to-collection-9"));
    EXPECT_EQ(list->subtitle(mine), QStringLiteral("Already in collection"));
    EXPECT_EQ(list->subtitle(theirs), QString());
    EXPECT_LE(list->height(), CollectionMembershipDialog::maxListHeight);
    clickRow(list, mine);
    clickRow(list, theirs);
    EXPECT_EQ(list->subtitle(mine), QStringLiteral("Will be removed"));
    EXPECT_EQ(list->subtitle(theirs), QStringLiteral("Will be added"));
    // Asking for a new collection also submits the current ticks. Collection 4 was unticked and 9
    // ticked, so the draft holds {9} with the flag set.
    press(&dialog, "collectionMembershipNew");
    EXPECT_EQ(dialog.draft(), (CollectionMembershipDraft{{9}, true}));

    CollectionMembershipDialog none(QStringLiteral("The storm"), {}, {});
    // With no collections there is no list, so callers must check for null. A notice takes its
    // place, and Apply still gives an empty draft.
    EXPECT_EQ(none.list(), nullptr);
    EXPECT_TRUE(none.findChild<QWidget *>(QStringLiteral("collectionMembershipNone")));
    press(&none, "collectionMembershipApply");
    EXPECT_EQ(none.draft(), (CollectionMembershipDraft{{}, false}));
}

TEST(NewCollectionDialog, createsOnlyWithANameAndTrimsIt)
{
    NewCollectionDialog dialog;
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("new-collection-name"));
    ASSERT_EQ(field, dialog.nameField());
    field->setText(QStringLiteral("  "));
    // Both ways of submitting are tried on a name of spaces, and neither may produce a name.
    QTest::keyClick(field, Qt::Key_Return);
    press(&dialog, "newCollectionCreate");
    EXPECT_EQ(dialog.name(), std::nullopt);
    field->setText(QStringLiteral("  Night scenes  "));
    // The same dialog accepts a proper name after the two refusals, and this time Enter alone is
    // enough.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.name(), QStringLiteral("Night scenes"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
