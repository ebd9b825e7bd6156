// Relationships of characters: who the dialog offers, what it stores, and
// what the strip shows.
#include "features/planning/character_relationships_dialog.h"
#include "features/planning/character_relationships_strip.h"
#include "features/planning/new_relationship_dialog.h"
#include "features/planning/planning_pane.h"
#include "features/planning/planning_widgets.h"
#include "l10n/localized_text.h"
#include "planning/planning_test_project.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace zembra;
using namespace zembra::test;

namespace {

QStringList names(const std::vector<PlanningItem> &items)
{
    QStringList result;
    for (const PlanningItem &item : items)
        result << item.name;
    return result;
}

// Gives one string per row with that object name, its labels joined by a bar in child order, for
// example "Yann|Friends". A test can so compare whole rows, and a missing or extra label shows up
// in the text.
QStringList texts(QWidget &root, const QString &objectName)
{
    QStringList result;
    for (auto *row : root.findChildren<QWidget *>(objectName)) {
        QStringList parts;
        for (auto *label : row->findChildren<LocalizedText *>())
            parts << label->text();
        result << parts.join(QLatin1Char('|'));
    }
    return result;
}

// The texts of the chips of the strips of that name.
QStringList chipTexts(QWidget &root, const QString &objectName)
{
    // The chips are data held by the strip, not child labels, so their texts come from chips()
    // instead of a search for widgets.
    QStringList result;
    for (auto *strip : root.findChildren<PlanningChipStrip *>(objectName))
        for (const PlanningChipText &chip : strip->chips())
            result << chip.text;
    return result;
}

} // namespace

TEST_F(PlanningTest, ACharacterIsNeverOfferedARelationshipWithItselfNorTwiceWithAnother)
{
    const qint64 x = character(QStringLiteral("Xena"));
    const qint64 y = character(QStringLiteral("Yann"));
    const qint64 z = character(QStringLiteral("Zora"));
    const auto characters = book->listPlanningItems(PlanningItemType::character);

    // Alone in the book: nothing to offer, no question asked.
    {
        CharacterRelationshipsDialog alone(*book, prompts, item(x), {item(x)}, {});
        // With no other character to offer, add() has to return before it asks; the recorded list
        // of offers stays empty.
        alone.add();
        EXPECT_TRUE(prompts.offeredCandidates.empty());
    }

    CharacterRelationshipsDialog dialog(*book, prompts, item(x), characters, {});
    prompts.relationships.push_back(RelationshipDraft{y, QStringLiteral("Friends"), std::nullopt});
    dialog.add();
    // An assertion, because the offers are indexed right after it.
    ASSERT_EQ(prompts.offeredCandidates.size(), 1u);
    EXPECT_EQ(names(prompts.offeredCandidates[0]), (QStringList{QStringLiteral("Yann"), QStringLiteral("Zora")}));
    dialog.add(); // cancelled
    // Yann was related by the first add, so only Zora is left to offer. Cancelling stores nothing,
    // and she is offered again next time.
    EXPECT_EQ(names(prompts.offeredCandidates[1]), QStringList{QStringLiteral("Zora")});

    prompts.relationships.push_back(RelationshipDraft{z, QStringLiteral("Rivals"), QStringLiteral("Since school")});
    dialog.add();
    // Three questions so far: Yann accepted, one cancelled, Zora accepted. With both others
    // related, a fourth add must leave the count at three.
    const std::size_t asked = prompts.offeredCandidates.size();
    dialog.add(); // everyone is related now
    EXPECT_EQ(prompts.offeredCandidates.size(), asked);

    // Listed for both sides, each naming the other; the rows show the details.
    EXPECT_EQ(texts(dialog, QStringLiteral("characterRelationshipRow")),
              (QStringList{QStringLiteral("Yann|Friends"), QStringLiteral("Zora|Rivals · Since school")}));
    // Seen from Zora's side although it was added from Xena's. This dialog was not told of the
    // relationship, so the row can only come from the book, and it must name Xena rather than Zora
    // herself.
    CharacterRelationshipsDialog fromZ(*book, prompts, item(z), characters, {});
    EXPECT_EQ(texts(fromZ, QStringLiteral("characterRelationshipRow")),
              QStringList{QStringLiteral("Xena|Rivals · Since school")});

    // The strip leaves the details out; a character missing from the list is "Unknown".
    CharacterRelationshipsStrip strip(item(x), book->listCharacterRelationships(x), {item(x), item(y)});
    EXPECT_EQ(chipTexts(strip, QStringLiteral("characterRelationshipChips")),
              (QStringList{QStringLiteral("Yann · Friends"), QStringLiteral("Unknown · Rivals")}));

    // Deleting a row needs no question.
    QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("characterRelationshipDelete")), Qt::LeftButton);
    EXPECT_EQ(book->listCharacterRelationships(x).size(), 1u);
}

TEST_F(PlanningTest, TheNewRelationshipDialogAnswersOnlyWithALabel)
{
    const qint64 y = character(QStringLiteral("Yann"));
    const qint64 z = character(QStringLiteral("Zora"));
    // A draft without a value means the dialog must give no answer. The blank label contains
    // U+2003, an em space, so trimming has to cover Unicode spaces, and filled details do not make
    // up for the missing label.
    const struct {
        const char *name;
        int chosen;
        QString label;
        QString details;
        std::optional<RelationshipDraft> draft;
    } cases[] = {
        {"first candidate", 0, QStringLiteral("  Friends "), QString(), RelationshipDraft{y, QStringLiteral("Friends"), std::nullopt}},
        {"second with details", 1, QStringLiteral("Rivals"), QStringLiteral(" old feud \n"),
         RelationshipDraft{z, QStringLiteral("Rivals"), QStringLiteral("old feud")}},
        {"blank label", 0, QStringLiteral(" \u2003 "), QStringLiteral("details"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The order of this list gives the chosen index its meaning: 0 is Yann, 1 is Zora.
        NewRelationshipDialog dialog({item(y), item(z)});
        dialog.characterField()->setCurrentIndex(c.chosen);
        dialog.labelField()->setText(c.label);
        dialog.detailsField()->setPlainText(c.details);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("newRelationshipAdd")), Qt::LeftButton);
        // Compares the optionals whole, so label and details are checked after trimming: " old
        // feud \n" becomes "old feud", and empty details become no value.
        EXPECT_EQ(dialog.draft(), c.draft);
    }
}

TEST_F(PlanningTest, ThePaneRefreshesItsStripWhenTheRelationshipsDialogCloses)
{
    const qint64 x = character(QStringLiteral("Xena"));
    const qint64 y = character(QStringLiteral("Yann"));
    PlanningPane pane(book, PlanningItemType::character, context, prompts);
    pane.setSelection(std::nullopt, x);
    EXPECT_TRUE(pane.relationships().empty());
    // Written straight to the book while the dialog would be open, so the pane sees it only if it
    // reads again afterwards. Yann is passed first and Xena second, which checks that the strip
    // names the other character whichever side the shown one is stored on.
    prompts.duringRun = [&](QDialog &) { book->createCharacterRelationship(y, x, QStringLiteral("Siblings"), std::nullopt); };
    pane.manageRelationships(item(x));
    ASSERT_EQ(pane.relationships().size(), 1u);
    EXPECT_EQ(chipTexts(pane, QStringLiteral("characterRelationshipChips")), QStringList{QStringLiteral("Yann · Siblings")});
}
