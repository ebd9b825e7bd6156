// The planning pane on a real book: the draft dialog's rules, what creating,
// editing, deleting and linking store, the selection, the narrow layout and
// the store's failures in the message bar.
#include "features/planning/planning_draft_dialog.h"
#include "features/planning/planning_details.h"
#include "features/planning/planning_mode_controller.h"
#include "features/planning/planning_pane.h"
#include "features/planning/planning_grid_workspace.h"
#include "features/planning/planning_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "planning/planning_test_project.h"
#include "session/workspace_save_registry.h"
#include "theme/book_node_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <SQLiteCpp/Database.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// Takes either kind of text field the dialog hands out. Anything that is not a QLineEdit is cast
// to QPlainTextEdit without a check, so callers may pass only those two kinds.
void setText(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(text);
    else
        static_cast<QPlainTextEdit *>(field)->setPlainText(text);
}

// isVisibleTo asks whether the widget would show if root were shown, so this also works on a pane
// that was never shown. A widget that exists but is hidden, or sits in a hidden parent, is passed
// over. The answer is the first match, or null when none is visible, which is why tests use it
// both to find a widget and to prove its absence.
QWidget *visibleChild(QWidget &root, const QString &name)
{
    for (QWidget *widget : root.findChildren<QWidget *>(name))
        if (widget->isVisibleTo(&root))
            return widget;
    return nullptr;
}

class PlanningPaneTest : public PlanningTest
{
protected:
    // Without a store the pane works directly on the fixture's book; a test passes its own store
    // to make writes fail. The section is read from context.selected at the time of the call, so a
    // test that needs a selected section must set it first. No item is asked for, which leaves the
    // choice of item to the pane.
    std::unique_ptr<PlanningPane> makePane(PlanningItemType type, std::shared_ptr<ProjectPlanningRepository> store = {})
    {
        auto pane = std::make_unique<PlanningPane>(store ? store : book, type, context, prompts);
        pane->resize(900, 700);
        pane->setSelection(context.selected, std::nullopt);
        return pane;
    }
};

} // namespace

// Runs the dialog and the pane one after the other: the real dialog turns typed text into a draft,
// and the draft then goes through the scripted prompts into createItem, so that trimming is
// checked on what reaches the book.
TEST_F(PlanningPaneTest, ANewCharacterStoresItsTrimmedNameAndOnlyTheOneFilledAttribute)
{
    PlanningDraftDialog dialog(QStringLiteral("New character"), PlanningItemType::character, std::nullopt);
    // An assertion rather than an expectation, because fields 1 and 2 are indexed further down.
    ASSERT_EQ(dialog.attributeFields().size(), 7u);
    // A blank name keeps the dialog open and answers nothing.
    setText(dialog.nameField(), QStringLiteral(" \u00A0\t"));
    // The name consists of a space, a no-break space and a tab. Trimming has to know Unicode
    // spaces, or the no-break space would count as a name.
    QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("planningDraftSave")), Qt::LeftButton);
    EXPECT_FALSE(dialog.draft());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The trailing U+3000 is an ideographic space; it must go along with the two leading spaces,
    // leaving "Ada Lind".
    setText(dialog.nameField(), QStringLiteral("  Ada Lind\u3000"));
    setText(dialog.summaryField(), QStringLiteral("   "));
    setText(dialog.attributeFields()[1], QStringLiteral("  41 \n"));  // age
    setText(dialog.attributeFields()[2], QStringLiteral(" \n "));     // appearance, blank
    QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("planningDraftSave")), Qt::LeftButton);
    ASSERT_TRUE(dialog.draft());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    auto pane = makePane(PlanningItemType::character);
    // The prompts hand out queued drafts in place of opening a dialog, so the answer has to be
    // queued before createItem runs.
    prompts.drafts.push_back(dialog.draft());
    pane->createItem();
    EXPECT_EQ(prompts.draftTitles, QStringList{QStringLiteral("New character")});

    const auto stored = book->listPlanningItems(PlanningItemType::character);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, QStringLiteral("Ada Lind"));
    // Three spaces in the summary are stored as no value at all, not as an empty string; the
    // untouched details end the same way.
    EXPECT_EQ(stored[0].summary, std::nullopt);
    EXPECT_EQ(stored[0].details, std::nullopt);
    // Only "  41 \n" survives, trimmed to "41". The blank second field and the five untouched ones
    // leave no key behind.
    EXPECT_EQ(stored[0].attributes, (StringMap{{QStringLiteral("age"), QStringLiteral("41")}}));
    EXPECT_EQ(pane->selectedId(), stored[0].id);
}

