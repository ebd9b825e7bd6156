/*
 * Turns a table into a plain grid of cell texts that can be resized and edited, then builds a
 * table from it again. The given table stays untouched beside the grid, and the way back compares
 * the two by position. Rows and columns come and go only at the end, so the remaining cells keep
 * their positions.
 */
#include "features/editor/rich/table_editor_grid.h"

#include <algorithm>

namespace zembra {

TableEditorGrid::TableEditorGrid(const ManuscriptTable &table) : _original(table)
{
    // Short rows are padded with empty cells up to this width; cells past it do not enter the
    // grid.
    const int columns = std::clamp(table.columnCount(), 1, kMaxColumns);
    for (const auto &row : table.rows) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells.append(c < row.size() ? row[c].plainText() : QString());
        _rows.append(cells);
    }
    // At least one cell exists from the start, which removeRow and removeColumn then preserve.
    if (_rows.isEmpty())
        _rows.append(QStringList{QString()});
}

void TableEditorGrid::addRow()
{
    if (canAddRow())
        _rows.append(QStringList(QList<QString>(columnCount())));
}

void TableEditorGrid::removeRow()
{
    if (canRemoveRow())
        _rows.removeLast();
}

void TableEditorGrid::addColumn()
{
    if (!canAddColumn())
        return;
    for (QStringList &row : _rows)
        row.append(QString());
}

void TableEditorGrid::removeColumn()
{
    if (!canRemoveColumn())
        return;
    for (QStringList &row : _rows)
        row.removeLast();
}

void TableEditorGrid::setCell(int row, int column, const QString &text)
{
    if (row >= 0 && row < rowCount() && column >= 0 && column < _rows[row].size())
        _rows[row][column] = text;
}

ManuscriptTable TableEditorGrid::toTable() const
{
    ManuscriptTable table;
    for (int r = 0; r < rowCount(); ++r) {
        QList<ManuscriptTableCell> cells;
        for (int c = 0; c < _rows[r].size(); ++c) {
            const QString &text = _rows[r][c];
            // Only the texts are compared, so a cell changed and then changed back regains its
            // formatting.
            if (r < _original.rows.size() && c < _original.rows[r].size()
                && _original.rows[r][c].plainText() == text) {
                cells.append(_original.rows[r][c]);
            } else {
                ManuscriptTableCell cell;
                cell.runs.append(ManuscriptTextRun{text});
                cells.append(cell);
            }
        }
        table.rows.append(cells);
    }
    table.columnAlignments = _original.columnAlignments;
    return table;
}

} // namespace zembra
