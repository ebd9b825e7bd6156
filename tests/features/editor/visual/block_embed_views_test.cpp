/*
 * Checks block embeds, the table editing grid and the editor's dialogs apart from the editor
 * itself. Embeds are made from ids or table text, then measured and turned into plain text. The
 * dialog tests share one pattern: a create function gets an empty optional by reference, the test
 * finds widgets by object name and drives them, then reads the optional. That optional stays empty
 * until an answer is accepted, and it is declared before the dialog so that it outlives it.
 */
#include "features/editor/visual/block_embed_views.h"

#include "data/text/manuscript_formatting.h"
#include "features/editor/rich/table_editor_grid.h"
#include "features/editor/rich/zembra_rich_document_codec.h"
#include "features/editor/visual/visual_editor_dialogs.h"
#include "feature_fixture.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Encodes a one-colour picture in memory, so no picture file is needed. The buffer writes straight
// into the byte array that is returned.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(BlockEmbedViews, imagesShowTheirPictureCaptionOrTheUnavailableBox)
{
    test::ProjectFiles files;
    auto db = files.create(QStringLiteral("images"));
    const qint64 id = db->createImage(QStringLiteral("sea.png"), QStringLiteral("image/png"), png(400, 200), {}, 400,
                                      200, QStringLiteral("Sea"), QStringLiteral("Library caption"), std::nullopt);
    BlockEmbedViews views;
    views.setImages(db.get());
    views.setAvailableWidth(600);

    // An embed without a caption shows the library's caption; a copy gives
    // the embed's own alternative text.
    const RichEmbed embed = ZembraImageEmbed::make(id, QStringLiteral("Alt"), std::nullopt);
    EXPECT_EQ(views.imageCaption(embed), "Library caption");
    EXPECT_EQ(views.plainText(embed), "Alt");
    const QSizeF size = views.sizeOf(embed);
    // The picture is 400 wide and fits the 600 available, so it keeps its height of 200. With the
    // space above and below it, only the caption can make the total greater.
    EXPECT_GT(size.height(), 200 + 2 * BlockEmbedViews::kImageSpace);

    // A deleted image keeps a box of its own for the message.
    db->deleteImage(id);
    // The embed was already measured with its picture, so the views are told to forget their
    // images before the deleted one is asked for again.
    views.clearImages();
    EXPECT_EQ(views.sizeOf(embed).height(), BlockEmbedViews::kImageMissingHeight + 2 * BlockEmbedViews::kImageSpace);
    QImage canvas(600, 200, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    views.draw(painter, QRectF(0, 0, 600, 120), embed); // draws the message, does not fail
}

TEST(BlockEmbedViews, tablesPadShortRows)
{
    BlockEmbedViews views;
    views.setAvailableWidth(600);
    // The second row has two cells under three columns. The missing cell still counts in the plain
    // text, which is why the last line ends with a tab.
    const RichEmbed embed = ZembraTableEmbed::make("| a | b | c |\n| --- | --- | --- |\n| 1 | 2 |");
    const auto table = ZembraRichDocumentCodec::tableFromEmbed(embed);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_GT(views.sizeOf(embed).height(), 2 * BlockEmbedViews::kTableSpace);
    EXPECT_EQ(views.plainText(embed), "a\tb\tc\n1\t2\t");
}

TEST(TableEditorGrid, limitsAndShape)
{
    ManuscriptTable table;
    ManuscriptTextRun bold{QStringLiteral("Bold")};
    bold.bold = true;
    table.rows = {{ManuscriptTableCell{{bold}}, ManuscriptTableCell{{ManuscriptTextRun{QStringLiteral("B")}}}},
                  {ManuscriptTableCell{{ManuscriptTextRun{QStringLiteral("1")}}}}};
    table.columnAlignments = {ManuscriptTextAlignment::center, std::nullopt};
    TableEditorGrid grid(table);
    // Short rows are padded to the longest.
    EXPECT_EQ(grid.rows()[1], (QStringList{"1", ""}));

    grid.addRow();
    grid.addColumn();
    // Two columns and one added make three, and the row added before the column must be widened
    // with the others.
    for (const QStringList &row : grid.rows())
        EXPECT_EQ(row.size(), 3);
    grid.setCell(1, 0, QStringLiteral("one"));
    const ManuscriptTable edited = grid.toTable();
    EXPECT_EQ(edited.rows[0][0], table.rows[0][0]); // formatting kept
    EXPECT_EQ(edited.rows[1][0].plainText(), "one");
    // The added third column has no alignment, and the list still has its two entries: trailing
    // columns without one add nothing to it.
    EXPECT_EQ(edited.columnAlignments, table.columnAlignments);

    // The loop ends only when the grid itself answers that it is full, so the count after it is
    // the true limit. The same holds for the three loops below.
    while (grid.canAddRow())
        grid.addRow();
    EXPECT_EQ(grid.rowCount(), TableEditorGrid::kMaxRows);
    while (grid.canAddColumn())
        grid.addColumn();
    EXPECT_EQ(grid.columnCount(), TableEditorGrid::kMaxColumns);
    while (grid.canRemoveRow())
        grid.removeRow();
    while (grid.canRemoveColumn())
        grid.removeColumn();
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.columnCount(), 1);

    // Saving unchanged writes the same table text.
    const ManuscriptTable parsed = *ZembraRichDocumentCodec::tableFromEmbed(
        ZembraTableEmbed::make(ManuscriptFormatting::tableToMarkdown(table)));
    EXPECT_EQ(ManuscriptFormatting::tableToMarkdown(TableEditorGrid(parsed).toTable()),
              ManuscriptFormatting::tableToMarkdown(parsed));
}