TEST_F(PlanningPaneTest, AnOpenItemDialogKeepsWhatWasTypedWhenTheProgramEnds)
{
    // The window saves what every screen holds through one registry; an
    // open item dialog answers what was typed, as Save would, so that the
    // pane stores it as usual. A blank name is still not an answer.
    WorkspaceSaveRegistry saves;
    DialogPlanningPrompts dialogs(&saves);
    // Queues the typing before the dialog exists. askPlanningDraft blocks in the dialog's own
    // event loop, and the zero timer fires inside that loop, when the dialog is the active modal
    // widget. Name and details are captured by value because the inner lambda runs after this one
    // has returned.
    const auto typeThenEnd = [&](QString name, QString details) {
        QTimer::singleShot(0, [&saves, name, details]() {
            auto *dialog = qobject_cast<PlanningDraftDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QTest::keyClicks(dialog->nameField(), name);
            QTest::keyClicks(dialog->detailsField(), details);
            // Stands for the program ending: the flush alone has to finish the dialog with an
            // answer, as nobody presses Save here.
            saves.flushAll();
            // Never hangs: a dialog still open is cancelled.
            if (dialog->isVisible())
                dialog->reject();
        });
    };
    typeThenEnd(QStringLiteral("Ada"), QStringLiteral("Keeps the lamp."));
    const std::optional<PlanningDraft> draft =
        dialogs.askPlanningDraft(nullptr, QStringLiteral("New note"), PlanningItemType::note, std::nullopt);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->name, QStringLiteral("Ada"));
    EXPECT_EQ(draft->details, QStringLiteral("Keeps the lamp."));
    // Nothing may stay registered once the dialog has closed, or a later flush would reach a
    // dialog that is gone.
    EXPECT_EQ(saves.size(), 0);

    typeThenEnd(QString(), QStringLiteral("No name"));
    // With an empty name the flush yields no draft even though details were typed, and the call
    // still returns.
    EXPECT_FALSE(dialogs.askPlanningDraft(nullptr, QStringLiteral("New note"), PlanningItemType::note, std::nullopt));
}

// A person has a name ("Имя"); a place, a thread and a note have a title
// ("Название"), though English calls both "Name".
TEST_F(PlanningPaneTest, TheDraftDialogHasTheFieldsOfItsKind)
{
    const struct {
        PlanningItemType type;
        size_t fields;
        int height;
        const char *russianNameLabel;
    } cases[] = {
        {PlanningItemType::character, 7, PlanningDraftDialog::heightWithAttributes, "Имя"},
        {PlanningItemType::location, 4, PlanningDraftDialog::heightWithAttributes, "Название"},
        {PlanningItemType::plotThread, 0, PlanningDraftDialog::heightWithoutAttributes, "Название"},
        {PlanningItemType::note, 0, PlanningDraftDialog::heightWithoutAttributes, "Название"},
    };
    // Finds the label through its buddy rather than its position, so the layout may change freely.
    // The placeholder text makes a missing buddy show up as a readable mismatch instead of a
    // crash.
    const auto nameLabel = [](const PlanningDraftDialog &dialog) {
        const QWidget *name = dialog.findChild<QWidget *>(QStringLiteral("planningDraftName"));
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->buddy() == name)
                return label->text();
        return QStringLiteral("<no label>");
    };
    // The localizations are shared through one instance, so they are put back to the default on
    // every way out of the test, including a failed assertion; otherwise later tests would see
    // Russian texts.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    for (const auto &c : cases) {
        SCOPED_TRACE(enumName(c.type).toStdString());
        // Set anew for each kind, because the previous round ended in Russian.
        LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));
        PlanningDraftDialog dialog(QStringLiteral("New"), c.type, std::nullopt);
        EXPECT_EQ(dialog.attributeFields().size(), c.fields);
        EXPECT_EQ(dialog.findChild<QScrollArea *>(QStringLiteral("planningDraftScroll"))->height(), c.height);
        EXPECT_EQ(nameLabel(dialog), QStringLiteral("Name"));

        LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
        const PlanningDraftDialog russian(QStringLiteral("Новый"), c.type, std::nullopt);
        EXPECT_EQ(nameLabel(russian), QString::fromUtf8(c.russianNameLabel));
    }
}

