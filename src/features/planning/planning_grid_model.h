#pragma once

#include "data/records/planning_records.h"
#include "features/planning/planning_grid_rows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPair>
#include <optional>
#include <vector>

namespace zembra {

class ProjectPlanningRepository;

// The two grids of the planning modes: characters' arcs over the sections,
// and plot threads over the sections.
enum class PlanningGridKind { characterArcs, plotThreads };

// The fixed texts (English) and icons of one kind of grid.
struct PlanningGridTexts
{
    const char *openButton;
    const char *openIcon;
    const char *dialogTitle;
    PlanningItemType columnType;
    // What a cell with an empty note shows.
    const char *emptyNote;
    const char *fieldLabel;
    const char *fieldHint;
    const char *removeIcon;
    const char *noColumns;
    const char *noRows;
    // Whether a grid without columns and rows tells about the columns.
    bool columnsCheckedFirst;
    const char *saveFailed;
};

PlanningGridTexts planningGridTexts(PlanningGridKind kind);

// One filled cell: the note of a column's item at a section.
struct PlanningGridNote
{
    qint64 nodeId = 0;
    qint64 itemId = 0;
    QString note;
};

// What a grid shows of the store: its columns in the store's order and the
// filled cells.
struct PlanningGridData
{
    std::vector<PlanningItem> columns;
    std::vector<PlanningGridNote> notes;
};

// The store operations behind a grid. Saving an arc note links the character
// to the section and removing it keeps the link; a plot cell is the link
// itself, so removing it unlinks the thread.
PlanningGridData loadPlanningGrid(ProjectPlanningRepository &store, PlanningGridKind kind);
void savePlanningGridNote(ProjectPlanningRepository &store, PlanningGridKind kind, qint64 nodeId, qint64 itemId,
                          const QString &note);
void removePlanningGridNote(ProjectPlanningRepository &store, PlanningGridKind kind, qint64 nodeId, qint64 itemId);

// The second line of a column header: a character's story role, a plot
// thread's summary; empty when there is none.
QString planningColumnSubtitle(PlanningGridKind kind, const PlanningItem &item);

// The grid as a table: one row per section, one column per item. Cells
// answer their note (DisplayRole, the empty-note text for an empty note),
// whether they are filled and their column's colour; headers answer the
// item's name and subtitle, or the section's title, type and depth.
class PlanningGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        FilledRole = Qt::UserRole + 1,
        ColumnColorRole,
        SubtitleRole,
        DepthRole,
        NodeTypeRole,
    };

    explicit PlanningGridModel(PlanningGridKind kind, QObject *parent = nullptr);

    PlanningGridKind kind() const { return _kind; }
    void setGrid(std::vector<PlanningGridRow> rows, PlanningGridData data);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const PlanningGridRow &rowAt(int row) const { return _rows[size_t(row)]; }
    const PlanningItem &columnAt(int column) const { return _columns[size_t(column)]; }
    // The note of a cell, none when the cell is empty.
    std::optional<QString> noteAt(int row, int column) const;

private:
    using Key = QPair<qint64, qint64>; // node id, item id

    PlanningGridKind _kind;
    std::vector<PlanningGridRow> _rows;
    std::vector<PlanningItem> _columns;
    std::vector<QString> _subtitles;
    QHash<Key, QString> _notes;
};

} // namespace zembra