TEST(VisualEditorDialogs, linkDialogNeedsAnAddress)
{
    std::optional<VisualEditorLink> result;
    std::unique_ptr<QDialog> dialog(QtVisualEditorDialogs::createLinkDialog(nullptr, QStringLiteral("here"), result));
    dialog->show();
    auto *address = dialog->findChild<QLineEdit *>(QStringLiteral("link-address"));
    auto *insert = dialog->findChild<QPushButton *>(QStringLiteral("link-insert"));
    ASSERT_TRUE(address && insert);
    // Blanks alone are no address: Return must neither fill the result nor close the dialog.
    QTest::keyClicks(address, QStringLiteral("   "));
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_FALSE(result);
    EXPECT_TRUE(dialog->isVisible());
    // The three blanks typed before are still in the field, so the address is trimmed at both ends
    // here.
    QTest::keyClicks(address, QStringLiteral("https://x.example "));
    QTest::mouseClick(insert, Qt::LeftButton);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "here");
    EXPECT_EQ(result->address, "https://x.example");
}

TEST(VisualEditorDialogs, tableDialogDisablesButtonsAtItsLimits)
{
    ManuscriptTable table;
    table.rows = {{ManuscriptTableCell{}}};
    std::optional<ManuscriptTable> result;
    std::unique_ptr<QDialog> dialog(QtVisualEditorDialogs::createTableDialog(nullptr, table, result));
    auto *addColumn = dialog->findChild<QAbstractButton *>(QStringLiteral("table-add-column"));
    auto *removeRow = dialog->findChild<QAbstractButton *>(QStringLiteral("table-remove-row"));
    ASSERT_TRUE(addColumn && removeRow);
    EXPECT_FALSE(removeRow->isEnabled());
    // The table starts with one column, so nine clicks reach ten. The button is then disabled, and
    // click() on a disabled button does nothing, which leaves the last three without effect.
    for (int i = 0; i < 12; ++i)
        addColumn->click();
    EXPECT_FALSE(addColumn->isEnabled());
    // The field's name holds row, column, row count and column count, so this one can be found
    // only after the table has grown to one row of ten columns.
    auto *cell = dialog->findChild<QLineEdit *>(QStringLiteral("table-cell-0-9-1-10"));
    ASSERT_TRUE(cell);
    QTest::keyClicks(cell, QStringLiteral("last"));
    dialog->findChild<QPushButton *>(QStringLiteral("table-save"))->click();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rows[0].size(), 10);
    EXPECT_EQ(result->rows[0][9].plainText(), "last");
}

// Enter in a cell goes on to the next cell and keeps what was typed: it
// presses neither Cancel nor Save. In the last cell it stays.
TEST(VisualEditorDialogs, enterInATableCellGoesToTheNextCell)
{
    ManuscriptTable table;
    table.rows = {{ManuscriptTableCell{}, ManuscriptTableCell{}}};
    std::optional<ManuscriptTable> result;
    std::unique_ptr<QDialog> dialog(QtVisualEditorDialogs::createTableDialog(nullptr, table, result));
    dialog->show();
    int pressed = 0;
    // Counts a press of whichever button, because Enter in a dialog can press a default button
    // even while a text field has the focus.
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    auto *grid = dialog->findChild<QTableWidget *>(QStringLiteral("table-grid"));
    auto *first = dialog->findChild<QLineEdit *>(QStringLiteral("table-cell-0-0-1-2"));
    auto *last = dialog->findChild<QLineEdit *>(QStringLiteral("table-cell-0-1-1-2"));
    ASSERT_TRUE(grid && first && last);
    QTest::keyClicks(first, QStringLiteral("Ship"));
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(grid->currentColumn(), 1);
    QTest::keyClicks(last, QStringLiteral("Crew"));
    // The keypad's Enter is a key of its own, distinct from Return, and must behave alike. In the
    // last cell the column stays at 1.
    QTest::keyClick(last, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(result);
    dialog->findChild<QPushButton *>(QStringLiteral("table-save"))->click();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rows[0][0].plainText(), "Ship");
    EXPECT_EQ(result->rows[0][1].plainText(), "Crew");
}

TEST(VisualEditorDialogs, colorDialogAnswersACodeOrTheDefault)
{
    std::optional<QString> result;
    std::unique_ptr<QDialog> dialog(QtVisualEditorDialogs::createColorDialog(nullptr, true, result));
    dialog->findChild<QAbstractButton *>(QStringLiteral("color-#CFE8FF"))->click();
    EXPECT_EQ(result, "#CFE8FF");
    std::unique_ptr<QDialog> again(QtVisualEditorDialogs::createColorDialog(nullptr, false, result));
    // The result still holds the first dialog's code, so the default has to overwrite it. It
    // answers an empty string, not an empty optional: the comparison with a QString is true only
    // if a value is present.
    again->findChild<QAbstractButton *>(QStringLiteral("color-default"))->click();
    EXPECT_EQ(result, QString());
}

} // namespace
