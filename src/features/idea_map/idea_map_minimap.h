#pragma once

#include <QPixmap>
#include <QWidget>

namespace zembra {

class IdeaMapBoardController;

// The overview in the corner of the canvas: the whole canvas scaled into a
// small panel (groups, visible cards and the part the viewport shows, as
// rectangles only). Pressing a point of it centres the view there.
class IdeaMapMinimap : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAreaWidth = 200;
    static constexpr int kAreaHeight = 138;
    static constexpr int kPadding = 6;
    // Distance from the right and bottom edges of the canvas.
    static constexpr int kMargin = 12;

    explicit IdeaMapMinimap(IdeaMapBoardController &board, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The panel with the groups and cards; the part in view is drawn over it.
    void drawContent(QPainter &painter);

    IdeaMapBoardController &m_board;
    // The panel as last drawn, kept until the board or the theme changes:
    // the canvas repaints under the minimap far more often than either.
    QPixmap m_content;
};

} // namespace zembra
