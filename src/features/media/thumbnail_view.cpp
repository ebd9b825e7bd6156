/*
 * Decodes a stored thumbnail into a QImage and paints it, clipped to rounded corners, with colours
 * read from the current theme at each paint. setThumbnail and a theme change therefore only need
 * to ask for a repaint. The drawing sits in paintThumbnail, which uses nothing of the widget, so
 * other painters can call it with their own image and area.
 */
#include "features/media/thumbnail_view.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zembra {

namespace {

constexpr int placeholderIconSize = 40;

} // namespace

ThumbnailView::ThumbnailView(Scaling scaling, QWidget *parent) : QWidget(parent), _scaling(scaling)
{
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
}

void ThumbnailView::setThumbnail(const QByteArray &bytes)
{
    // Bytes that do not decode give a null image, which replaces the former picture and is painted
    // as the placeholder icon.
    _image = QImage::fromData(bytes);
    update();
}

void ThumbnailView::paintThumbnail(QPainter &painter, const QRectF &area, const QImage &image, Scaling scaling,
                                   ColorRole background, qreal radius)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(area, radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(area, theme.color(background));
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        // A picture whose thumbnail cannot be shown still gets a sign.
        const QPixmap icon = app_icons::pixmap(u"broken_image", placeholderIconSize,
                                               theme.color(ColorRole::onSurfaceVariant), painter.device()->devicePixelRatioF());
        const QPointF at = area.center() - QPointF(placeholderIconSize / 2.0, placeholderIconSize / 2.0);
        painter.drawPixmap(at, icon);
    } else {
        const QSizeF source = image.size();
        const qreal sx = area.width() / source.width();
        const qreal sy = area.height() / source.height();
        // A 200x100 image in a 100x100 area has ratios 0.5 and 1: fit takes 0.5 and draws 100x50,
        // fill takes 1 and the clip cuts 50 from each side.
        const qreal scale = scaling == Scaling::fit ? std::min(sx, sy) : std::max(sx, sy);
        const QSizeF drawn = source * scale;
        const QRectF target(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, image);
    }
    painter.restore();
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintThumbnail(painter, rect(), _image, _scaling, ColorRole::surfaceContainerHighest, cornerRadius);
}

} // namespace zembra