TEST_F(PlanningPaneTest, EditingCanEmptyTheSummaryAndDetailsAndReplacesTheAttributes)
{
    // "role" belongs to the dialog's field list for characters and "nickname" does not, so the
    // save below must keep the first and drop the second.
    const qint64 ada = book->createPlanningItem(
        PlanningItemType::character, QStringLiteral("Ada"), QStringLiteral("A pilot"), QStringLiteral("Flies at night"),
        {{QStringLiteral("role"), QStringLiteral("Lead")}, {QStringLiteral("nickname"), QStringLiteral("Ace")}});
    const qint64 note = book->createPlanningItem(PlanningItemType::note, QStringLiteral("Timeline"),
                                                 QStringLiteral("Nine days"), std::nullopt);
    auto pane = makePane(PlanningItemType::character);

    // Emptied in the dialog: the stored texts go; the key outside the field list goes too.
    PlanningDraftDialog dialog(QStringLiteral("Edit Ada"), PlanningItemType::character, item(ada));
    EXPECT_EQ(dialog.summaryField()->text(), QStringLiteral("A pilot"));
    // Two ways of emptying a field: the summary is cleared outright, the details are left with
    // blanks only. Both must remove the stored text.
    setText(dialog.summaryField(), QString());
    setText(dialog.detailsField(), QStringLiteral("  "));
    QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("planningDraftSave")), Qt::LeftButton);
    prompts.drafts.push_back(dialog.draft());
    pane->editItem(item(ada));
    EXPECT_EQ(prompts.draftTitles.back(), QStringLiteral("Edit Ada"));
    const PlanningItem edited = item(ada);
    // value_or accepts an absent value as well as an empty string; the test only asks that no text
    // is left.
    EXPECT_EQ(edited.summary.value_or(QString()), QString());
    EXPECT_EQ(edited.details.value_or(QString()), QString());
    EXPECT_EQ(edited.attributes, (StringMap{{QStringLiteral("role"), QStringLiteral("Lead")}}));
    // The list shows the kind's label beneath a name without summary.
    auto *row = visibleChild(*pane, QStringLiteral("planningItemRow"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<LocalizedText *>(QStringLiteral("planningRowSubtitle"))->text(), QStringLiteral("Character"));

    // A note keeps no attributes.
    auto notes = makePane(PlanningItemType::note);
    // This draft is written by hand instead of coming from the dialog. Its texts equal the stored
    // ones, so the edit should leave the summary as it was and add no attributes.
    prompts.drafts.push_back(PlanningDraft{PlanningItemType::note, QStringLiteral("Timeline"), QStringLiteral("Nine days"),
                                           std::nullopt, {}});
    notes->editItem(item(note));
    EXPECT_EQ(item(note).summary, QStringLiteral("Nine days"));
    EXPECT_TRUE(item(note).attributes.empty());
}

