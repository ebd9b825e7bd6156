/*
 * Shows the pages of a PDF, given as bytes, in one scrolling column, at a set scale or fitted to
 * the width. setDocument() starts open(), which measures the pages on a pool thread; layOut()
 * turns the sizes into rectangles, requestVisible() has render() draw the pages in sight, and
 * paintEvent() puts those pictures on white paper. _generation goes up with each document, and a
 * job that comes back with an older number is ignored. _rendering lets one drawing job run at a
 * time; a finished one looks again for pages still wanted.
 */
#include "features/editor/preview_page_view.h"

#include "data/util/errors.h"

#include <QBuffer>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

// Pictures kept of pages out of sight, for scrolling back.
constexpr int keptImages = 8;
// The line that decides the current page, as a share of the view's height.
constexpr qreal currentPageLine = 0.4;

// A document of the view's bytes, opened on the calling (pool) thread. Each
// job opens its own: PDFium's state then never crosses threads, and nothing
// the interface thread holds can go while a job reads it.
class OpenedPdf
{
public:
    explicit OpenedPdf(const QByteArray &bytes) : _bytes(bytes), _buffer(&_bytes)
    {
        _buffer.open(QIODevice::ReadOnly);
        _document.load(&_buffer);
        // The exception ends the job as failed: open() then emits documentFailed, while render()
        // leaves the pages white.
        if (_document.status() != QPdfDocument::Status::Ready)
            throw StateError(QStringLiteral("The PDF could not be read."));
    }
    QPdfDocument &document() { return _document; }

private:
    // The order of these three matters: the document reads from the buffer and the buffer from the
    // bytes, and destruction runs the other way round.
    QByteArray _bytes;
    QBuffer _buffer;
    QPdfDocument _document;
};

} // namespace

PreviewPageView::PreviewPageView(int margin, QColor background, QWidget *parent)
    : QAbstractScrollArea(parent)
    , _margin(margin)
    , _background(std::move(background))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Always there: a bar that came and went would change the width the pages
    // fit, and with it the height that made it come.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    // paintEvent() fills the background itself.
    viewport()->setAutoFillBackground(false);
}

PreviewPageView::~PreviewPageView() = default;

// Empty bytes simply leave an empty view: nothing is opened and no signal is sent.
void PreviewPageView::setDocument(QByteArray bytes, QString name)
{
    ++_generation;
    _bytes = std::move(bytes);
    _name = std::move(name);
    _ready = false;
    _pageSizes.clear();
    _pageRects.clear();
    _images.clear();
    _currentPage = 0;
    // A job still drawing the former document returns at its generation check without clearing
    // this flag, so it is cleared here; otherwise the new pages would never be asked for.
    _rendering = false;
    layOut();
    viewport()->update();
    if (!_bytes.isEmpty()) {
        // Nobody awaits the opening; it ends by itself.
        QCoro::Task<> opening = open(_generation);
    }
}

// Measures all pages before any is drawn, because the scroll range and the fitted scale need every
// size.
QCoro::Task<> PreviewPageView::open(int generation)
{
    const AwaitGuard alive(this);
    auto measure = [bytes = _bytes](const WorkProgress &progress) {
        OpenedPdf pdf(bytes);
        progress.throwIfStopped();
        std::vector<QSizeF> sizes;
        const int count = pdf.document().pageCount();
        // A negative count would turn into a huge size in the cast.
        sizes.reserve(size_t(std::max(0, count)));
        for (int page = 0; page < count; ++page)
            sizes.push_back(pdf.document().pagePointSize(page));
        return sizes;
    };
    auto current = [this, generation] { return generation == _generation; };
    BackgroundJobResult<std::vector<QSizeF>> measured = co_await _jobs.compute(std::move(measure), std::move(current));
    // alive comes first: once the view is gone, even reading _generation would touch freed memory.
    if (!alive || generation != _generation || measured.status == BackgroundJobStatus::dropped)
        co_return;
    if (measured.status == BackgroundJobStatus::failed) {
        emit documentFailed(measured.error);
        co_return;
    }
    _pageSizes = std::move(*measured.value);
    // Set before layOut(), which makes no rectangles without it.
    _ready = true;
    layOut();
    verticalScrollBar()->setValue(0);
    // Pages wider than the view open at their middle: a range of 200 starts at 100.
    horizontalScrollBar()->setValue((horizontalScrollBar()->maximum()) / 2);
    // The scrolling above may have picked a later page when the first ones are short; a new
    // document starts on its first.
    _currentPage = 0;
    viewport()->update();
    emit documentReady(pageCount());
    requestVisible();
}

// Pixels per point. Fitted, the widest page fills the view between the margins: a view of 800 with
// margins of 20 and a page of 595 points gives 760 / 595, about 1.28, if maxScale allows it. The
// floor of 0.05 keeps the scale positive in a view narrower than its margins.
qreal PreviewPageView::scale() const
{
    if (!_fitWidth)
        return _scale;
    qreal widest = 0;
    for (const QSizeF &size : _pageSizes)
        widest = std::max(widest, size.width());
    if (widest <= 0)
        return _scale;
    const qreal room = viewport()->width() - 2 * _margin;
    return std::clamp(room / widest, 0.05, maxScale);
}

