// Enter in a dialog's fields does what the dialog says: in most of these
// dialogs, nothing; in those that make a planning item, their main action.
// Qt would otherwise press the first automatic-default push button after the
// focused field (a chip, a row button or Cancel).
#include "data/ai/ai_settings.h"
#include "features/ai/ai_article_generation_dialog.h"
#include "features/analytics/audience_analysis_dialog.h"
#include "features/board/board_filter_picker_dialog.h"
#include "features/collections/collection_nodes_dialog.h"
#include "features/editor/planning_links_picker_dialog.h"
#include "features/goals/writing_goal_dialog.h"
#include "features/planning/new_plot_thread_dialog.h"
#include "features/planning/new_relationship_dialog.h"
#include "features/planning/planning_draft_dialog.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zembra;
using namespace zembra::test;

namespace {

// Shows dialogs, sends them real key events and checks what Enter did through two witnesses: a
// count of button clicks and a spy on QDialog::finished. The helpers above the tests supply the
// small data sets the dialogs are built from. One test runs a table of dialogs in which no press
// may click a button or close anything. The other follows the dialogs that create an item from a
// refused Enter to an accepted one, then reads the draft back. In both, the dialog is shown before
// any key is sent, and the spy is attached before the first press.
std::vector<BookNode> bookNodes()
{
    BookNode chapter;
    chapter.id = 1;
    chapter.title = QStringLiteral("Chapter");
    chapter.nodeType = BookNodeType::chapter;
    // The scene starts as a copy of the chapter, so whatever is not set again below stays equal in
    // both. Its parentId of 1 is the chapter's id, which gives a two-level tree.
    BookNode scene = chapter;
    scene.id = 2;
    scene.parentId = 1;
    scene.title = QStringLiteral("Scene");
    scene.nodeType = BookNodeType::scene;
    return {chapter, scene};
}

std::vector<PlanningItem> planningItems(PlanningItemType type)
{
    PlanningItem first;
    first.id = 1;
    first.type = type;
    first.name = QStringLiteral("Anna");
    // Copied so that both items share the requested type and differ only in id and name.
    PlanningItem second = first;
    second.id = 2;
    second.name = QStringLiteral("Boris");
    return {first, second};
}

AiSettings aiSettings()
{
    AiSettings settings;
    settings.model = QStringLiteral("gpt-5.6-sol");
    return settings;
}

} // namespace

TEST(DialogEnterKey, EnterInAFieldPressesNoButtonAndKeepsTheDialogOpen)
{
    // The table holds factories, not dialogs: each dialog is built inside its own turn of the loop
    // and destroyed at the end of it, so no two cases are open together.
    const struct
    {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"new relationship", [] { return std::make_unique<NewRelationshipDialog>(planningItems(PlanningItemType::character)); }},
        {"writing goal", [] { return std::make_unique<WritingGoalDialog>(WritingGoal{}); }},
        {"chapter goal", [] { return std::make_unique<NodeGoalDialog>(QStringLiteral("Chapter"), std::nullopt); }},
        {"article generation",
         [] { return std::make_unique<AiArticleGenerationDialog>(aiSettings(), QStringLiteral("en")); }},
        {"audience analysis",
         [] {
             AudienceAnalysisDialogInputs inputs;
             inputs.nodes = bookNodes();
             inputs.settings = aiSettings();
             return std::make_unique<AudienceAnalysisDialog>(std::move(inputs));
         }},
        {"board filter",
         [] {
             return std::make_unique<BoardFilterPickerDialog>(PlanningItemType::character,
                                                              planningItems(PlanningItemType::character),
                                                              std::vector<qint64>{});
         }},
        {"collection nodes", [] { return std::make_unique<CollectionNodesDialog>(bookNodes(), std::set<qint64>{}); }},
        {"planning links",
         [] {
             return std::make_unique<PlanningLinksPickerDialog>(planningItems(PlanningItemType::location),
                                                                std::set<qint64>{}, PlanningItemType::location);
         }},
    };
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        settle();
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        int clicks = 0;
        // The search is recursive, so nested buttons are counted too. A press on any of them shows
        // up here even when it leaves the dialog open, which the spy alone would miss.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        int fields = 0;
        for (QLineEdit *field : dialog->findChildren<QLineEdit *>()) {
            // Skips fields that would stay hidden even with the dialog shown, since a user could
            // not type in them.
            if (!field->isVisibleTo(dialog.get()))
                continue;
            ++fields;
            field->setFocus();
            // Both Enter keys are tried, because Qt gives them different codes and the keypad one
            // carries its own modifier. A dialog with two visible fields thus gets four presses,
            // and the totals below must still be 0.
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        }
        settle();
        // Without this, a dialog whose fields were not found would pass with no key sent at all.
        EXPECT_GT(fields, 0);
        EXPECT_EQ(clicks, 0);
        // Catches a dialog that was accepted or rejected directly, without a button being clicked.
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(dialog->isVisible());
    }
}

