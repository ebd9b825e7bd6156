#include "features/idea_map/idea_map_canvas.h"

#include "data/util/error_text.h"
#include "features/idea_map/idea_map_band_threads.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_minimap.h"
#include "features/idea_map/idea_map_reference.h"
#include "features/idea_map/idea_map_thumbnail_loader.h"
#include "features/idea_map/idea_map_tools.h"
#include "l10n/app_localizations.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QThread>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace zembra {

namespace {

// While the view zooms, the board's last image is shown scaled; this long
// after the last step the board is painted again, its cards from the
// pictures drawn at the scale before, scaled (or as plain shapes when never
// drawn), with none drawn in that frame (it paints the whole view), and
// these are drawn sharp at most this much of each frame after it, so no
// frame takes long. A board shown for the first time after another is
// sharpened the same way.
constexpr int kZoomSettleMs = 150;
constexpr qint64 kSharpenNsPerFrame = 4'000'000;
// Once the view is sharp, the cards within this many logical pixels around
// it are drawn ahead in slices of this length while the interface is idle,
// so that a pan by hand only copies them: wider than the step of any pointer
// event, and far enough that a steady pan stays within what is drawn.
constexpr int kPrepareMargin = 320;
constexpr qint64 kPrepareNsPerPass = 3'000'000;
// Areas of a frame of at least this many logical pixels in all (a whole
// view painted again) are painted in bands on several threads; smaller ones
// (the strip a pan uncovers, a card dragged) cost less than handing them
// over would.
constexpr qint64 kThreadedPixels = 400'000;
constexpr int kMaxBandThreads = 4;

// One entry of a card's or group's menu.
struct MenuEntry
{
    const char *english;
    const char *icon;
    std::function<void()> run;
};

void runMenu(QWidget *parent, const char *objectName, const std::vector<MenuEntry> &entries, const QPoint &at)
{
    QMenu menu(parent);
    menu.setObjectName(QString::fromLatin1(objectName));
    const QColor color = ThemeScope::instance().theme().color(ColorRole::onSurface);
    std::vector<std::pair<QAction *, const MenuEntry *>> actions;
    for (const MenuEntry &entry : entries)
        actions.emplace_back(menu.addAction(app_icons::icon(QString::fromLatin1(entry.icon), color),
                                            uiText(QString::fromUtf8(entry.english))),
                             &entry);
    QAction *chosen = menu.exec(at);
    for (const auto &[action, entry] : actions) {
        if (action == chosen && entry->run)
            entry->run();
    }
}

} // namespace

IdeaMapCanvas::IdeaMapCanvas(IdeaMapBoardController &board, QWidget *parent)
    : QWidget(parent),
      m_board(board),
      m_colors(IdeaMapColors::from(ThemeScope::instance().theme())),
      m_selectTool(std::make_unique<IdeaMapSelectTool>(*this)),
      m_connectTool(std::make_unique<IdeaMapConnectTool>(*this)),
      m_bandThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxBandThreads)),
      m_thumbnailLoader(std::make_unique<IdeaMapThumbnailLoader>())
{
    setObjectName(QStringLiteral("ideaMapCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_minimap = new IdeaMapMinimap(board, this);
    m_minimap->setVisible(board.minimapVisible());
    m_shownBoardId = board.document().boardId();
    connect(&board, &IdeaMapBoardController::changed, this, &IdeaMapCanvas::boardChanged);
    connect(&board, &IdeaMapBoardController::viewChanged, this, [this] {
        m_minimap->setVisible(m_board.minimapVisible());
        if (m_board.view().matrixScale() != m_zoomScale) {
            m_zoomScale = m_board.view().matrixScale();
            m_painter.setRefreshLimit(0);
            m_zoomSettle.start();
        }
        update();
    });
    m_zoomScale = board.view().matrixScale();
    m_zoomSettle.setSingleShot(true);
    m_zoomSettle.setInterval(kZoomSettleMs);
    // The zoom left the refresh limit at none drawn.
    connect(&m_zoomSettle, &QTimer::timeout, this, &IdeaMapCanvas::redrawBoard);
    m_sharpen.setSingleShot(true);
    m_sharpen.setInterval(0);
    connect(&m_sharpen, &QTimer::timeout, this, &IdeaMapCanvas::sharpenSome);
    m_prepare.setSingleShot(true);
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, &IdeaMapCanvas::prepareSome);
    m_painter.setThumbnailRequest(
        [loader = m_thumbnailLoader.get()](qint64 imageId, const QByteArray &bytes, const QImage &decoded, QSize size,
                                           double radius) {
            loader->request({imageId, bytes, decoded, size, radius, {}});
        });
    connect(m_thumbnailLoader.get(), &IdeaMapThumbnailLoader::arrived, this,
            [this](const IdeaMapThumbnailLoader::Picture &picture) {
                guarded([&] {
                    thumbnailArrived(picture.imageId, picture.bytes, picture.decoded, picture.size, picture.fitted);
                });
            });
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &IdeaMapCanvas::themeChanged);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &IdeaMapCanvas::redrawBoard);
}