// The pane is given ids that do and do not exist, then loses the item it has selected; in both
// cases without a valid item it has to settle on the first one of the list.
TEST_F(PlanningPaneTest, SelectionFallsToTheFirstItemAndDeletionAsksFirst)
{
    auto empty = makePane(PlanningItemType::location);
    EXPECT_EQ(empty->findChild<QStackedWidget *>(QStringLiteral("planningDetailsArea"))->currentIndex(), 0);
    EXPECT_TRUE(visibleChild(*empty, QStringLiteral("planningNoItems")));

    const qint64 zoe = character(QStringLiteral("Zoe"));
    // The lower-case name matters: "adam" is created second and would sort after "Zoe" if case
    // counted, so finding it first shows that the list is ordered by name without regard to case.
    const qint64 adam = character(QStringLiteral("adam"));
    auto pane = std::make_unique<PlanningPane>(book, PlanningItemType::character, context, prompts);
    pane->setSelection(std::nullopt, 999);
    EXPECT_EQ(pane->selectedId(), adam); // the asked item is gone: the first one
    pane->setSelection(std::nullopt, zoe);
    EXPECT_EQ(pane->selectedId(), zoe);

    // One queued answer per deletion. After the refusal both items remain and the window is not
    // told to refresh; after the consent Zoe goes, the selection moves on to adam and one refresh
    // is sent.
    prompts.confirmations = {false};
    pane->deleteItem(item(zoe));
    EXPECT_EQ(book->listPlanningItems().size(), 2u);
    EXPECT_EQ(context.planningRefreshes, 0);

    prompts.confirmations = {true};
    pane->deleteItem(item(zoe));
    EXPECT_EQ(book->listPlanningItems().size(), 1u);
    EXPECT_EQ(pane->selectedId(), adam);
    EXPECT_EQ(context.planningRefreshes, 1);
}

TEST_F(PlanningPaneTest, TheLinkedBoxLinksTheSelectedSectionAndTheListShowsIt)
{
    const qint64 harbour = book->createPlanningItem(PlanningItemType::location, QStringLiteral("Harbour"), std::nullopt);
    const qint64 chapter = addNode(*book, QStringLiteral("Chapter 1"));

    // Without a selected section there is no box and no section title.
    auto unselected = makePane(PlanningItemType::location);
    EXPECT_FALSE(unselected->findChild<QCheckBox *>(QStringLiteral("planningLinkedTo")));
    EXPECT_FALSE(visibleChild(*unselected, QStringLiteral("planningSectionTitle")));

    // Must come before makePane, which reads the selected section while building the pane.
    context.selected = node(chapter);
    auto pane = makePane(PlanningItemType::location);
    auto *box = pane->findChild<PlanningDetails *>()->linkedBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Linked to \"Chapter 1\""));
    EXPECT_FALSE(box->isChecked());
    // Ticking the box is the only action here; its signal has to carry the link into the store,
    // reload the pane's own sets, mark the row and ask the window for one refresh.
    box->setChecked(true);
    EXPECT_EQ(book->listPlanningItemIdsForNode(chapter), std::set<qint64>{harbour});
    EXPECT_EQ(pane->linkedIds(), std::set<qint64>{harbour});
    EXPECT_EQ(pane->usedInNodes().size(), 1u);
    EXPECT_TRUE(pane->findChild<QWidget *>(QStringLiteral("planningItemLinked")));
    EXPECT_EQ(context.planningRefreshes, 1);

    // The way back goes through setLinked directly, the same call the failure test uses, and must
    // clear both the stored link and the mark in the list.
    pane->setLinked(item(harbour), false);
    EXPECT_TRUE(book->listPlanningItemIdsForNode(chapter).empty());
    EXPECT_FALSE(visibleChild(*pane, QStringLiteral("planningItemLinked")));

    // The idea map button hands the item to the window.
    QTest::mouseClick(visibleChild(*pane, QStringLiteral("planningShowInIdeaMap")), Qt::LeftButton);
    EXPECT_EQ(context.mapped, std::vector<qint64>{harbour});
}

