/*
 * Paints a small picture of the board and turns a click on it into a move of the view. The panel
 * with its groups and cards is kept in a pixmap, which a board or theme change empties and the
 * next paint rebuilds. A view change only asks for a repaint, which copies the pixmap and strokes
 * the rectangle of the visible part over it. Board shapes and clicks are in coordinates of the
 * area inside the padding, so both painting and clicking have to account for kPadding.
 */
#include "features/idea_map/idea_map_minimap.h"

#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_board_image.h"
#include "theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

constexpr double kPanelOpacity = 0.94;
constexpr double kPanelRadius = 10;
constexpr double kGroupOpacity = 0.28;
constexpr double kCardOpacity = 0.92;
constexpr double kFrameOpacity = 0.4;
constexpr double kViewStroke = 1.5;

// Building the colour from rgb() drops any alpha it came with, so the given opacity replaces it
// and is not multiplied with it.
QColor opaqueAt(const QColor &color, double opacity)
{
    QColor result(color.rgb());
    result.setAlphaF(float(opacity));
    return result;
}

} // namespace

// The board is held by reference and must outlive the widget.
IdeaMapMinimap::IdeaMapMinimap(IdeaMapBoardController &board, QWidget *parent) : QWidget(parent), m_board(board)
{
    setObjectName(QStringLiteral("idea-map-minimap"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    const auto redraw = [this] {
        // An empty pixmap fails the size check in paintEvent(), so several changes before the next
        // paint cost a single rebuild.
        m_content = QPixmap();
        update();
    };
    connect(&board, &IdeaMapBoardController::changed, this, redraw);
    connect(&board, &IdeaMapBoardController::viewChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, redraw);
}

QSize IdeaMapMinimap::sizeHint() const
{
    // The area plus padding on both sides: 200 + 2 * 6 = 212 wide and 138 + 2 * 6 = 150 high.
    return {kAreaWidth + 2 * kPadding, kAreaHeight + 2 * kPadding};
}

void IdeaMapMinimap::drawContent(QPainter &painter)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.color(ColorRole::outlineVariant), 1));
    painter.setBrush(opaqueAt(theme.color(ColorRole::surface), kPanelOpacity));
    // The half pixel inset centres the one pixel outline on the edge pixels; without it half the
    // line would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);

    painter.translate(kPadding, kPadding);
    const QSizeF canvas = m_board.document().canvasSize();
    painter.setPen(Qt::NoPen);
    // Groups come before cards, so that cards lie on top of them.
    for (const IdeaMapGroup &group : m_board.document().groups()) {
        painter.setBrush(opaqueAt(idea_map_rules::argbColor(group.colorValue), kGroupOpacity));
        painter.drawRect(IdeaMapCanvasGeometry::toMinimap(IdeaMapCanvasGeometry::groupRect(group), canvas));
    }
    const std::vector<IdeaMapCard> &cards = m_board.document().cards();
    for (size_t i = 0; i < cards.size(); ++i) {
        // The scene is asked by the card's index in cards(), so the loop has to keep that index.
        if (!m_board.document().scene().isVisible(int(i)))
            continue;
        painter.setBrush(opaqueAt(idea_map_rules::argbColor(cards[i].colorValue), kCardOpacity));
        painter.drawRoundedRect(IdeaMapCanvasGeometry::toMinimap(IdeaMapCanvasGeometry::cardRect(cards[i]), canvas), 1,
                                1);
    }
}

void IdeaMapMinimap::paintEvent(QPaintEvent *)
{
    const double ratio = devicePixelRatioF();
    // Rounded up so that a fractional scale loses no edge: at a ratio of 1.25 the 212 by 150
    // widget needs 265 by 188 pixels, from 187.5.
    const QSize device(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_content.size() != device || m_content.devicePixelRatio() != ratio) {
        m_content = QPixmap(device);
        // Set before the painter is opened, so that drawContent() can work in widget coordinates
        // at any scale.
        m_content.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and the corners outside the rounded panel must stay
        // see-through.
        m_content.fill(Qt::transparent);
        QPainter content(&m_content);
        drawContent(content);
    }
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter painter(this);
    // Copied in bands of rows: the raster engine hands a blend of more rows
    // to its threads and waits for them, which costs more than the blend.
    const double rows = double(m_content.height()) / ratio;
    for (int top = 0; top < m_content.height(); top += IdeaMapBoardImage::kBandHeight) {
        const int count = std::min(IdeaMapBoardImage::kBandHeight, m_content.height() - top);
        // The source is in device pixels and the target in widget units: at a ratio of 1.25, pixel
        // row 50 is drawn at 40.
        const QRectF source(0, top, m_content.width(), count);
        painter.drawPixmap(QRectF(0, top / ratio, width(), std::min(count / ratio, rows - top / ratio)), m_content,
                           source);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF canvas = m_board.document().canvasSize();
    const QRectF shown = IdeaMapCanvasGeometry::toMinimap(m_board.view().visibleRect(), canvas);
    const QPen shownPen(theme.color(ColorRole::primary), kViewStroke);
    // A theme without a valid outline colour falls back to onSurface.
    const QColor frame = theme.color(ColorRole::outline).isValid() ? theme.color(ColorRole::outline)
                                                                  : theme.color(ColorRole::onSurface);
    const QPen framePen(opaqueAt(frame, kFrameOpacity), 0);
    painter.setBrush(Qt::NoBrush);
    // The frames are stroked in the same bands as the copy above, for the
    // same reason: clipped to a band, each stroke stays one blend on this
    // thread.
    for (int top = 0; top < m_content.height(); top += IdeaMapBoardImage::kBandHeight) {
        const int count = std::min(IdeaMapBoardImage::kBandHeight, m_content.height() - top);
        // Clears the padding shift of the previous band. Otherwise the shifts would add up, and
        // the clip, which is given in widget coordinates, would be displaced as well.
        painter.resetTransform();
        painter.setClipRect(QRectF(0, top / ratio, width(), std::min(count / ratio, rows - top / ratio)));
        painter.translate(kPadding, kPadding);
        painter.setPen(shownPen);
        painter.drawRect(shown);
        painter.setPen(framePen);
        painter.drawRect(QRectF(0, 0, kAreaWidth, kAreaHeight));
    }
}

void IdeaMapMinimap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Takes the padding off: a press at (106, 75) becomes (100, 69), the middle of the area.
    const QPointF point = event->position() - QPointF(kPadding, kPadding);
    const QSizeF canvas = m_board.document().canvasSize();
    m_board.changeView([&](IdeaMapViewState &view) { view.centreOnMinimapPoint(point, canvas); });
    event->accept();
}

} // namespace zembra
