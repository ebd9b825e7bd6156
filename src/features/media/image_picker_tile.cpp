/*
 * Draws one clickable image tile by hand: a rounded background that answers press, hover and
 * focus, then the picture, then the name. The thumbnail is decoded once at construction, so a
 * repaint only has to draw it. The name is wrapped anew on each paint, because the line breaks
 * depend on the current width.
 */
#include "features/media/image_picker_tile.h"

#include "features/media/thumbnail_view.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QTextLayout>

namespace zembra {

ImagePickerTile::ImagePickerTile(const BookImageAsset &image, QWidget *parent)
    : QAbstractButton(parent), _imageId(image.id), _name(image.name), _thumbnail(QImage::fromData(image.thumbnail))
{
    setObjectName(QStringLiteral("imagePickerTile"));
    setProperty("imageId", image.id);
    setFixedHeight(fixedHeight);
    setMaximumWidth(maxWidth);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the tile when the pointer enters or leaves; the hover fill in paintEvent
    // relies on it.
    setAttribute(Qt::WA_Hover);
    setToolTip(image.name);
    setAccessibleName(image.name);
    // Set on the widget because wrapping, eliding and drawing all use the widget's font and must
    // agree.
    setFont(textFont(AppTextStyle::bodySmall));
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
}

QStringList ImagePickerTile::nameLinesFor(int width) const
{
    QStringList lines;
    QTextLayout layout(_name, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < nameLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the text, so the line's length means nothing before
        // this call.
        line.setLineWidth(width);
        if (lines.size() == nameLines - 1) {
            // The last line takes the rest of the name, cut to fit.
            lines << fontMetrics().elidedText(_name.mid(line.textStart()), Qt::ElideRight, width);
        } else {
            lines << _name.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return lines;
}

void ImagePickerTile::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts a one-pixel outline on pixel centres, which keeps it sharp and
    // inside the tile.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.color(ColorRole::surfaceContainerLow);
    if (isDown())
        fill = compositeOver(theme.color(ColorRole::onSurface), 0.12, fill);
    else if (underMouse())
        fill = compositeOver(theme.color(ColorRole::onSurface), 0.08, fill);
    painter.setPen(QPen(theme.color(hasFocus() ? ColorRole::primary : ColorRole::outlineVariant), hasFocus() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);

    const QFontMetrics metrics = fontMetrics();
    const int textHeight = metrics.lineSpacing() * nameLines;
    const QRect inner = rect().adjusted(padding, padding, -padding, -padding);
    // Space for both name lines is kept even for a short name, so pictures in equal tiles line up.
    // With a height of 220 and a line spacing of 16 the picture gets 204 - 32 - 8 = 164 pixels.
    const QRect picture(inner.left(), inner.top(), inner.width(), inner.height() - textHeight - padding);
    ThumbnailView::paintThumbnail(painter, picture, _thumbnail, ThumbnailView::Scaling::fill,
                                  ColorRole::surfaceContainerHighest, ThumbnailView::cornerRadius);

    painter.setPen(theme.color(ColorRole::onSurface));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap.
    int y = picture.bottom() + 1 + padding;
    for (const QString &line : nameLinesFor(inner.width())) {
        painter.drawText(QRect(inner.left(), y, inner.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace zembra