TEST_F(PlanningPaneTest, AFailedWriteIsReportedAndTheStoredStateShows)
{
    const qint64 ada = character(QStringLiteral("Ada"));
    const qint64 chapter = addNode(*book, QStringLiteral("Chapter 1"));
    context.selected = node(chapter);
    auto store = std::make_shared<FlakyPlanningStore>(book);
    auto pane = makePane(PlanningItemType::character, store);
    // Switched on only after the pane has loaded, so that the pane starts from a good state and
    // each of the three writes below fails on its own.
    store->failWrites = true;

    prompts.drafts.push_back(PlanningDraft{PlanningItemType::character, QStringLiteral("Ben"), std::nullopt, std::nullopt, {}});
    pane->createItem();
    pane->setLinked(item(ada), true);
    prompts.confirmations = {true};
    pane->deleteItem(item(ada));
    // The messages follow the order of the calls: create, link, delete. Creating and deleting
    // share one text, which is why the first and the third are equal.
    EXPECT_EQ(context.messages, (QStringList{QStringLiteral("Planning item could not be saved: The disk is full."),
                                             QStringLiteral("Link could not be saved: The disk is full."),
                                             QStringLiteral("Planning item could not be saved: The disk is full.")}));
    // The failed creation must not leave Ben in the list, and the failed deletion must not take
    // Ada out of it. The linked set and the box likewise show what is stored, not what was asked
    // for, and no refresh is sent because nothing changed.
    ASSERT_EQ(pane->items().size(), 1u);
    EXPECT_EQ(pane->items()[0].id, ada);
    EXPECT_TRUE(pane->linkedIds().empty());
    EXPECT_FALSE(pane->findChild<PlanningDetails *>()->linkedBox()->isChecked());
    EXPECT_EQ(context.planningRefreshes, 0);
}

