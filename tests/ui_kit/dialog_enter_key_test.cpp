// Enter in a dialog's fields does what the dialog says: in these dialogs,
// nothing. Qt would otherwise press the first automatic-default push button
// after the focused field (a chip, a row button or Cancel).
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

std::vector<BookNode> bookNodes()
{
    BookNode chapter;
    chapter.id = 1;
    chapter.title = QStringLiteral("Chapter");
    chapter.nodeType = BookNodeType::chapter;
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
    const struct
    {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"new plot thread", [] { return std::make_unique<NewPlotThreadDialog>(); }},
        {"new relationship", [] { return std::make_unique<NewRelationshipDialog>(planningItems(PlanningItemType::character)); }},
        {"planning draft",
         [] {
             return std::make_unique<PlanningDraftDialog>(QStringLiteral("New character"), PlanningItemType::character,
                                                          std::nullopt);
         }},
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
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        int fields = 0;
        for (QLineEdit *field : dialog->findChildren<QLineEdit *>()) {
            if (!field->isVisibleTo(dialog.get()))
                continue;
            ++fields;
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        }
        settle();
        EXPECT_GT(fields, 0);
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(dialog->isVisible());
    }
}
