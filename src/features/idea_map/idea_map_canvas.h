#pragma once

#include "features/idea_map/idea_map_board_image.h"
#include "features/idea_map/idea_map_canvas_base.h"
#include "features/idea_map/idea_map_painter.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class IdeaMapBandThreads;
class IdeaMapBoardController;
class IdeaMapConnectTool;
class IdeaMapMinimap;
class IdeaMapSelectTool;
class IdeaMapThumbnailLoader;
class IdeaMapTool;

// The idea map canvas: one widget that draws the board through the view
// transform and hands the pointer to the tool of the current mode (select or
// connect). Keys, the mouse wheel, trackpad panning and dropped project items
// are handled here; the minimap sits in its bottom-right corner. It knows the
// board and nothing of the window around it.
class IdeaMapCanvas : public QWidget, public IdeaMapCanvasBase
{
    Q_OBJECT
public:
    // One notch of a mouse wheel counts as this many pixels of scroll.
    static constexpr double kWheelPixelsPerNotch = 50;
    static constexpr int kDropFrameWidth = 3;

    explicit IdeaMapCanvas(IdeaMapBoardController &board, QWidget *parent = nullptr);
    ~IdeaMapCanvas() override;

    IdeaMapBoardController &board() override { return m_board; }
    void updateCanvasRect(const QRectF &canvasRect) override;
    void setToolCursor(Qt::CursorShape shape) override;
    void openCardMenu(qint64 cardId, const QPoint &globalPos) override;
    void openGroupMenu(qint64 groupId, const QPoint &globalPos) override;

    IdeaMapMinimap *minimap() const { return m_minimap; }
    // The board's drawing routine, for an image of the canvas.
    IdeaMapPainter &painter() { return m_painter; }
    bool dropHover() const { return m_dropHover; }
    // Decodes and fits the cards' pictures off the interface thread.
    IdeaMapThumbnailLoader &thumbnailLoader() { return *m_thumbnailLoader; }
    // Whether the view shows every card in full: none plain or blurred,
    // none waiting for its picture (what a picture of the screen waits for).
    bool settled() const;
    // How many threads, the interface thread among them, paint the bands of
    // a large area of a frame (one paints everything on the interface
    // thread); by default as many as the machine has cores, at most four.
    void setBandThreads(int threads);
    int bandThreads() const { return m_bandThreadCount; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    IdeaMapTool &currentTool();
    IdeaMapPointerEvent pointerEvent(const QMouseEvent &event) const;
    // Runs an entry point from the event loop: nothing may escape it.
    void guarded(const std::function<void()> &handler);
    void placeMinimap();
    void themeChanged();
    // The board's content changed: its image is painted again.
    void redrawBoard();
    // The board or its content changed; another board's cards are first shown
    // as plain shapes and drawn in full over the next frames.
    void boardChanged();
    // Draws some of the cards shown scaled or plain in full and paints them.
    void sharpenSome();
    // Draws some of the cards just outside the view that have no picture at
    // its scale yet, so that a pan shows them without drawing them.
    void prepareSome();
    // A card picture asked for arrived: the cards waiting for it are drawn
    // again.
    void thumbnailArrived(qint64 imageId, const QByteArray &bytes, const QImage &decoded, QSize size,
                          const QImage &fitted);
    // The canvas area whose card pictures are prepared and kept: the view
    // and a margin around it.
    QRectF preparedArea() const;
    void paintBoard(QPainter &painter, const std::vector<QRect> &areas);
    // The frame's bands, painted on the band threads and this one at once
    // onto the board image, each through an image of its own on its pixels.
    void paintBandsTogether(const std::vector<QRect> &bands, const QTransform &transform, double scale);

    IdeaMapBoardController &m_board;
    IdeaMapPainter m_painter;
    IdeaMapBoardImage m_boardImage;
    // The scale of the last zoom, its settling and the frames that sharpen
    // the cards after it.
    double m_zoomScale = 1;
    QTimer m_zoomSettle;
    QTimer m_sharpen;
    QTimer m_prepare;
    std::optional<qint64> m_shownBoardId;
    // The board last painted, and the size of the view then.
    std::optional<qint64> m_paintedBoardId;
    QSize m_paintedSize;
    // Another board is shown and its cards are still being drawn in full.
    bool m_newBoard = false;
    // Painted while visible: the first such paint is the board's first
    // showing.
    bool m_shownOnScreen = false;
    IdeaMapColors m_colors;
    std::unique_ptr<IdeaMapSelectTool> m_selectTool;
    std::unique_ptr<IdeaMapConnectTool> m_connectTool;
    // The tool that took the running gesture (modes switch between gestures).
    IdeaMapTool *m_gestureTool = nullptr;
    IdeaMapMinimap *m_minimap = nullptr;
    bool m_dropHover = false;
    int m_bandThreadCount = 1;
    std::unique_ptr<IdeaMapBandThreads> m_bandThreads;
    // Last, so that it goes first: no picture arrives for a painter gone.
    std::unique_ptr<IdeaMapThumbnailLoader> m_thumbnailLoader;
};

} // namespace zembra
