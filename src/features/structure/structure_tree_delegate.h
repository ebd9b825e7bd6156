#pragma once

#include "data/records/records.h"
#include "session/structure_drop.h"

#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace zembra {

// Where a dragged item hovers: the target row and the zone of that row.
struct StructureDropHover
{
    qint64 targetNodeId = 0;
    StructureDropZone zone = StructureDropZone::inside;
};

// A drop strip at the top (before) or bottom (after) of a row, and how far it
// is shown: 0 is the resting strip (4 pixels, transparent), 1 the strip an
// acceptable item hovers over (10 pixels, the primary colour).
struct StructureDropStrip
{
    qint64 nodeId = 0;
    StructureDropZone zone = StructureDropZone::before;
    double shown = 0.0;
};

// Paints one row of the structure tree as a rounded card: the type icon, the
// title, the status chip, the export markers and the drag handle, in the
// theme's colours (notes tinted amber), with the drop feedback of a drag
// that hovers over it.
class StructureTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 40;
    static constexpr int cardRadius = 8;
    static constexpr int chipSize = 24;
    static constexpr int markerSize = 16;
    static constexpr int handleSize = 18;
    // The strip at the top and bottom of a row that means before and after.
    static constexpr int edgeZone = 10;

    explicit StructureTreeDelegate(QObject *parent = nullptr);

    void setSelectedNodeId(std::optional<qint64> id) { _selectedNodeId = id; }
    void setDropHover(std::optional<StructureDropHover> hover) { _hover = hover; }
    void setDropStrips(std::vector<StructureDropStrip> strips) { _strips = std::move(strips); }
    const std::vector<StructureDropStrip> &dropStrips() const { return _strips; }
    // While the selection changes, the row selected before fades out of its
    // selected colours as the new one fades in (progress 0 to 1).
    void setSelectionFade(std::optional<qint64> previousNodeId, double progress)
    {
        _fadingNodeId = previousNodeId;
        _fadeProgress = progress;
    }
    // How far a row is drawn in its selected colours (0 to 1).
    double selectionWeight(qint64 nodeId) const;
    // The row being dragged: its handle is drawn faded.
    void setDraggedNodeId(std::optional<qint64> id) { _draggedNodeId = id; }

    // Parts of a row, from the rectangle the view gives the item.
    static QRect cardRect(const QRect &itemRect);
    // Left to right at a row's end: the status chip, the markers, the handle.
    static QRect chipRect(const QRect &itemRect, const BookNode &node);
    static QRect handleRect(const QRect &itemRect);
    // The slot of each marker, in the order of markers().
    static std::vector<QRect> markerRects(const QRect &itemRect, const BookNode &node);
    static bool hasStatusChip(const BookNode &node);
    // The marker icons of a row with their tooltips (empty: none).
    struct Marker
    {
        QString icon;
        QString tooltip;
    };
    static std::vector<Marker> markers(const BookNode &node);
    // The zone of a row a point at height y falls into.
    static StructureDropZone zoneAt(const QRect &itemRect, int y);
    // The bar of a drop strip inside a row's rectangle.
    static QRectF stripRect(const QRect &itemRect, StructureDropZone zone, double shown);
    static constexpr int stripRestHeight = 4;
    static constexpr int stripHoverHeight = 10;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    std::optional<qint64> _selectedNodeId;
    std::optional<StructureDropHover> _hover;
    std::vector<StructureDropStrip> _strips;
    std::optional<qint64> _draggedNodeId;
    std::optional<qint64> _fadingNodeId;
    double _fadeProgress = 1.0;
};

} // namespace zembra