IdeaMapCanvas::~IdeaMapCanvas() = default;

void IdeaMapCanvas::setBandThreads(int threads)
{
    m_bandThreadCount = std::max(1, threads);
    if (m_bandThreads && m_bandThreads->helpers() != m_bandThreadCount - 1)
        m_bandThreads.reset();
}

void IdeaMapCanvas::themeChanged()
{
    m_colors = IdeaMapColors::from(ThemeScope::instance().theme());
    m_painter.clearCaches();
    redrawBoard();
}

void IdeaMapCanvas::redrawBoard()
{
    m_boardImage.invalidate();
    update();
}

void IdeaMapCanvas::boardChanged()
{
    const std::optional<qint64> shown = m_board.document().boardId();
    if (shown != m_shownBoardId) {
        // Another board in place of one painted in this view: none of its
        // cards has a picture yet.
        if (m_paintedBoardId && m_paintedBoardId == m_shownBoardId && shown && m_paintedSize == size()) {
            m_newBoard = true;
            if (!m_painter.refreshLimit())
                m_painter.setRefreshLimit(kSharpenNsPerFrame);
        }
        m_shownBoardId = shown;
    }
    redrawBoard();
}

void IdeaMapCanvas::sharpenSome()
{
    // A zoom that runs again sharpens once it settled.
    if (m_zoomSettle.isActive())
        return;
    const QTransform transform = m_board.view().transform();
    const double scale = m_board.view().matrixScale() * devicePixelRatioF();
    const QRectF shown = transform.inverted().mapRect(QRectF(rect()));
    for (const QRectF &area : m_painter.sharpen(m_board, m_colors, scale, shown, kSharpenNsPerFrame))
        updateCanvasRect(area);
    if (m_painter.hasUnsharpCards()) {
        m_sharpen.start();
    } else {
        // The slices repaint only the cards they finished; one paint of the
        // whole view at the end leaves no edge of an earlier picture behind.
        m_painter.setRefreshLimit(std::nullopt);
        m_newBoard = false;
        redrawBoard();
    }
}

bool IdeaMapCanvas::settled() const
{
    return !m_zoomSettle.isActive() && !m_painter.hasUnsharpCards() && !m_painter.waitsForThumbnails();
}

QRectF IdeaMapCanvas::preparedArea() const
{
    const QRectF around = QRectF(rect()).adjusted(-kPrepareMargin, -kPrepareMargin, kPrepareMargin, kPrepareMargin);
    return m_board.view().transform().inverted().mapRect(around);
}

void IdeaMapCanvas::prepareSome()
{
    // A zoom or a sharpening takes the frames first; each paint after it
    // starts this again.
    if (m_zoomSettle.isActive() || m_painter.hasUnsharpCards() || !isVisible())
        return;
    // One pass makes the image a zoom scales into, and the next begin the
    // cards.
    if (m_boardImage.prepareSpare()) {
        m_prepare.start();
        return;
    }
    const QTransform transform = m_board.view().transform();
    const double scale = m_board.view().matrixScale() * devicePixelRatioF();
    const QRectF shown = transform.inverted().mapRect(QRectF(rect()));
    if (m_painter.prepareAround(m_board, m_colors, scale, shown, preparedArea(), kPrepareNsPerPass))
        m_prepare.start();
}