// "New character", "New location" and "New plot thread" make an item as "New
// structure item" does: Enter in a one-line field makes it (a blank name keeps
// the draft dialog open), and a field of several lines takes Enter as a line.
TEST(DialogEnterKey, EnterInAOneLineFieldMakesThePlanningItem)
{
    for (const PlanningItemType type : {PlanningItemType::character, PlanningItemType::location}) {
        SCOPED_TRACE(int(type));
        PlanningDraftDialog dialog(QStringLiteral("New item"), type, std::nullopt);
        dialog.show();
        settle();
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("planningDraftName"));
        auto *summary = dialog.findChild<QLineEdit *>(QStringLiteral("planningDraftSummary"));
        auto *details = dialog.findChild<QWidget *>(QStringLiteral("planningDraftDetails"));
        // Stops the test before a null pointer is used. As findChild also matches the class, it
        // confirms that name and summary are one-line fields.
        ASSERT_TRUE(name && summary && details);
        // One spy covers the whole sequence, so its count is cumulative: 0 after the summary, 0
        // after the details, 1 after the name.
        QSignalSpy finished(&dialog, &QDialog::finished);
        // A blank name: Save is pressed, and the dialog stays open.
        summary->setFocus();
        QTest::keyClick(summary, Qt::Key_Return);
        settle();
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(dialog.isVisible());
        // Enter in the details starts a new line.
        details->setFocus();
        QTest::keyClick(details, Qt::Key_Return);
        settle();
        EXPECT_EQ(finished.count(), 0);
        // The name must be filled before the key is sent, as the same Enter was refused while it
        // was blank.
        name->setText(QStringLiteral("Harbour"));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
        settle();
        // Exactly one: the press must finish the dialog, and not twice. The result and draft below
        // are read only once this holds.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.draft());
        EXPECT_EQ(dialog.draft()->name, QStringLiteral("Harbour"));
        // The type given to the constructor must come back in the draft, which is why the loop
        // runs with two types.
        EXPECT_EQ(dialog.draft()->type, type);
    }

    // The same path for a plot thread, except that its summary is the field of several lines, so
    // Enter there must leave the dialog open.
    NewPlotThreadDialog thread;
    thread.show();
    settle();
    auto *name = thread.findChild<QLineEdit *>(QStringLiteral("newPlotThreadName"));
    auto *summary = thread.findChild<QWidget *>(QStringLiteral("newPlotThreadSummary"));
    ASSERT_TRUE(name && summary);
    QSignalSpy finished(&thread, &QDialog::finished);
    summary->setFocus();
    QTest::keyClick(summary, Qt::Key_Return);
    settle();
    EXPECT_EQ(finished.count(), 0);
    name->setText(QStringLiteral("The storm"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(thread.result(), QDialog::Accepted);
    ASSERT_TRUE(thread.draft());
    EXPECT_EQ(thread.draft()->name, QStringLiteral("The storm"));
}
