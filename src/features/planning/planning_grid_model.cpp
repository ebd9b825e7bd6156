/*
 * Translates between the planning store and a Qt table whose rows are book sections and whose
 * columns are planning items. The free functions hide which store calls belong to which kind of
 * grid, giving both kinds the same PlanningGridData. setGrid() takes that data together with the
 * rows, and the model then answers views from its own copy without going back to the store. After
 * a note is saved or removed, the data must be loaded and set again for the model to show it.
 */
#include "features/planning/planning_grid_model.h"

#include "data/store/repositories/project_planning_repository.h"
#include "l10n/app_localizations.h"

namespace zembra {

// The initializers follow the member order of PlanningGridTexts. Most members are plain C strings,
// so two swapped entries would still compile and show up only as wrong text on screen.
PlanningGridTexts planningGridTexts(PlanningGridKind kind)
{
    if (kind == PlanningGridKind::characterArcs)
        return {uiKey("Open character arcs"),
                "insights",
                uiKey("Character arcs"),
                PlanningItemType::character,
                uiKey("Appears"),
                uiKey("How does the character change here?"),
                uiKey("Decision, realization, setback, relationship change..."),
                "delete",
                uiKey("Create character cards before building their arcs."),
                uiKey("Add chapters or scenes first."),
                true,
                uiKey("Arc note could not be saved: ")};
    return {uiKey("Open plot grid"),
            "grid_on",
            uiKey("Plot grid"),
            PlanningItemType::plotThread,
            uiKey("Linked"),
            uiKey("What happens in this plot thread?"),
            uiKey("Describe the beat, reveal, conflict, or change."),
            "link_off",
            uiKey("Create a plot thread with the button in the toolbar."),
            uiKey("Add a chapter, subchapter, or scene to build the grid."),
            false,
            uiKey("Plot grid cell could not be saved: ")};
}

// Arc points and plot cells are flattened into the same node, item and note triple, with the
// character's id serving as the item id. Exceptions from the store pass through to the caller.
PlanningGridData loadPlanningGrid(ProjectPlanningRepository &store, PlanningGridKind kind)
{
    PlanningGridData data;
    data.columns = store.listPlanningItems(planningGridTexts(kind).columnType);
    if (kind == PlanningGridKind::characterArcs) {
        for (CharacterArcPoint &point : store.listCharacterArcPoints())
            data.notes.push_back({point.nodeId, point.characterId, std::move(point.note)});
    } else {
        for (PlotGridCell &cell : store.listPlotGridCells())
            data.notes.push_back({cell.nodeId, cell.itemId, std::move(cell.plotNote)});
    }
    return data;
}

void savePlanningGridNote(ProjectPlanningRepository &store, PlanningGridKind kind, qint64 nodeId, qint64 itemId,
                          const QString &note)
{
    // The two store calls take their ids in opposite order: item before node for an arc, node
    // before item for a plot cell. Both ids are qint64, so the compiler would not notice a swap.
    if (kind == PlanningGridKind::characterArcs)
        store.setCharacterArcPoint(itemId, nodeId, note);
    else
        store.setPlotGridCell(nodeId, itemId, note);
}

void removePlanningGridNote(ProjectPlanningRepository &store, PlanningGridKind kind, qint64 nodeId, qint64 itemId)
{
    // The ids change places between the two calls here as well.
    if (kind == PlanningGridKind::characterArcs)
        store.deleteCharacterArcPoint(itemId, nodeId);
    else
        store.deletePlotGridCell(nodeId, itemId);
}

QString planningColumnSubtitle(PlanningGridKind kind, const PlanningItem &item)
{
    if (kind == PlanningGridKind::plotThreads)
        return item.summary.value_or(QString());
    // The first attribute with the key "role" decides; later ones with the same key are not looked
    // at.
    for (const auto &[key, value] : item.attributes) {
        if (key == QLatin1String("role"))
            return value;
    }
    return {};
}

PlanningGridModel::PlanningGridModel(PlanningGridKind kind, QObject *parent)
    : QAbstractTableModel(parent), _kind(kind)
{
}

// Replaces the whole content between beginResetModel and endResetModel, which makes attached views
// drop their old indexes. Subtitles are worked out once, in column order, so _subtitles[i] always
// belongs to _columns[i].
void PlanningGridModel::setGrid(std::vector<PlanningGridRow> rows, PlanningGridData data)
{
    beginResetModel();
    _rows = std::move(rows);
    _columns = std::move(data.columns);
    _subtitles.clear();
    _subtitles.reserve(_columns.size());
    for (const PlanningItem &item : _columns)
        _subtitles.push_back(planningColumnSubtitle(_kind, item));
    _notes.clear();
    _notes.reserve(qsizetype(data.notes.size()));
    // insert() overwrites, so if two notes share a node and an item, the later one in the list
    // remains. A note whose section has no row stays in the hash but is not reached through
    // noteAt().
    for (PlanningGridNote &note : data.notes)
        _notes.insert({note.nodeId, note.itemId}, std::move(note.note));
    endResetModel();
}

int PlanningGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child items, so a valid parent has zero rows; columnCount() does the same.
    return parent.isValid() ? 0 : int(_rows.size());
}

int PlanningGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_columns.size());
}

// The bounds are checked first because rowAt() and columnAt() index without checking. No value
// means there is no note for the cell, while an empty string means there is one without text;
// data() treats the two differently.
std::optional<QString> PlanningGridModel::noteAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return std::nullopt;
    const auto found = _notes.constFind({rowAt(row).node.id, columnAt(column).id});
    if (found == _notes.constEnd())
        return std::nullopt;
    return *found;
}

QVariant PlanningGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // A cell without a note shows nothing, a filled cell with an empty note shows the
        // localized placeholder, and other cells show their note. FilledRole is therefore the way
        // to tell a placeholder from real text.
        const std::optional<QString> note = noteAt(index.row(), index.column());
        if (!note)
            return {};
        if (note->isEmpty())
            return uiText(QString::fromUtf8(planningGridTexts(_kind).emptyNote));
        return *note;
    }
    case FilledRole:
        return noteAt(index.row(), index.column()).has_value();
    case ColumnColorRole:
        // The colour follows the column's position, not the item's id, so an item changes colour
        // when its place in the store's order changes. The header uses the same function and thus
        // matches its cells.
        return planningColumnColor(index.column());
    default:
        return {};
    }
}

// Horizontal sections are the items and vertical ones the book sections, each checked against its
// own count before the vectors are indexed.
QVariant PlanningGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= columnCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return columnAt(section).name;
        case SubtitleRole:
            return _subtitles[size_t(section)];
        case ColumnColorRole:
            return planningColumnColor(section);
        default:
            return {};
        }
    }
    if (section >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rowAt(section).node.title;
    case DepthRole:
        return rowAt(section).depth;
    case NodeTypeRole:
        // The enum is handed out as an int, so a reader of NodeTypeRole has to cast it back.
        return int(rowAt(section).node.nodeType);
    default:
        return {};
    }
}

} // namespace zembra
