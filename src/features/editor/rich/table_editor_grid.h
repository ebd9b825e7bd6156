#pragma once

#include "data/text/manuscript_text_model.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zembra {

// The grid the table editor works on: rows of cell texts, every row as long
// as the first. Limits: 20 rows and 10 columns.
class TableEditorGrid
{
public:
    static constexpr int kMaxRows = 20;
    static constexpr int kMaxColumns = 10;

    explicit TableEditorGrid(const ManuscriptTable &table);

    const QList<QStringList> &rows() const { return _rows; }
    int rowCount() const { return int(_rows.size()); }
    int columnCount() const { return _rows.isEmpty() ? 0 : int(_rows.first().size()); }

    bool canAddRow() const { return rowCount() < kMaxRows; }
    bool canRemoveRow() const { return rowCount() > 1; }
    bool canAddColumn() const { return columnCount() < kMaxColumns; }
    bool canRemoveColumn() const { return columnCount() > 1; }
    void addRow();
    void removeRow();
    void addColumn();
    void removeColumn();
    void setCell(int row, int column, const QString &text);

    // The edited table: a cell of the original whose plain text is unchanged
    // keeps its formatting; the column alignments are the original's.
    ManuscriptTable toTable() const;

private:
    ManuscriptTable _original;
    QList<QStringList> _rows;
};

} // namespace zembra
