#pragma once

#include "jobs/background_jobs.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <vector>

namespace zembra {

// The pages of a PDF held in memory, one under another on a dark ground,
// scrolled and zoomed. Pages are rendered off the interface thread at the
// size they are drawn at times the device pixel ratio, so text is as sharp as
// the screen allows; a picture of another size (after a resize or a zoom) is
// only shown until its replacement arrives. Pages are counted from 0.
class PreviewPageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr qreal zoomStep = 1.25;
    // Logical pixels per PDF point.
    static constexpr qreal minScale = 0.25;
    static constexpr qreal maxScale = 4.0;
    // A page's picture has at most this many pixels (64 MB); a page zoomed
    // beyond it is drawn from a picture scaled up.
    static constexpr qreal maxPagePixels = 16'000'000;

    PreviewPageView(int margin, QColor background, QWidget *parent = nullptr);
    ~PreviewPageView() override;

    // Shows the PDF under a name; the view is ready once its pages are
    // measured. Empty bytes show nothing.
    void setDocument(QByteArray bytes, QString name = {});
    const QString &documentName() const { return _name; }
    bool ready() const { return _ready; }
    int pageCount() const { return int(_pageSizes.size()); }
    // The page at two fifths of the view's height.
    int currentPage() const { return _currentPage; }
    void goToPage(int page);

    // Fit-width follows the view's width; a zoom step leaves it for a fixed
    // scale, starting from the one shown.
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    bool fitsWidth() const { return _fitWidth; }
    qreal scale() const;

    // Where a page is drawn, in the viewport's coordinates.
    QRect pageRect(int page) const;
    // The pixels a page needs at its drawn size and the view's pixel ratio
    // (within the most a picture may have).
    QSize pixelSize(int page) const;
    // The picture of a page held now, null when none.
    QImage pageImage(int page) const { return _images.value(page); }
    // Whether the page's picture has the pixels it needs now.
    bool pageSharp(int page) const;
    // Whether any page of the document has its picture yet.
    bool anyPageDrawn() const { return !_images.isEmpty(); }

signals:
    void documentReady(int pageCount);
    // The PDF could not be read.
    void documentFailed(const QString &error);
    void currentPageChanged(int page);
    // A page's picture arrived at the size it needs.
    void pageImageReady(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Rendered
    {
        int page;
        QImage image;
    };

    QCoro::Task<> open(int generation);
    QCoro::Task<> render(int generation, std::vector<std::pair<int, QSize>> wanted);
    void layOut();
    void requestVisible();
    void updateCurrentPage();
    void setScale(qreal value);
    // The pages that touch the viewport, first and last; (-1, -1) when none.
    std::pair<int, int> visiblePages() const;

    const int _margin;
    const QColor _background;
    QByteArray _bytes;
    QString _name;
    // Counts documents shown: a job's result for an older one is dropped.
    int _generation = 0;
    bool _ready = false;
    std::vector<QSizeF> _pageSizes; // points
    std::vector<QRect> _pageRects;  // content coordinates
    bool _fitWidth = true;
    qreal _scale = 1.0; // used when not fitting the width
    int _currentPage = 0;
    QHash<int, QImage> _images;
    bool _rendering = false;
    // A jump sets the current page itself; the scroll it makes does not.
    bool _jumping = false;
    BackgroundJobs _jobs;
};

} // namespace zembra