void IdeaMapCanvas::thumbnailArrived(qint64 imageId, const QByteArray &bytes, const QImage &decoded, QSize size,
                                     const QImage &fitted)
{
    const QRectF shown = m_board.view().transform().inverted().mapRect(QRectF(rect()));
    bool aside = false;
    for (const QRectF &area : m_painter.thumbnailArrived(m_board, imageId, bytes, decoded, size, fitted)) {
        if (area.intersects(shown))
            updateCanvasRect(area);
        else
            aside = true;
    }
    // A card drawn ahead of the view is drawn again ahead of it.
    if (aside && !m_prepare.isActive())
        m_prepare.start();
}

void IdeaMapCanvas::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        emit m_board.messageRequested(UiText(uiKey("Idea map could not be saved: ")) + currentErrorText());
    }
}

IdeaMapTool &IdeaMapCanvas::currentTool()
{
    if (m_board.selection().connectMode)
        return *m_connectTool;
    return *m_selectTool;
}

IdeaMapPointerEvent IdeaMapCanvas::pointerEvent(const QMouseEvent &event) const
{
    return {event.position(), m_board.view().toCanvas(event.position()), event.globalPosition().toPoint(),
            event.button(), event.modifiers()};
}

void IdeaMapCanvas::updateCanvasRect(const QRectF &canvasRect)
{
    const QRect area = m_board.view().transform().mapRect(canvasRect).toAlignedRect().adjusted(-2, -2, 2, 2);
    m_boardImage.invalidate(area);
    update(area);
}

void IdeaMapCanvas::setToolCursor(Qt::CursorShape shape)
{
    if (cursor().shape() != shape)
        setCursor(shape);
}

void IdeaMapCanvas::openCardMenu(qint64 cardId, const QPoint &globalPos)
{
    const IdeaMapCard *card = m_board.document().card(cardId);
    if (!card)
        return;
    const IdeaMapCard shown = *card;
    std::vector<MenuEntry> entries;
    const bool reference = (shown.kind == IdeaMapCardKind::bookNode && shown.bookNodeId)
                           || (shown.kind == IdeaMapCardKind::planningItem && shown.planningItemId);
    if (reference)
        entries.push_back({uiKey("Open in editor"), "open_in_new", [this, shown] { emit m_board.openReferenceRequested(shown); }});
    if (shown.kind == IdeaMapCardKind::note) {
        entries.push_back({uiKey("Edit note"), "edit", [this, cardId] { m_board.editNote(cardId); }});
        entries.push_back({uiKey("Create chapter from card"), "article",
                           [this, shown] { emit m_board.createChapterRequested(shown); }});
    }
    entries.push_back({uiKey("Remove from map"), "delete", [this, cardId] { m_board.deleteCard(cardId); }});
    runMenu(this, "ideaMapCardMenu", entries, globalPos);
}

void IdeaMapCanvas::openGroupMenu(qint64 groupId, const QPoint &globalPos)
{
    runMenu(this, "ideaMapGroupMenu",
            {{uiKey("Rename group"), "edit", [this, groupId] { m_board.editGroup(groupId); }},
             {uiKey("Delete group"), "delete", [this, groupId] { m_board.deleteGroup(groupId); }}},
            globalPos);
}

bool IdeaMapCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The controls drawn on cards and groups say what they do, in the
        // interface language.
        const auto *help = static_cast<QHelpEvent *>(event);
        const char *english = ideaMapControlTooltip(m_board, m_board.view().toCanvas(help->pos()));
        if (english)
            QToolTip::showText(help->globalPos(), uiText(QString::fromUtf8(english)), this, {},
                               AppTheme::tooltipShowMs);
        else
            QToolTip::hideText();
        event->accept();
        return true;
    }
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    // A pinch zooms about the fingers whatever the mode, as the wheel does.
    const auto *gesture = static_cast<QNativeGestureEvent *>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture && gesture->value() > -1) {
        const double deltaY = -IdeaMapViewState::kWheelScaleFactor * std::log1p(gesture->value());
        const QPointF at = gesture->position();
        guarded([&] { m_board.changeView([&](IdeaMapViewState &view) { view.wheelZoom(at, deltaY); }); });
    }
    event->accept();
    return true;
}