TEST_F(PlanningPaneTest, ANarrowPaneStacksTheListAboveTheDetails)
{
    character(QStringLiteral("Ada"));
    auto pane = makePane(PlanningItemType::character);
    pane->show();
    // The limit belongs to the wide layout: wideMinWidth is wide, one pixel less is narrow. The
    // last case grows the pane again after 400, so that the change back from stacked to side by
    // side is covered too.
    const struct {
        int width;
        bool wide;
    } cases[] = {{900, true}, {PlanningPane::wideMinWidth, true}, {PlanningPane::wideMinWidth - 1, false}, {400, false},
                 {700, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        pane->resize(c.width, 800);
        // Lets posted layout requests run before any geometry is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->isWide(), c.wide);
        auto *list = pane->findChild<QWidget *>(QStringLiteral("planningListColumn"));
        if (c.wide) {
            EXPECT_EQ(list->width(), PlanningPane::listWidth);
        } else {
            EXPECT_EQ(list->width(), c.width);
            EXPECT_GT(list->height(), pane->findChild<QWidget *>(QStringLiteral("planningDetailsArea"))->height());
        }
    }
}

TEST_F(PlanningPaneTest, TheModeFollowsTheSelectedSection)
{
    const qint64 ada = character(QStringLiteral("Ada"));
    const qint64 one = addNode(*book, QStringLiteral("One"));
    const qint64 two = addNode(*book, QStringLiteral("Two"));
    // Only the second section is linked, so the set of linked ids tells which section the pane is
    // following: empty for One, Ada for Two.
    book->setPlanningItemLinked(two, ada, true);
    PlanningModeController mode(context, PlanningItemType::character, &prompts);
    QWidget parent;
    context.selected = node(one);
    mode.activate({});
    mode.createWidget(&parent);
    auto *workspace = qobject_cast<PlanningGridWorkspace *>(mode.content());
    ASSERT_TRUE(workspace);
    EXPECT_TRUE(workspace->pane()->linkedIds().empty());

    context.selected = node(two);
    // The context does not announce the changed selection by itself in this test; the signal is
    // what makes the mode pick up the new section.
    emit context.projectChanged();
    EXPECT_EQ(workspace->pane()->linkedIds(), std::set<qint64>{ada});

    // Closing the grid reloads the pane: a cell made there links the section.
    prompts.duringRun = [&](QDialog &) { book->setCharacterArcPoint(ada, one, QStringLiteral("Leaves")); };
    workspace->openGrid();
    EXPECT_EQ(prompts.dialogsRun, 1);
    EXPECT_EQ(workspace->pane()->usedInNodes().size(), 2u);
}

TEST_F(PlanningPaneTest, AModeOpeningOnASectionAndAnItemReadsTheItemsOnce)
{
    character(QStringLiteral("Ada"));
    const qint64 ben = character(QStringLiteral("Ben"));
    context.selected = node(addNode(*book, QStringLiteral("One")));
    // This store counts how often the item list is read, which the test uses to show that building
    // a screen does not load the same list repeatedly.
    const auto store = std::make_shared<FlakyPlanningStore>(book);
    // As the mode makes its screen: the workspace, then the section and the item.
    PlanningGridWorkspace workspace(PlanningGridKind::characterArcs, store, context, prompts);
    workspace.pane()->setSelection(context.selected, ben);
    // One read covers both the making of the workspace and the selection. A load in the
    // constructor as well would give 2 here.
    EXPECT_EQ(store->itemListReads, 1);
    EXPECT_EQ(workspace.pane()->selectedId(), ben);
    EXPECT_TRUE(workspace.pane()->findChild<QCheckBox *>(QStringLiteral("planningLinkedTo")));

    // The same inputs again read nothing; another section reads once more.
    workspace.pane()->setSelection(context.selected, ben);
    EXPECT_EQ(store->itemListReads, 1);
    // Same item, different section: the links depend on the section, so the pane has to load
    // again, but only once.
    workspace.pane()->setSelection(node(addNode(*book, QStringLiteral("Two"))), ben);
    EXPECT_EQ(store->itemListReads, 2);

    // A pane shown without inputs loads as it shows.
    PlanningPane alone(store, PlanningItemType::character, context, prompts);
    // Nobody called setSelection on this pane, so showing it is what triggers the third read;
    // without that it would appear empty.
    alone.show();
    EXPECT_EQ(store->itemListReads, 3);
    EXPECT_EQ(alone.items().size(), 2u);
}

TEST_F(PlanningPaneTest, TheGridDialogGoesWithItsScreenWhenTheScreenGoesWhileItRuns)
{
    character(QStringLiteral("Ada"));
    PlanningModeController mode(context, PlanningItemType::character, &prompts);
    QWidget parent;
    mode.activate({});
    mode.createWidget(&parent);
    // A QPointer turns null when its object is destroyed, which lets the test look at the
    // workspace after the deletion inside the dialog run.
    QPointer<PlanningGridWorkspace> workspace = qobject_cast<PlanningGridWorkspace *>(mode.content());
    ASSERT_TRUE(workspace);
    // Another book opened while the grid is open: the screen is made again.
    prompts.duringRun = [&](QDialog &dialog) {
        // The parent link matters: Qt deletes children with their parent, so deleting the
        // workspace also deletes the running dialog. The dialog reference must not be used after
        // the next statement, and openGrid, still on the call stack, has to return without
        // touching its deleted object.
        EXPECT_EQ(dialog.parent(), workspace.data());
        delete workspace.data();
    };
    workspace->openGrid();
    EXPECT_EQ(prompts.dialogsRun, 1);
    EXPECT_TRUE(workspace.isNull());
}

TEST_F(PlanningPaneTest, ATapOnARowShowsThatItemsDetails)
{
    const qint64 ada = character(QStringLiteral("Ada"));
    const qint64 ben = character(QStringLiteral("Ben"));
    const qint64 chapter = addNode(*book, QStringLiteral("Chapter 1"));
    book->setPlanningItemLinked(chapter, ben, true);
    auto pane = makePane(PlanningItemType::character);
    pane->show();
    EXPECT_EQ(pane->selectedId(), ada);
    auto *list = pane->findChild<QListWidget *>(QStringLiteral("planningItemList"));
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list widget. Row 1 is Ben, as Ada comes first by name.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(pane->selectedId(), ben);
    EXPECT_EQ(pane->usedInNodes().size(), 1u);
    EXPECT_EQ(static_cast<LocalizedText *>(visibleChild(*pane, QStringLiteral("planningDetailsName")))->text(),
              QStringLiteral("Ben"));
}

TEST_F(PlanningPaneTest, ALongSummaryIsCutWithAnEllipsisInsideItsRow)
{
    const QString longSummary = QString::fromUtf8(
        "Выросла в комнате фонаря, ведёт дневник всех проходящих кораблей и не верит ни одному слову инспектора");
    book->createPlanningItem(PlanningItemType::character, QStringLiteral("Anna"), longSummary, std::nullopt, {});
    book->createPlanningItem(PlanningItemType::character, QStringLiteral("Kes"), QStringLiteral("A boy"), std::nullopt,
                             {});
    auto pane = makePane(PlanningItemType::character);
    pane->show();
    // One wide and two smaller widths; the same pane is resized each time, so the text has to be
    // cut anew from the full summary rather than from an already shortened one.
    for (const int width : {900, 520, 360}) {
        SCOPED_TRACE(width);
        pane->resize(width, 700);
        QCoreApplication::processEvents();
        int rows = 0;
        for (auto *subtitle : pane->findChildren<LocalizedText *>(QStringLiteral("planningRowSubtitle"))) {
            // Subtitles that would not show are skipped, so that the count below covers only rows
            // a reader would see.
            if (!subtitle->isVisibleTo(pane.get()))
                continue;
            ++rows;
            // text() is what the label shows now, englishText() the full text it was given;
            // comparing the two tells whether the label has cut it.
            const QString shown = subtitle->text();
            const QString full = subtitle->englishText();
            // The whole text, or its beginning and an ellipsis; either fits the
            // label, and the label fits its row.
            if (shown != full) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                // The ellipsis is a single character, so chopping one off must leave an exact
                // beginning of the summary.
                EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
            }
            // Three nested limits: the text fits the label by the label's own font, the label fits
            // its row, and the row's right edge, mapped into the list's viewport, stays inside it.
            // Checking only the first would miss a row wider than the list.
            EXPECT_LE(subtitle->fontMetrics().horizontalAdvance(shown), subtitle->contentsRect().width())
                << shown.toStdString();
            const QWidget *row = subtitle->parentWidget();
            EXPECT_LE(subtitle->geometry().right(), row->contentsRect().right()) << shown.toStdString();
            const QWidget *viewport = row->parentWidget();
            EXPECT_LE(row->mapTo(viewport, QPoint(row->width(), 0)).x(), viewport->width()) << shown.toStdString();
        }
        // Guards against a loop that found nothing and so checked nothing.
        EXPECT_EQ(rows, 2);
    }
}