void PreviewPageView::layOut()
{
    // Keeps the spot at the view's top where it was when the scale changes.
    int anchorPage = -1;
    qreal anchorShare = 0;
    const int top = verticalScrollBar()->value();
    for (size_t page = 0; page < _pageRects.size(); ++page) {
        const QRect &rect = _pageRects[page];
        // The gap below a page counts as part of it, so a view that starts in a gap still finds an
        // anchor.
        if (rect.bottom() + _margin >= top) {
            anchorPage = int(page);
            // With a page at 20 that is 800 high, a scroll value of 420 gives 0.5. After zooming
            // to twice the size, the value below becomes 20 + 0.5 * 1600 = 820, the same spot of
            // the page.
            anchorShare = rect.height() > 0 ? qreal(top - rect.top()) / rect.height() : 0;
            break;
        }
    }

    _pageRects.clear();
    const QSize view = viewport()->size();
    if (!_ready) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const qreal pageScale = scale();
    int widest = 0;
    std::vector<QSize> sizes;
    sizes.reserve(_pageSizes.size());
    for (const QSizeF &points : _pageSizes) {
        // At least one pixel each way, so that a tiny page still has a place.
        const QSize size(std::max(1, qRound(points.width() * pageScale)), std::max(1, qRound(points.height() * pageScale)));
        widest = std::max(widest, size.width());
        sizes.push_back(size);
    }
    // Never narrower than the view, which centres the pages when there is room beside them.
    const int contentWidth = std::max(view.width(), widest + 2 * _margin);
    int y = _margin;
    // With a margin of 20 and pages 800 high, the tops fall at 20, 840 and 1660; y ends one margin
    // below the last page.
    for (const QSize &size : sizes) {
        _pageRects.emplace_back(QPoint((contentWidth - size.width()) / 2, y), size);
        y += size.height() + _margin;
    }
    const int contentHeight = std::max(y, 2 * _margin);
    // _pageRects is complete by now, as it must be: a new range can move the value and so run
    // scrollContentsBy(), which reads it.
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    // Only after the ranges are set, because setValue() is held within them.
    if (anchorPage >= 0 && size_t(anchorPage) < _pageRects.size()) {
        const QRect &rect = _pageRects[size_t(anchorPage)];
        verticalScrollBar()->setValue(rect.top() + qRound(anchorShare * rect.height()));
    }
}