void IdeaMapCanvas::paintEvent(QPaintEvent *event)
{
    const QTransform transform = m_board.view().transform();
    m_boardImage.follow(
        size(), devicePixelRatioF(), transform,
        [this](QPainter &painter, const std::vector<QRect> &areas) { paintBoard(painter, areas); },
        m_zoomSettle.isActive());
    QPainter painter(this);
    const QRect area = event->rect();
    const QImage &board = m_boardImage.image();
    const double ratio = board.devicePixelRatio();
    painter.drawImage(QRectF(area), board, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    // The tool's feedback (the rubber band, a connection being dragged) over it.
    const QTransform inverse = transform.inverted();
    IdeaMapBoardImage::forEachBand(area, [&](const QRect &band) {
        painter.setClipRect(band);
        painter.setTransform(transform);
        currentTool().paint(painter, inverse.mapRect(QRectF(band)));
        painter.resetTransform();
    });
    painter.setClipping(false);
    if (m_dropHover) {
        painter.setPen(QPen(m_colors.accent, kDropFrameWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = kDropFrameWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
}

void IdeaMapCanvas::paintBoard(QPainter &painter, const std::vector<QRect> &areas)
{
    const QTransform transform = m_board.view().transform();
    const QTransform inverse = transform.inverted();
    const double scale = m_board.view().matrixScale() * devicePixelRatioF();
    // Cards never drawn show plain on another board, at the bare borders of
    // a zoom and while sharpening; the whole view painted while a zoom runs
    // (nothing to scale yet) shows them in full.
    const bool whole = std::accumulate(areas.begin(), areas.end(), QRegion()) == QRegion(rect());
    // The first showing of a board on the screen shows all its cards plain
    // too: the first cards a process draws pay for its fonts and glyphs,
    // which the frames after it pay in slices.
    if (!m_shownOnScreen && isVisible()) {
        m_shownOnScreen = true;
        if (!m_board.document().cards().empty()) {
            m_newBoard = true;
            if (!m_painter.refreshLimit())
                m_painter.setRefreshLimit(0);
        }
    }
    m_painter.setDeferNewCards(m_newBoard || (m_painter.refreshLimit() && !(m_zoomSettle.isActive() && whole)));
    m_paintedBoardId = m_board.document().boardId();
    m_paintedSize = size();
    m_painter.beginFrame();
    QRect covered;
    for (const QRect &area : areas)
        covered |= area;
    m_painter.setFrameArea(m_board, inverse.mapRect(QRectF(covered)));
    const qint64 pixels = std::accumulate(areas.begin(), areas.end(), qint64(0), [](qint64 sum, const QRect &area) {
        return sum + qint64(area.width()) * area.height();
    });
    // Bands painted at once need a view that only scales and moves: the
    // cards and labels are then copied from pictures drawn beforehand.
    if (m_bandThreadCount > 1 && pixels >= kThreadedPixels && transform.type() <= QTransform::TxScale) {
        std::vector<QRect> bands;
        for (const QRect &area : areas)
            IdeaMapBoardImage::forEachBand(area, [&](const QRect &band) { bands.push_back(band); });
        paintBandsTogether(bands, transform, scale);
    } else {
        for (const QRect &area : areas) {
            IdeaMapBoardImage::forEachBand(area, [&](const QRect &band) {
                painter.setClipRect(band);
                painter.fillRect(band, m_colors.surface);
                painter.setTransform(transform);
                m_painter.paint(painter, inverse.mapRect(QRectF(band)), m_board, m_colors, scale);
                painter.resetTransform();
            });
        }
        painter.setClipping(false);
    }
    m_painter.endFrame(m_board, preparedArea());
    if (m_zoomSettle.isActive())
        return;
    // Cards still blurred or plain are drawn sharp over the next frames.
    if (m_painter.hasUnsharpCards()) {
        if (!m_sharpen.isActive())
            m_sharpen.start();
    } else {
        m_painter.setRefreshLimit(std::nullopt);
        m_newBoard = false;
        if (!m_prepare.isActive())
            m_prepare.start();
    }
}

void IdeaMapCanvas::paintBandsTogether(const std::vector<QRect> &bands, const QTransform &transform, double scale)
{
    QImage &image = m_boardImage.image();
    const double ratio = image.devicePixelRatio();
    // Everything the bands take from the painter's caches is made first,
    // here; while they paint, they only read it.
    m_painter.prepareFrame(m_board, m_colors, scale, transform, ratio);
    if (!m_bandThreads)
        m_bandThreads = std::make_unique<IdeaMapBandThreads>(m_bandThreadCount - 1);
    uchar *const bits = image.bits();
    const QSize size = image.size();
    const qsizetype stride = image.bytesPerLine();
    const QImage::Format format = image.format();
    const QTransform inverse = transform.inverted();
    // Each band's painter draws only inside the band's rows: the same pixels
    // as one painter clipped to each band in turn.
    const auto paintBand = [&](int index) {
        const QRect &band = bands[size_t(index)];
        QImage view(bits, size.width(), size.height(), stride, format);
        view.setDevicePixelRatio(ratio);
        QPainter painter(&view);
        painter.setClipRect(band);
        painter.fillRect(band, m_colors.surface);
        painter.setTransform(transform);
        m_painter.paint(painter, inverse.mapRect(QRectF(band)), m_board, m_colors, scale);
    };
    m_painter.setShared(true);
    try {
        m_bandThreads->run(int(bands.size()), paintBand);
    } catch (...) {
        m_painter.setShared(false);
        throw;
    }
    m_painter.setShared(false);
}

void IdeaMapCanvas::placeMinimap()
{
    m_minimap->move(width() - IdeaMapMinimap::kMargin - m_minimap->width(),
                    height() - IdeaMapMinimap::kMargin - m_minimap->height());
}

void IdeaMapCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSizeF size(width(), height());
    m_board.changeView([size](IdeaMapViewState &view) { view.setViewportSize(size); });
    placeMinimap();
}

void IdeaMapCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    guarded([&] {
        m_gestureTool = &currentTool();
        m_gestureTool->press(pointerEvent(*event));
    });
}

void IdeaMapCanvas::mouseMoveEvent(QMouseEvent *event)
{
    guarded([&] {
        if (m_gestureTool && (event->buttons() & Qt::LeftButton))
            m_gestureTool->move(pointerEvent(*event));
        else
            currentTool().hover(pointerEvent(*event));
    });
}

void IdeaMapCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_gestureTool)
        return;
    guarded([&] {
        IdeaMapTool *tool = std::exchange(m_gestureTool, nullptr);
        tool->release(pointerEvent(*event));
    });
}

void IdeaMapCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    guarded([&] { currentTool().doubleClick(pointerEvent(*event)); });
}

void IdeaMapCanvas::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A gesture keeps the mouse grabbed; only a popup taking it ends it here.
    if (m_gestureTool && event->reason() == Qt::PopupFocusReason)
        guarded([&] { std::exchange(m_gestureTool, nullptr)->cancel(); });
}

void IdeaMapCanvas::wheelEvent(QWheelEvent *event)
{
    guarded([&] {
        const bool trackpad = event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull();
        if (trackpad) {
            // Two fingers pan, locked or not; the scroll delta is the negated
            // movement of the content.
            const QPointF movement = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0
                                                                  : QPointF(event->pixelDelta());
            const bool locked = m_board.viewLocked();
            m_board.changeView([&](IdeaMapViewState &view) {
                if (!view.handleScroll(locked, true, -movement))
                    view.translateCanvas(movement);
            });
        } else {
            const double deltaY = -event->angleDelta().y() / 120.0 * kWheelPixelsPerNotch;
            const QPointF at = event->position();
            m_board.changeView([&](IdeaMapViewState &view) { view.wheelZoom(at, deltaY); });
        }
    });
    event->accept();
}

void IdeaMapCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    bool handled = true;
    guarded([&] { handled = m_board.handleKey(event->key(), event->modifiers()); });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void IdeaMapCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (!ideaMapReferenceFrom(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dropHover = true;
    update();
}

void IdeaMapCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (ideaMapReferenceFrom(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void IdeaMapCanvas::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropHover = false;
    update();
}

void IdeaMapCanvas::dropEvent(QDropEvent *event)
{
    m_dropHover = false;
    update();
    const auto reference = ideaMapReferenceFrom(event->mimeData());
    if (!reference) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Before the first layout there is no view to place the card in.
    const QSizeF viewport = m_board.view().viewportSize();
    if (!(viewport.width() > 0) || !(viewport.height() > 0))
        return;
    const QPointF at = m_board.view().toCanvas(event->position());
    guarded([&] { m_board.dropReference(*reference, at); });
}

} // namespace zembra