TEST_F(PlanningPaneTest, TheUsedInStripPaintsEverySectionInOneWidgetHoweverMany)
{
    const qint64 few = character(QStringLiteral("Ada"));
    const qint64 many = character(QStringLiteral("Ben"));
    const QString longTitle = QStringLiteral("A chapter whose title runs on and on, far wider than the details area of "
                                             "the pane can ever show on one line");
    // Three hundred sections are written without waiting for the disk each time.
    book->database().exec("PRAGMA synchronous = OFF");
    // Builds 30 chapters with 9 scenes each, 30 + 270 = 300 sections, all linked to Ben. Ada is
    // linked to the first two chapters only and serves as the measure for a small strip. The first
    // chapter carries the long title.
    for (int c = 0; c < 30; ++c) {
        const qint64 chapter = addNode(*book, c == 0 ? longTitle : QStringLiteral("Chapter %1").arg(c + 1));
        book->setPlanningItemLinked(chapter, many, true);
        if (c < 2)
            book->setPlanningItemLinked(chapter, few, true);
        for (int s = 0; s < 9; ++s) {
            const qint64 scene = addNode(*book, QStringLiteral("Scene %1.%2").arg(c + 1).arg(s + 1), BookNodeType::scene,
                                         chapter);
            book->setPlanningItemLinked(scene, many, true);
        }
    }

    auto pane = makePane(PlanningItemType::character);
    pane->resize(900, 700);
    pane->show();
    // Selects the item, lets the layout settle and returns the visible details with their strip. A
    // fatal assertion cannot be used in a lambda that returns a value, so each caller asserts the
    // strip itself before using it.
    const auto shown = [&](qint64 id) {
        pane->selectItem(item(id));
        QCoreApplication::processEvents();
        auto *details = visibleChild(*pane, QStringLiteral("planningDetails"));
        auto *strip = details->findChild<PlanningChipStrip *>(QStringLiteral("usedInNodeChips"));
        EXPECT_TRUE(strip);
        return std::pair{details, strip};
    };

    const auto [fewDetails, fewStrip] = shown(few);
    ASSERT_TRUE(fewStrip);
    // Counted before the other item is selected, while these details are still the ones shown.
    const qsizetype widgetsForFew = fewDetails->findChildren<QWidget *>().size();
    const auto [details, strip] = shown(many);
    ASSERT_TRUE(strip);
    // Three hundred sections take no more widgets than two.
    EXPECT_EQ(details->findChildren<QWidget *>().size(), widgetsForFew);

    // Every section, in the store's order, with its type's icon.
    const std::vector<BookNode> usedIn = book->listNodesForPlanningItem(many);
    ASSERT_EQ(usedIn.size(), 300u);
    ASSERT_EQ(strip->chips().size(), usedIn.size());
    for (std::size_t i = 0; i < usedIn.size(); ++i) {
        EXPECT_EQ(strip->chips()[i].text, usedIn[i].title) << i;
        EXPECT_EQ(strip->chips()[i].icon, nodeTypeIcon(usedIn[i].nodeType)) << i;
    }

    // The chips wrap inside the strip, none over another, and the strip gets
    // the height its lines need; the long title is cut to the strip's width.
    const int width = strip->width();
    const std::vector<QRect> rects = strip->chipRects(width);
    // The height given by the layout must equal the height the strip asks for at this width; less
    // would cut off the last lines.
    EXPECT_EQ(strip->height(), strip->heightForWidth(width));
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(QRect(0, 0, width, strip->height()).contains(rects[i])) << i;
        if (i > 0) {
            // Each chip either starts on a line below the one before it or lies to its right on
            // the same line.
            EXPECT_TRUE(rects[i].top() > rects[i - 1].bottom() || rects[i].left() > rects[i - 1].right()) << i;
        }
    }
    const auto longest = std::find_if(usedIn.begin(), usedIn.end(), [&](const BookNode &n) { return n.title == longTitle; });
    ASSERT_NE(longest, usedIn.end());
    // The long title would need more than the whole line, so its chip is held to exactly the
    // strip's width.
    EXPECT_EQ(rects[std::size_t(longest - usedIn.begin())].width(), width);
    // Half the width means more lines, so the height must really depend on the width.
    EXPECT_GT(strip->heightForWidth(width / 2), strip->height());
    // The details scroll to the strip's last line.
    auto *scroll = pane->findChild<QScrollArea *>();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // A character linked nowhere says so.
    const qint64 none = character(QStringLiteral("Cy"));
    // Cy was written to the book behind the pane's back; the reload brings the new character into
    // the pane before it is selected.
    pane->reload();
    pane->selectItem(item(none));
    EXPECT_TRUE(visibleChild(*pane, QStringLiteral("usedInNodesNone")));
    EXPECT_FALSE(visibleChild(*pane, QStringLiteral("usedInNodeChips")));
}
