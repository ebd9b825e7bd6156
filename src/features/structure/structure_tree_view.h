#pragma once

#include "data/records/records.h"
#include "session/structure_drop.h"
#include "features/structure/structure_tree_delegate.h"

#include <QFont>
#include <QPixmap>
#include <QSet>
#include <QTreeView>

#include <functional>
#include <optional>

class QMenu;
class QVariantAnimation;

namespace zembra {

class StructureTreeModel;

// The list of the structure pane: a tree of the book's items whose rows are
// drag sources (by their handle) and drop targets (before, inside or after a
// row). It changes nothing itself: selection, collapsing, status changes and
// drops go to the callbacks, and the window hands the result back through
// setState().
class StructureTreeView : public QTreeView
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void(const BookNode &)> select;
        std::function<void(const BookNode &)> toggleCollapsed;
        std::function<void(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone)> move;
        std::function<void(const BookNode &, BookNodeStatus)> changeStatus;
    };

    explicit StructureTreeView(QWidget *parent = nullptr);

    StructureTreeModel *structureModel() const { return _model; }
    void setCallbacks(Callbacks callbacks) { _callbacks = std::move(callbacks); }
    // Shows the nodes with the given items collapsed and one selected.
    void setState(const std::vector<BookNode> &nodes, const QSet<qint64> &collapsedNodeIds,
                  std::optional<qint64> selectedNodeId);
    // The status menu of the last chip clicked (kept for tests and the
    // accessibility tree).
    QMenu *statusMenu() const { return _statusMenu; }
    const std::optional<StructureDropHover> &dropHover() const { return _hover; }
    // The rectangle of a node's row in viewport coordinates.
    QRect rowRect(qint64 nodeId) const;
    StructureTreeDelegate *rowDelegate() const { return _delegate; }
    // The drop strips grow and shrink in stripDurationMs, a row's colours
    // follow the selection in colourDurationMs; the state they show is
    // applied at once, only the drawing follows.
    static constexpr int stripDurationMs = 120;
    static constexpr int colourDurationMs = 200;
    QVariantAnimation *stripAnimation() const { return _stripIn; }
    // The raised card that follows the pointer while a row is dragged: the
    // title whole, cut with an ellipsis only at the card's greatest width.
    struct DragCard
    {
        QPixmap picture;
        QString shownTitle;
        QRect titleRect;
        QFont font;
    };
    DragCard dragCard(const QString &title) const;
    QVariantAnimation *selectionAnimation() const { return _selectionFade; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    bool viewportEvent(QEvent *event) override;

private:
    void openStatusMenu(const BookNode &node, const QPoint &at);
    // The drop a drag at the position would make; none when refused.
    std::optional<StructureDropHover> dropAt(const QMimeData *mime, const QPoint &pos) const;
    void setHover(std::optional<StructureDropHover> hover);
    void showStrips();
    void applyExpansion();

    StructureTreeModel *_model;
    StructureTreeDelegate *_delegate;
    Callbacks _callbacks;
    QSet<qint64> _collapsed;
    std::optional<qint64> _selectedNodeId;
    std::optional<StructureDropHover> _hover;
    // The strip hovered now grows; the one left shrinks from where it was.
    QVariantAnimation *_stripIn;
    QVariantAnimation *_stripOut;
    std::optional<StructureDropHover> _growingStrip;
    std::optional<StructureDropHover> _shrinkingStrip;
    QVariantAnimation *_selectionFade;
    std::optional<qint64> _fadingNodeId;
    QMenu *_statusMenu = nullptr;
    bool _pressOnHandle = false;
    bool _applying = false;
};

} // namespace zembra