// Turns the stored place in the column into one in the viewport. A page that does not exist gives
// an empty rectangle.
QRect PreviewPageView::pageRect(int page) const
{
    if (page < 0 || size_t(page) >= _pageRects.size())
        return {};
    return _pageRects[size_t(page)].translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// The size in device pixels at which a page should be drawn. Above maxPagePixels both sides shrink
// by the same factor, the root of the ratio, so the shape stays: a page with four times the
// allowed pixels is halved each way.
QSize PreviewPageView::pixelSize(int page) const
{
    const QRect rect = pageRect(page);
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal width = rect.width() * ratio;
    const qreal height = rect.height() * ratio;
    const qreal shrink = width * height > maxPagePixels ? std::sqrt(maxPagePixels / (width * height)) : 1.0;
    return QSize(qRound(width * shrink), qRound(height * shrink));
}

bool PreviewPageView::pageSharp(int page) const
{
    const QImage image = _images.value(page);
    return !image.isNull() && image.size() == pixelSize(page);
}

// First and last page in sight, both included, or {-1, -1}. The pages stand in ascending order, so
// a binary search finds the first. With pages at 20 to 819 and 840 to 1639, a view from 800 to
// 1400 gives {0, 1}.
std::pair<int, int> PreviewPageView::visiblePages() const
{
    if (_pageRects.empty())
        return {-1, -1};
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const auto first = std::lower_bound(_pageRects.begin(), _pageRects.end(), top,
                                        [](const QRect &rect, int y) { return rect.bottom() < y; });
    // The view lies wholly in a gap between pages or beyond the last one.
    if (first == _pageRects.end() || first->top() > bottom)
        return {-1, -1};
    auto last = first;
    while (last + 1 != _pageRects.end() && (last + 1)->top() <= bottom)
        ++last;
    return {int(first - _pageRects.begin()), int(last - _pageRects.begin())};
}

void PreviewPageView::requestVisible()
{
    if (!_ready || _rendering)
        return;
    const auto [first, last] = visiblePages();
    if (first < 0)
        return;
    // The next page too, so that scrolling down finds it drawn.
    const int end = std::min(last + 1, pageCount() - 1);
    std::vector<std::pair<int, QSize>> wanted;
    for (int page = first; page <= end; ++page) {
        if (!pageSharp(page))
            wanted.emplace_back(page, pixelSize(page));
    }
    // Old pictures are dropped only when nothing is left to draw and more than keptImages are
    // held. With first 10 and end 12, pages 8 to 14 stay.
    if (wanted.empty()) {
        if (_images.size() > keptImages) {
            for (auto it = _images.begin(); it != _images.end();) {
                if (it.key() < first - 2 || it.key() > end + 2)
                    it = _images.erase(it);
                else
                    ++it;
            }
        }
        return;
    }
    // Set before the call, since the coroutine starts running at once.
    _rendering = true;
    QCoro::Task<> rendering = render(_generation, std::move(wanted));
}

QCoro::Task<> PreviewPageView::render(int generation, std::vector<std::pair<int, QSize>> wanted)
{
    const AwaitGuard alive(this);
    // A stop asked for (the view gone, the program ending) ends the work
    // between pages.
    auto draw = [bytes = _bytes, wanted](const WorkProgress &progress) {
        OpenedPdf pdf(bytes);
        std::vector<Rendered> pictures;
        for (const auto &[page, pixels] : wanted) {
            progress.throwIfStopped();
            pictures.push_back({page, pdf.document().render(page, pixels)});
        }
        return pictures;
    };
    auto current = [this, generation] { return generation == _generation; };
    BackgroundJobResult<std::vector<Rendered>> drawn = co_await _jobs.compute(std::move(draw), std::move(current));
    // Leaves _rendering alone: setDocument() has already cleared it, and it may now stand for a
    // job of the newer document.
    if (!alive || generation != _generation)
        co_return;
    _rendering = false;
    if (drawn.status != BackgroundJobStatus::finished)
        co_return; // the pages stay white rather than being asked for again and again
    const qreal ratio = viewport()->devicePixelRatioF();
    for (Rendered &rendered : *drawn.value) {
        if (rendered.image.isNull())
            continue;
        // The user may have zoomed while the job ran, so the size is compared with the one wanted
        // now.
        const bool sharp = rendered.image.size() == pixelSize(rendered.page);
        // A picture of a size no longer wanted stands in only for a page that
        // has none.
        if (!sharp && _images.contains(rendered.page))
            continue;
        // QImage::size() still counts device pixels after this, so the comparison in pageSharp()
        // holds.
        rendered.image.setDevicePixelRatio(ratio);
        _images.insert(rendered.page, std::move(rendered.image));
        if (sharp)
            emit pageImageReady(rendered.page);
    }
    viewport()->update();
    // Picks up pages that scrolling or zooming brought into sight during the job.
    requestVisible();
}

// The page asked for becomes current even when it cannot reach the deciding line, as with a short
// last page at the end of the scroll range. _jumping keeps the scrolling from choosing another.
void PreviewPageView::goToPage(int page)
{
    if (!_ready || page < 0 || page >= pageCount())
        return;
    _currentPage = page;
    _jumping = true;
    verticalScrollBar()->setValue(_pageRects[size_t(page)].top() - _margin);
    _jumping = false;
    emit currentPageChanged(page);
}

void PreviewPageView::updateCurrentPage()
{
    if (_jumping || _pageRects.empty())
        return;
    const int line = verticalScrollBar()->value() + qRound(viewport()->height() * currentPageLine);
    const auto found = std::lower_bound(_pageRects.begin(), _pageRects.end(), line,
                                        [this](const QRect &rect, int y) { return rect.bottom() + _margin < y; });
    const int page = found == _pageRects.end() ? pageCount() - 1 : int(found - _pageRects.begin());
    if (page != _currentPage) {
        _currentPage = page;
        emit currentPageChanged(page);
    }
}

// A scale set by hand ends the fitting to the width, so a later resize no longer changes it.
void PreviewPageView::setScale(qreal value)
{
    _fitWidth = false;
    _scale = std::clamp(value, minScale, maxScale);
    layOut();
    viewport()->update();
    requestVisible();
}

// Starts from the scale in effect, so zooming out of the fitted width goes on from what is on
// screen.
void PreviewPageView::zoomIn()
{
    setScale(scale() * zoomStep);
}

void PreviewPageView::zoomOut()
{
    setScale(scale() / zoomStep);
}

void PreviewPageView::fitToWidth()
{
    _fitWidth = true;
    layOut();
    viewport()->update();
    requestVisible();
}

void PreviewPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), _background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto [first, last] = visiblePages();
    bool blurred = false;
    // With no page in sight first is -1 and the loop does not run.
    for (int page = first; page >= 0 && page <= last; ++page) {
        const QRect rect = pageRect(page);
        if (!rect.intersects(event->rect()))
            continue;
        painter.fillRect(rect, Qt::white);
        const QImage image = _images.value(page);
        if (!image.isNull())
            painter.drawImage(rect, image);
        // A missing picture has a size of zero and so counts as blurred too.
        blurred = blurred || image.size() != pixelSize(page);
    }
    // A page without its picture at this size (the window moved to a screen
    // of another pixel ratio, say) asks for it once painting is over.
    if (blurred && !_rendering)
        QMetaObject::invokeMethod(this, &PreviewPageView::requestVisible, Qt::QueuedConnection);
}

// The view's width decides both the fitted scale and the centring, so the pages are laid out
// again.
void PreviewPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layOut();
    requestVisible();
}

// Repaints the whole view at the new position, so the distances are not needed. Also runs when
// layOut() moves the scroll bars.
void PreviewPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    updateCurrentPage();
    requestVisible();
}

} // namespace zembra
