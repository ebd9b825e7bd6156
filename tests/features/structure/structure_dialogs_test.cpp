/*
 * Drives two structure dialogs without showing them: the tests pick list entries, set titles and
 * click buttons, then read the answer from draft() or placement(). Both answers are optionals, and
 * an empty one means that nothing was created or chosen. The choice the placement dialog starts
 * with is tied to defaultPlacement(), which is also tested on its own for a range of node types.
 */
#include "features/structure/node_draft_dialog.h"
#include "features/structure/structure_import_placement_dialog.h"

#include "l10n/localized_button.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

void chooseType(NodeDraftDialog &dialog, BookNodeType type)
{
    // The entry is found by its stored value, so the order of the list does not matter. For a type
    // that is not listed findData returns -1, which would clear the selection.
    dialog.typeBox()->setCurrentIndex(dialog.typeBox()->findData(int(type)));
}

} // namespace

TEST(NodeDraftDialog, ChangingTheTypeReplacesOnlyAProposedTitle)
{
    NodeDraftDialog dialog(QStringLiteral("New chapter"), BookNodeType::chapter);
    EXPECT_EQ(dialog.typeBox()->count(), 11);
    chooseType(dialog, BookNodeType::scene);
    EXPECT_EQ(dialog.titleField()->text(), QStringLiteral("New scene"));
    // The cursor stands behind the last character, at 9 for "New scene", so typing goes on after
    // the proposed title.
    EXPECT_EQ(dialog.titleField()->cursorPosition(), dialog.titleField()->text().size());
    chooseType(dialog, BookNodeType::appendix);
    EXPECT_EQ(dialog.titleField()->text(), QStringLiteral("Appendix"));

    // The user's own title stays.
    dialog.titleField()->setText(QStringLiteral("  The harbour  "));
    // The text no longer matches a proposed title, so the change of type must leave it alone,
    // outer spaces included.
    chooseType(dialog, BookNodeType::part);
    EXPECT_EQ(dialog.titleField()->text(), QStringLiteral("  The harbour  "));

    // A blank title does nothing; Create answers the trimmed title.
    dialog.titleField()->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog.createButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.draft().has_value());
    dialog.titleField()->setText(QStringLiteral("  The harbour  "));
    QTest::mouseClick(dialog.createButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog.draft().has_value());
    EXPECT_EQ(dialog.draft()->title, QStringLiteral("The harbour"));
    // The type is the last one chosen above; the refused click on the blank title has not reset
    // it.
    EXPECT_EQ(dialog.draft()->type, BookNodeType::part);
}

TEST(StructureImportPlacementDialog, ProposesAPlacementByTheSelectedItem)
{
    // Wraps the node in an optional because "nothing selected" is an input of its own, passed as
    // nullopt.
    auto node = [](BookNodeType type) {
        BookNode made;
        made.title = QStringLiteral("Harbour");
        made.nodeType = type;
        return std::optional<BookNode>(made);
    };
    EXPECT_EQ(StructureImportPlacementDialog::defaultPlacement(std::nullopt), StructureImportPlacement::root);
    for (const BookNodeType type : {BookNodeType::book, BookNodeType::folder, BookNodeType::part, BookNodeType::section})
        EXPECT_EQ(StructureImportPlacementDialog::defaultPlacement(node(type)), StructureImportPlacement::insideSelected);
    for (const BookNodeType type : {BookNodeType::chapter, BookNodeType::scene, BookNodeType::note})
        EXPECT_EQ(StructureImportPlacementDialog::defaultPlacement(node(type)), StructureImportPlacement::afterSelected);

    StructureImportPlacementDialog none(3, std::nullopt, QStringLiteral("Doc"));
    // With nothing selected there is no node to go inside or after, so one destination remains.
    EXPECT_EQ(none.destination()->count(), 1);
    StructureImportPlacementDialog dialog(3, node(BookNodeType::chapter), QStringLiteral("Doc"));
    ASSERT_EQ(dialog.destination()->count(), 3);
    EXPECT_EQ(dialog.destination()->itemText(1), QStringLiteral("Inside \"Harbour\""));
    EXPECT_EQ(dialog.destination()->itemText(2), QStringLiteral("After \"Harbour\""));
    // The list is not touched before the click, so the answer is the default for a chapter: after
    // it.
    QTest::mouseClick(dialog.importButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.placement(), StructureImportPlacement::afterSelected);

    // Dismissing answers none.
    StructureImportPlacementDialog dismissed(3, node(BookNodeType::part), QStringLiteral("Doc"));
    dismissed.reject();
    EXPECT_FALSE(dismissed.placement().has_value());

    // A long document title takes two lines at most, the second cut with an
    // ellipsis; the count line shows the number as it is.
    const QString longTitle = QStringLiteral("A title that goes on and on ").repeated(12);
    StructureImportPlacementDialog titled(12, std::nullopt, longTitle);
    const QString shown = titled.findChild<QLabel *>(QStringLiteral("ImportDocumentTitle"))->text();
    // The label's text holds the line break itself, so the lines can be counted without laying the
    // label out.
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << qPrintable(shown);
    // The first line must be an unchanged beginning of the title; only the second may lose text.
    EXPECT_TRUE(longTitle.startsWith(lines.first()));
    bool counted = false;
    // The count is looked up by its text, so it may stand in any label of the dialog.
    for (const QLabel *label : titled.findChildren<QLabel *>())
        counted = counted || label->text() == QStringLiteral("12 structure items");
    EXPECT_TRUE(counted);
}
